// Turns the exception being handled into a failed status, so that nothing the
// backend throws leaves the library.
#pragma once

#include "tintaris/tintaris.h"

#include <exception>

namespace tintaris {

// Call only inside a catch block.
inline TintStatus statusOfCurrentException() noexcept {
    try {
        throw;
    } catch (const std::exception& error) {
        return TintStatus::failure(error.what());
    } catch (...) {
        return TintStatus::failure("unknown colour-management error");
    }
}

} // namespace tintaris
