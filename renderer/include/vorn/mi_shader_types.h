// The function types the renderer calls a shader's exports through. Every
// shader library defines its exports with exactly these types and casts the
// result, parameter block and argument to its own types inside.
#pragma once

#include "vorn/mi_state.h"

#ifdef __cplusplus
extern "C" {
#endif

// The shader: fills `result` for the state from its parameter block. `argument`
// is the state shader's miShaderstateArg or a shadow shader's argument, null
// for other calls.
typedef miBoolean miShaderFunction(void* result, miState* state, void* parameters, void* argument);

// Shader-level init (null parameters; *instanceInit asks for instance inits)
// and instance init (the instance's parameter block).
typedef void miShaderInitFunction(miState* state, void* parameters, miBoolean* instanceInit);

// Instance exit (the instance's parameter block) and shader-level exit (null).
typedef void miShaderExitFunction(miState* state, void* parameters);

// The version a shader was written for.
typedef int miShaderVersionFunction(void);

#ifdef __cplusplus
}
#endif
