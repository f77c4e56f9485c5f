// A fresh evaluation of a connected colour parameter with mi_phen_call, into
// room that holds whatever the connected shader returns.
#pragma once

#include "keloParameters.h"
#include "vorn/mi_shader_api.h"

namespace kelo {

// The first colour of the connected shader's result; false (and the colour
// untouched) when the parameter is not connected, the result would not fit
// the room here, or the call fails.
inline bool callConnectedColor(miState* state, const miColor* parameter, miColor& colour) {
    union ConnectedResult {
        miColor colour;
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
    if (!mi_phen_call(&called, state, const_cast<miColor*>(parameter))) {
        return false;
    }
    colour = called.colour;
    return true;
}

} // namespace kelo
