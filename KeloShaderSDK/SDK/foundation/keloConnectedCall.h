// A fresh evaluation of a connected parameter with mi_phen_call, into room
// that holds whatever the connected shader returns.
#pragma once

#include "foundation/keloParameters.h"
#include "vorn/mi_shader_api.h"

#include <cstring>
#include <type_traits>

namespace kelo {

// The leading T of the connected shader's result; false (and the value
// untouched) when the parameter is not connected, the result would not fit
// the room here, or the call fails.
template <typename T> bool callConnected(miState* state, const T* parameter, T& value) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 512, "a plain parameter");
    union ConnectedResult {
        T value;
        unsigned char bytes[512];
    };
    if (!isParameterConnected(state, parameter)) {
        return false;
    }
    const miInteger entry = connectionEntry(state, parameter);
    miInteger resultSize = 0;
    if (mi_query(miQ_FUNC_RESULT_SIZE, state, static_cast<miTag>(entry), &resultSize) &&
        resultSize > static_cast<miInteger>(sizeof(ConnectedResult))) {
        return false;
    }
    ConnectedResult called{};
    if (!mi_phen_call(&called, state, const_cast<T*>(parameter))) {
        return false;
    }
    std::memcpy(&value, &called, sizeof value);
    return true;
}

inline bool callConnectedColor(miState* state, const miColor* parameter, miColor& colour) {
    return callConnected(state, parameter, colour);
}

} // namespace kelo
