// The library's own messages, as the message exports hand them on, from
// characters: they build no string and cannot throw.
#pragma once

namespace kelo {

void reportError(const char* text) noexcept;
void reportWarning(const char* text) noexcept;

} // namespace kelo
