// Marks the library's exports. The library builds with hidden visibility, so
// only what carries one of these markers is seen by the renderer and by other
// shader libraries.
//
// The renderer calls a shader's exports through the generic function types of
// vorn/mi_shader_types.h, and a call through another type than a function's
// own is undefined. A shader written with its own types is exported with
//
//     KELO_SHADER(keloVornPointLight, miColor* result, miState* state, const PointLightParameters* paras) {
//         ...
//     }
//
// which defines keloVornPointLight with the generic type around the typed body;
// KELO_SHADER_INIT and KELO_SHADER_EXIT do the same for _init and _exit.
#pragma once

#include "kelo/keloExportMarkers.h"
#include "vorn/mi_shader_types.h"

namespace kelo {

// The answer of every version export, and the last template argument of every
// framework class.
constexpr int shaderVersion = 2;

// The typed body of a shader called with the generic arguments; a body without
// a fourth parameter ignores the argument.
template <typename Result, typename Parameters>
miBoolean callTypedShader(miBoolean (*shader)(Result*, miState*, Parameters*), void* result, miState* state,
                          void* parameters, void*) {
    return shader(static_cast<Result*>(result), state, static_cast<Parameters*>(parameters));
}

template <typename Result, typename Parameters, typename Argument>
miBoolean callTypedShader(miBoolean (*shader)(Result*, miState*, Parameters*, Argument*), void* result,
                          miState* state, void* parameters, void* argument) {
    return shader(static_cast<Result*>(result), state, static_cast<Parameters*>(parameters),
                  static_cast<Argument*>(argument));
}

template <typename Parameters>
void callTypedInit(void (*init)(miState*, Parameters*, miBoolean*), miState* state, void* parameters,
                   miBoolean* instanceInit) {
    init(state, static_cast<Parameters*>(parameters), instanceInit);
}

template <typename Parameters>
void callTypedExit(void (*exit)(miState*, Parameters*), miState* state, void* parameters) {
    exit(state, static_cast<Parameters*>(parameters));
}

} // namespace kelo

// The generic declarations of the shader, init and exit exports of a shader
// written with KELO_SHADER, KELO_SHADER_INIT and KELO_SHADER_EXIT, for a header.
#define KELO_SHADER_DECLARATIONS(name)                                                                       \
    KELO_C_EXPORT miShaderInitFunction name##_init;                                                          \
    KELO_C_EXPORT miShaderFunction name;                                                                     \
    KELO_C_EXPORT miShaderExitFunction name##_exit;

// The shader export `name` around a body with the parameter list given after
// the name; the macro's use is followed by the body.
#define KELO_SHADER(name, ...)                                                                               \
    static miBoolean name##_typed(__VA_ARGS__);                                                              \
    KELO_C_EXPORT miShaderFunction name;                                                                     \
    miBoolean name(void* result, miState* state, void* parameters, void* argument) {                         \
        return kelo::callTypedShader(name##_typed, result, state, parameters, argument);                     \
    }                                                                                                        \
    static miBoolean name##_typed(__VA_ARGS__)

// The init export of `name` around a body (miState*, Parameters*, miBoolean*).
#define KELO_SHADER_INIT(name, ...)                                                                          \
    static void name##_typedInit(__VA_ARGS__);                                                               \
    KELO_C_EXPORT miShaderInitFunction name##_init;                                                          \
    void name##_init(miState* state, void* parameters, miBoolean* instanceInit) {                            \
        kelo::callTypedInit(name##_typedInit, state, parameters, instanceInit);                              \
    }                                                                                                        \
    static void name##_typedInit(__VA_ARGS__)

// The exit export of `name` around a body (miState*, Parameters*).
#define KELO_SHADER_EXIT(name, ...)                                                                          \
    static void name##_typedExit(__VA_ARGS__);                                                               \
    KELO_C_EXPORT miShaderExitFunction name##_exit;                                                          \
    void name##_exit(miState* state, void* parameters) {                                                     \
        kelo::callTypedExit(name##_typedExit, state, parameters);                                            \
    }                                                                                                        \
    static void name##_typedExit(__VA_ARGS__)

// The version export of a shader.
#define KELO_SHADER_VERSION(name)                                                                            \
    KELO_C_EXPORT int name##_version() noexcept {                                                            \
        return kelo::shaderVersion;                                                                          \
    }
