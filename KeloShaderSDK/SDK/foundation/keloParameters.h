// The one rule by which every shader parameter is read: a connected parameter
// takes its value from the renderer's evaluation of the connected shader,
// anything else the value stored in the parameter block.
#pragma once

#include "vorn/mi_shader_api.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

// A parameter array in the renderer's layout: the first index, the count, and
// the storage slot; element k lies at storage + first + k.
template <typename T> struct ParameterArray {
    miInteger first;
    miInteger count;
    T storage[1];
};

namespace kelo {

// Only an address inside the running shader's parameter block has a connection
// entry; anything else (a local copy, another block) reads as not connected.
inline bool insideParameterBlock(const miFunction* shader, const void* parameter) {
    const auto begin = reinterpret_cast<uintptr_t>(shader->parameters);
    const auto address = reinterpret_cast<uintptr_t>(parameter);
    return begin != 0 && shader->parameterSize > 0 && address >= begin &&
           address - begin < static_cast<uintptr_t>(shader->parameterSize);
}

// The parameter's connection entry (for a connected parameter the tag of what it
// is connected to); 0 when the running shader has no connections.
inline miInteger connectionEntry(const miState* state, const void* parameter) {
    const miFunction* shader = state != nullptr ? state->shader : nullptr;
    if (shader == nullptr || shader->hasConnections != 1 || parameter == nullptr ||
        !insideParameterBlock(shader, parameter)) {
        return miCONNECTION_NONE;
    }
    miInteger entry = miCONNECTION_NONE;
    std::memcpy(&entry, static_cast<const char*>(parameter) + shader->connectionOffset, sizeof entry);
    return entry;
}

// True when the running shader has connections and the parameter's connection
// entry names a connected shader (entries 0 and -2 mean not connected).
inline bool isParameterConnected(const miState* state, const void* parameter) {
    const miInteger entry = connectionEntry(state, parameter);
    return entry != miCONNECTION_NONE && entry != miCONNECTION_UNSET;
}

// The renderer's value of a connected parameter, or null when it is not
// connected or its evaluation gives nothing.
inline const void* connectedParameterValue(miState* state, const void* parameter) {
    if (!isParameterConnected(state, parameter)) {
        return nullptr;
    }
    return mi_phen_eval(state, const_cast<void*>(parameter));
}

// The value of a parameter. A connected parameter whose evaluation fails falls
// back to the stored value.
template <typename T> T readParameter(miState* state, const T& parameter) {
    static_assert(std::is_trivially_copyable_v<T>, "parameters are plain data");
    T value = parameter;
    if (const void* connected = connectedParameterValue(state, &parameter)) {
        std::memcpy(&value, connected, sizeof value);
    }
    return value;
}

// The value of a parameter given by its address, or `fallback` for no address.
template <typename T> T readParameterOr(miState* state, const T* parameter, T fallback) {
    return parameter != nullptr ? readParameter(state, *parameter) : fallback;
}

// Address of element k of a parameter array, or null when k is outside the
// array or the scene's header places the element outside the parameter block.
template <typename T>
const T* parameterArrayElement(const miState* state, const ParameterArray<T>& array, miInteger k) {
    const miFunction* shader = state != nullptr ? state->shader : nullptr;
    if (shader == nullptr || shader->parameters == nullptr || k < 0 || k >= array.count || array.first < 0) {
        return nullptr;
    }
    const auto* blockBegin = static_cast<const char*>(shader->parameters);
    const auto* blockEnd = blockBegin + (shader->parameterSize > 0 ? shader->parameterSize : 0);
    const auto* storage = reinterpret_cast<const char*>(array.storage);
    if (storage < blockBegin || storage > blockEnd) {
        return nullptr;
    }
    const long long offset = (static_cast<long long>(array.first) + k) * static_cast<long long>(sizeof(T));
    if (offset + static_cast<long long>(sizeof(T)) > blockEnd - storage) {
        return nullptr;
    }
    return reinterpret_cast<const T*>(storage + offset);
}

// Element k of a parameter array through the parameter rule; false (and the
// value untouched) when the element does not exist.
template <typename T>
bool readParameterElement(miState* state, const ParameterArray<T>& array, miInteger k, T& value) {
    const T* element = parameterArrayElement(state, array, k);
    if (element == nullptr) {
        return false;
    }
    value = readParameter(state, *element);
    return true;
}

} // namespace kelo
