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
//         FIELD(ctx, integer, space) // 1 camera, 2 object, else world
//     KELO_PARAMETER_STRUCT(NormalParameters, KELO_NORMAL_PARAMETERS);
//
// (each "..." a line continuation), with the entries
//
//   FIELD(ctx, type, name)          one parameter
//   GROUP(ctx, Type, member, RUN)   a run of parameters kept as one struct
//                                   member, for code that takes the run whole
//   ARRAY(ctx, type, name)          an array parameter (ParameterArray)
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
#define KELO_STRUCT_FIELD(ctx, type, name) kelo::declared::type name;
#define KELO_STRUCT_GROUP(ctx, Type, member, RUN) Type member;
#define KELO_STRUCT_ARRAY(ctx, type, name) ParameterArray<kelo::declared::type> name;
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
#define KELO_RESULT_FIELD(ctx, type, name) KELO_DECLARED_TYPE_##type " " #name "; "
#define KELO_RESULT_TEXT(RUN) "struct { " RUN(KELO_RESULT_FIELD, ~) "}"
