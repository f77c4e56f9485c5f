/*
 * Hands the library's messages to the renderer, passing text as a "%s" argument so that percent
 * signs in it are not read as a format.
 */
#include "services/keloMessages.h"
#include "foundation/keloExportBoundary.h"
#include "kelo/keloVornState.h"

#include <exception>

void keloFatal(const std::string& text) {
    mi_fatal("%s", text.c_str());
}

void keloError(const std::string& text) {
    kelo::reportError(text.c_str());
}

void keloWarning(const std::string& text) {
    kelo::reportWarning(text.c_str());
}

void keloInfo(const std::string& text) {
    mi_info("%s", text.c_str());
}

namespace kelo {

void reportError(const char* text) noexcept {
    mi_error("%s", text);
}

void reportWarning(const char* text) noexcept {
    mi_warning("%s", text);
}

void reportErrorOnce(std::atomic<bool>& told, const char* text) noexcept {
    // The exchange sets the flag and gets its old value in one step, so only one of several racing
    // threads reports.
    if (!told.exchange(true, std::memory_order_relaxed)) {
        reportError(text);
    }
}

void reportWarningOnce(std::atomic<bool>& told, const char* text) noexcept {
    if (!told.exchange(true, std::memory_order_relaxed)) {
        reportWarning(text);
    }
}

void reportExceptionAtExport(const char* exportName) noexcept {
    const char* what = "an unknown exception";
    try {
        // Rethrows the exception being handled, so this must be called from a catch block; with
        // none, the program would terminate.
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    mi_error("%s(): %s; the call was abandoned.", exportName, what);
}

} // namespace kelo
