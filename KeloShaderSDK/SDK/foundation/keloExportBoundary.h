// The boundary of the library's exports towards the renderer: no C++
// exception crosses it. An exception that reaches an export ends that call;
// it is reported on the renderer's error channel with the export's name, and
// the export answers as a failed call (false, or nothing).
#pragma once

namespace kelo {

// Reports the exception being handled at the export `exportName`, without
// allocating.
void reportExceptionAtExport(const char* exportName) noexcept;

// Runs `call`; its result, or the value-initialised result (false, null,
// nothing) when an exception ended it.
template <typename Call>
auto callAtExportBoundary(const char* exportName, Call&& call) noexcept -> decltype(call()) {
    try {
        return call();
    } catch (...) {
        reportExceptionAtExport(exportName);
        return decltype(call())();
    }
}

} // namespace kelo
