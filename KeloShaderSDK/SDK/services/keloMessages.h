// The library's own messages, as the message exports hand them on, from
// characters: they build no string and cannot throw.
#pragma once

#include <atomic>

namespace kelo {

void reportError(const char* text) noexcept;
void reportWarning(const char* text) noexcept;
// A fault that repeats on every ray, told the first time only: `told` is the
// fault's own flag.
void reportErrorOnce(std::atomic<bool>& told, const char* text) noexcept;
void reportWarningOnce(std::atomic<bool>& told, const char* text) noexcept;

} // namespace kelo
