#include "kelo/keloRendererBinding.h"
#include "services/keloSymbolLookup.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <type_traits>

namespace {

enum FunctionIndex {
#define MI_FUNCTION(result, name, params, args) index_##name,
#include "vorn/mi_functions.def"
#undef MI_FUNCTION
    index_mi_info,
    index_mi_warning,
    index_mi_error,
    index_mi_debug,
    index_mi_fatal,
    functionCount
};

constexpr const char* functionNames[functionCount] = {
#define MI_FUNCTION(result, name, params, args) #name,
#include "vorn/mi_functions.def"
#undef MI_FUNCTION
    "mi_info", "mi_warning", "mi_error", "mi_debug", "mi_fatal",
};

void* dynamicLookup(void* handle, const char* name) {
    return dlsym(handle, name);
}

std::atomic<void*> moduleHandle{nullptr};
std::atomic<kelo::binding::SymbolLookup> symbolLookup{dynamicLookup};
// One entry per renderer function; whichever thread resolves it first stores it,
// and every thread stores the same value.
std::atomic<void*> resolvedFunctions[functionCount];

void* lookUp(const char* name) {
    void* handle = moduleHandle.load(std::memory_order_acquire);
    if (handle == nullptr) {
        std::fputs("DYNLOAD: dl_handle null\n", stderr);
        return nullptr;
    }
    errno = 0;
    void* function = symbolLookup.load(std::memory_order_acquire)(handle, name);
    if (function == nullptr) {
        std::fprintf(stderr, "dlsym failed on \"%s\" (handle: 0x%p, error: %d)\n", name, handle, errno);
    }
    return function;
}

// Kept in an entry whose lookup failed, so that the failure is reported once
// per module handle rather than on every call.
char unresolvableMarker;
void* const unresolvable = &unresolvableMarker;

// The first call of a function looks it up, out of line, so that every later
// call of it is a load and a jump.
[[gnu::noinline, gnu::cold]] void* resolveFirst(FunctionIndex index) {
    void* function = lookUp(functionNames[index]);
    resolvedFunctions[index].store(function != nullptr ? function : unresolvable, std::memory_order_release);
    return function;
}

inline void* resolve(FunctionIndex index) {
    void* function = resolvedFunctions[index].load(std::memory_order_acquire);
    if (function == nullptr) {
        function = resolveFirst(index);
    }
    return function == unresolvable ? nullptr : function;
}

// What a call gives when its renderer function cannot be resolved: nothing is
// called and the result is zero (false, null, black).
template <typename Result> Result unresolvedResult() {
    if constexpr (!std::is_void_v<Result>) {
        return Result{};
    }
}

using MessageFunction = void (*)(const char* format, ...);

// Formats into 1024 characters and hands the renderer "%s" with the buffer, so
// that nothing in the text is read as a format again.
void forwardMessage(FunctionIndex index, const char* format, va_list arguments) {
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    if (auto function = reinterpret_cast<MessageFunction>(resolve(index))) {
        function("%s", buffer);
    }
}

} // namespace

namespace kelo::binding {

SymbolLookup setSymbolLookup(SymbolLookup lookup) {
    return symbolLookup.exchange(lookup == nullptr ? dynamicLookup : lookup);
}

} // namespace kelo::binding

extern "C" {

void miSetModuleHandle(void* handle) {
    moduleHandle.store(handle, std::memory_order_release);
    for (auto& function : resolvedFunctions) {
        function.store(nullptr, std::memory_order_release);
    }
}

#define MI_FUNCTION(result, name, params, args)                                                              \
    result name params {                                                                                     \
        using Function = result(*) params;                                                                   \
        auto function = reinterpret_cast<Function>(resolve(index_##name));                                   \
        if (function == nullptr) {                                                                           \
            return unresolvedResult<result>();                                                               \
        }                                                                                                    \
        return function args;                                                                                \
    }
#include "vorn/mi_functions.def"
#undef MI_FUNCTION

#define MI_MESSAGE_FUNCTION(name)                                                                            \
    void name(const char* format, ...) {                                                                     \
        va_list arguments;                                                                                   \
        va_start(arguments, format);                                                                         \
        forwardMessage(index_##name, format, arguments);                                                     \
        va_end(arguments);                                                                                   \
    }
MI_MESSAGE_FUNCTION(mi_info)
MI_MESSAGE_FUNCTION(mi_warning)
MI_MESSAGE_FUNCTION(mi_error)
MI_MESSAGE_FUNCTION(mi_debug)
MI_MESSAGE_FUNCTION(mi_fatal)
#undef MI_MESSAGE_FUNCTION
}
