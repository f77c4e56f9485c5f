// How the renderer binding finds the mi_ functions in the renderer's module.
#pragma once

namespace kelo::binding {

// How a name is resolved in the renderer's module; dlsym unless replaced.
using SymbolLookup = void* (*)(void* handle, const char* name);

// Replaces the lookup and returns the previous one (used by the binding's tests).
SymbolLookup setSymbolLookup(SymbolLookup lookup);

} // namespace kelo::binding
