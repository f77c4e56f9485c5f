#include "tintaris/tintaris.h"

#include <cstring>

namespace tintaris {

TintStatus::TintStatus() noexcept : ok(true), message{} {}

TintStatus TintStatus::failure(const char* text) noexcept {
    TintStatus status;
    status.ok = false;
    // Texts longer than the buffer are cut, never overrun.
    std::strncpy(status.message, text != nullptr ? text : "", sizeof status.message - 1);
    return status;
}

} // namespace tintaris
