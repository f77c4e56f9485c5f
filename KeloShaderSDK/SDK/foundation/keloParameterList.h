// Parameter blocks written once. A block is a list macro of its parameters in
// block order; the struct the shader reads and the declaration file the build
// ships beside the library (declarations/keloDeclarationWriter.cpp) are both
// expanded from that one list, so adding a parameter is one edit.
//
// A block list takes four arguments and names each parameter with one of
// three entries:
//
//     #define KELO_NORMAL_PARAMETERS(FIELD, GROUP, ARRAY, ctx) ...
//         GROUP(ctx, PassShaderParameters, head, KELO_PASS_SHADER_HEAD) ...
//         FIELD(ctx, integer, space, 0, "1 camera, 2 object, any other value world")
//     KELO_PARAMETER_STRUCT(NormalParameters, KELO_NORMAL_PARAMETERS);
//
// (each "..." a line continuation), with the entries
//
//   FIELD(ctx, type, name, value, meaning)   one parameter
//   GROUP(ctx, Type, member, RUN)            a run of parameters kept as one
//                                            struct member, for code that
//                                            takes the run whole
//   ARRAY(ctx, type, name, meaning)          an array parameter (ParameterArray)
//
// `value` is the parameter's default: what the host application gives a
// parameter the user leaves alone, chosen so that a shader made with every
// default is lit, visible and writes its passes. It is an expression of the
// type (a number, true or false, KELO_RGBA(r, g, b, a), KELO_XYZ(x, y, z); 0
// for a tag), and `meaning` one line that says what the parameter does. Both
// go into the declaration file, where a renderer and `vornrender --describe`
// read them.
//
// A run is a list macro of FIELD entries only, taking (FIELD, ctx), and gets
// its struct from KELO_PARAMETER_RUN_STRUCT. A list may also expand a run in
// place (KELO_SURFACE_HEAD(FIELD, ctx)) to begin with its fields directly.
//
// `type` is the renderer's declaration word: boolean, integer, scalar, color,
// vector, transform, or a tag kind (shader, string, light, material, texture,
// lightprofile, data, geometry). The layout of each type is the renderer's:
// 4-byte words, 16-byte colours, 12-byte vectors, 64-byte matrices. A record
// type (a struct the renderer declares field by field, such as a ramp entry)
// adds an alias in kelo::declared and its declaration text as
// KELO_DECLARED_TYPE_<type>, beside the record.
#pragma once

#include "foundation/keloParameters.h"
#include "vorn/mi_types.h"

namespace kelo::declared {

using boolean = miBoolean;
using integer = miInteger;
using scalar = miScalar;
using color = miColor;
using vector = miVector;
using shader = miTag;
using string = miTag;
using light = miTag;
using material = miTag;
using texture = miTag;
using lightprofile = miTag;
using data = miTag;
using geometry = miTag;
struct transform {
    miMatrix m;
};

} // namespace kelo::declared

// Default values of colours and vectors in block lists.
#define KELO_RGBA(r, g, b, a) (miColor{r, g, b, a})
#define KELO_XYZ(x, y, z) (miVector{x, y, z})

// The declaration word of each type.
#define KELO_DECLARED_TYPE_boolean "boolean"
#define KELO_DECLARED_TYPE_integer "integer"
#define KELO_DECLARED_TYPE_scalar "scalar"
#define KELO_DECLARED_TYPE_color "color"
#define KELO_DECLARED_TYPE_vector "vector"
#define KELO_DECLARED_TYPE_transform "transform"
#define KELO_DECLARED_TYPE_shader "shader"
#define KELO_DECLARED_TYPE_string "string"
#define KELO_DECLARED_TYPE_light "light"
#define KELO_DECLARED_TYPE_material "material"
#define KELO_DECLARED_TYPE_texture "texture"
#define KELO_DECLARED_TYPE_lightprofile "lightprofile"
#define KELO_DECLARED_TYPE_data "data"
#define KELO_DECLARED_TYPE_geometry "geometry"

// The struct of a block list.
#define KELO_STRUCT_FIELD(ctx, type, name, value, meaning) kelo::declared::type name;
#define KELO_STRUCT_GROUP(ctx, Type, member, RUN) Type member;
#define KELO_STRUCT_ARRAY(ctx, type, name, meaning) ParameterArray<kelo::declared::type> name;
#define KELO_PARAMETER_STRUCT(Name, LIST)                                                                    \
    struct Name {                                                                                            \
        LIST(KELO_STRUCT_FIELD, KELO_STRUCT_GROUP, KELO_STRUCT_ARRAY, ~)                                     \
    }
#define KELO_PARAMETER_RUN_STRUCT(Name, RUN)                                                                 \
    struct Name {                                                                                            \
        RUN(KELO_STRUCT_FIELD, ~)                                                                            \
    }

// A structure result type as a declaration word: "struct { color color; ... }"
// from a run of its fields.
#define KELO_RESULT_FIELD(ctx, type, name, value, meaning) KELO_DECLARED_TYPE_##type " " #name "; "
#define KELO_RESULT_TEXT(RUN) "struct { " RUN(KELO_RESULT_FIELD, ~) "}"
