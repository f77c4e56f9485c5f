// Binding of the library to the renderer's shader interface: the renderer hands
// over its module handle, and each mi_ function is resolved by name on first use.
#pragma once

#include "vorn/mi_shader_api.h"

extern "C" __attribute__((visibility("default"))) void miSetModuleHandle(void* handle);

namespace kelo::binding {

// How a name is resolved in the renderer's module; dlsym unless replaced.
using SymbolLookup = void* (*)(void* handle, const char* name);

// Replaces the lookup and returns the previous one (used by the binding's tests).
SymbolLookup setSymbolLookup(SymbolLookup lookup);

} // namespace kelo::binding
