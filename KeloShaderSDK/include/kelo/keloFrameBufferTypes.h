// The frame-buffer records: the scene's description of the frame buffers
// (FrameBufferData on the camera) and the per-state records built from it
// (FrameBufferRecord with its FrameBufferLevel block, PassTypeTable,
// FrameBufferState). Other shader libraries read these records, so every
// offset and size is part of the format.
#pragma once

#include "vorn/mi_types.h"

#include <cstddef>

// What a material frame buffer receives. Pairs such as 5 / 6 differ only in
// that the second is computed without shadows.
enum PassType : miInteger {
    PASS_BEAUTY = 0,
    PASS_AMBIENT_MATERIAL_COLOR = 1,
    PASS_AMBIENT_WHITE = 2,
    PASS_AMBIENT = 3,
    PASS_DIFFUSE_MATERIAL_COLOR = 4,
    PASS_DIFFUSE = 5,
    PASS_DIFFUSE_NO_SHADOW = 6,
    PASS_SPECULAR = 7,
    PASS_SPECULAR_NO_SHADOW = 8,
    PASS_INDIRECT = 9,
    PASS_DIRECT_IRRADIANCE = 10,
    PASS_DIRECT_IRRADIANCE_NO_SHADOW = 11,
    PASS_SHADOW = 12,
    PASS_SHADOW_LUMINANCE = 13,
    PASS_IRRADIANCE_SHADOW = 14,
    PASS_IRRADIANCE_SHADOW_LUMINANCE = 15,
    PASS_VOLUME_MODE_4 = 16,
    PASS_VOLUME = 17,
    PASS_VOLUME_MODE_3 = 18,
    PASS_REFLECTION = 19,
    PASS_REFRACTION = 20,
    PASS_SCATTER = 21,
    PASS_INCANDESCENCE = 22,
    PASS_MATTE_OPACITY = 23,
    PASS_OPACITY = 24,
    PASS_TRANSLUCENCE = 25,
    PASS_REFLECTED_COLOR = 26,
    PASS_LAMBERT_FACTOR = 27,
    PASS_TRANSPARENCY_COLOR = 28,
    PASS_GLOW = 29,
    PASS_CUSTOM = 30,
    PASS_TRANSLUCENCE_NO_SHADOW = 31,
    PASS_NORMAL = 32,
    PASS_FACING_RATIO = 33,
    PASS_BEAUTY_NO_SHADOW = 34,
    PASS_TYPE_COUNT = 35
};

// Record flag bits. 0x1-0x100 come from the scene's switches; bits marked
// "record 0" are meaningful on record 0 only, where they control all records.
enum FrameBufferRecordFlag : miUint {
    FB_COMPOSITE_TRANSPARENCY = 0x1,
    FB_HOLD_OUT_EXCLUDED = 0x2,
    FB_EXCLUDED_IN_REFLECTION = 0x4,
    FB_EXCLUDED_IN_REFRACTION = 0x8,
    FB_PASS_THROUGH_REFLECTION = 0x10,
    FB_PASS_THROUGH_REFRACTION = 0x20,
    FB_PREMULTIPLY_BY_OPACITY = 0x40,
    FB_INCLUDE_SHADOWS = 0x80,
    FB_SHADOW_IGNORES_MASKS = 0x100,
    FB_LIGHT_CONTRIBUTES = 0x200,
    FB_IN_LIGHT_LOOP = 0x400,      // record 0
    FB_LIGHT_NOT_SET_UP = 0x800,   // record 0
    FB_SHADOW_PASS = 0x1000,       // written as unshadowed minus shadowed light
    FB_WRITING_SUSPENDED = 0x2000, // record 0
    FB_ATTRIBUTE_PASS = 0x4000,    // takes no values through secondary rays
    FB_WRITES_SKIPPED = 0x8000,
    FB_WRITE_TO_BUFFER_GUARD = 0x10000 // record 0
};

// Level flag bits.
enum FrameBufferLevelFlag : miUint {
    LEVEL_CLOSED = 0x1,
    LEVEL_BELOW_WINDOW = 0x2,
    LEVEL_NO_REFLECTION_PROPAGATION = 0x4,
    LEVEL_NO_REFRACTION_PROPAGATION = 0x8,
    LEVEL_CLOSED_FOR_PATH = 0x10
};

// FrameBufferState flag bits.
enum FrameBufferStateFlag : miUint {
    FBS_SCRATCH_ON_HEAP = 0x1,
    FBS_SEE_THROUGH = 0x2,
    FBS_BEHIND_TRACED = 0x4,
    FBS_TRACING_FOR_PASSES = 0x8
};

// Magic of the FrameBufferData user-data block ('FBuf').
constexpr miUint FRAME_BUFFER_DATA_MAGIC = 0x46427566;

// Record 0's renderer index until the first sample has resolved the names.
constexpr miUint FRAME_BUFFER_INDEX_UNRESOLVED = 0xFFFFFFFFu;

// Vector spaces of vector passes; any other value means world.
enum VectorSpace : miInteger { VECTOR_SPACE_WORLD = 0, VECTOR_SPACE_CAMERA = 1, VECTOR_SPACE_OBJECT = 2 };

// One frame buffer of the scene (15 words).
struct FrameBufferInfo {
    miTag frameBufferName;
    miInteger compositeTransparency;
    miInteger holdOutExcluded;
    miInteger excludedInReflection;
    miInteger excludedInRefraction;
    miInteger passThroughReflection;
    miInteger passThroughRefraction;
    miInteger premultiplyByOpacity;
    miInteger includeShadows;
    miInteger shadowIgnoresMasks;
    miInteger reflectionLevelMin;
    miInteger reflectionLevelMax;
    miInteger refractionLevelMin;
    miInteger refractionLevelMax;
    miInteger vectorSpace;
};

// The scene's frame-buffer description. Each array is {first index, count,
// storage}; element k lies at storage + first + k.
struct FrameBufferData {
    miUint magic;
    miInteger nonMaterialPassesFirst;
    miInteger nonMaterialPassesCount;
    miTag nonMaterialPasses[1]; // string tags: renderer frame-buffer names
    miInteger frameBufferInfoFirst;
    miInteger frameBufferInfoCount;
    FrameBufferInfo frameBufferInfo[1];
    miInteger frameBufferTypeCountsFirst;
    miInteger frameBufferTypeCountsCount; // must be PASS_TYPE_COUNT
    miInteger frameBufferTypeCounts[1];   // records per PassType, in PassType order
};

// Records of one PassType: they are contiguous from `first`.
struct PassTypeRange {
    miInteger count;
    miInteger first;
};

// Shader state "keloPassState".
struct PassTypeTable {
    PassTypeRange types[PASS_TYPE_COUNT];
};

// One trace depth of one record.
struct FrameBufferLevel {
    miColor value;       // written at this depth
    miColor passedValue; // handed to the parent depth; at depth 0 the sample's result
    miColor opacity;     // accumulated opacity at this depth
    miUint flags;        // FrameBufferLevelFlag
};

// Shader state "keloFBInfo": one record per scene frame buffer.
struct FrameBufferRecord {
    miUint frameBufferIndex; // renderer frame buffer, resolved by name at the first sample
    miUint flags;            // FrameBufferRecordFlag
    miInteger reflectionLevelMin;
    miInteger reflectionLevelMax;
    miInteger refractionLevelMin;
    miInteger refractionLevelMax;
    miColor passLightColor;     // the current light as this pass sees it
    miColor shadowTransmission; // the current light's shadow transmission; a shadow pass's shadowed light
    miColor shadowAccumulator;  // sum of soft-shadow samples
    miColor lightSampleSum;     // per-light sum of the material's contributions
    miInteger vectorSpace;
    miUint reserved;
    FrameBufferLevel* levels; // trace depth limit + 2 levels
};

// Shader state "keloFBState".
struct FrameBufferState {
    miUint flags; // FrameBufferStateFlag
    miColor transparency;
};

static_assert(sizeof(FrameBufferInfo) == 60, "frameBufferInfo records are 15 words");
static_assert(offsetof(FrameBufferInfo, reflectionLevelMin) == 40 &&
                  offsetof(FrameBufferInfo, vectorSpace) == 56,
              "frameBufferInfo layout");
static_assert(offsetof(FrameBufferData, magic) == 0 &&
                  offsetof(FrameBufferData, nonMaterialPassesFirst) == 4 &&
                  offsetof(FrameBufferData, nonMaterialPassesCount) == 8 &&
                  offsetof(FrameBufferData, nonMaterialPasses) == 12,
              "FrameBufferData non-material passes");
static_assert(offsetof(FrameBufferData, frameBufferInfoFirst) == 16 &&
                  offsetof(FrameBufferData, frameBufferInfoCount) == 20 &&
                  offsetof(FrameBufferData, frameBufferInfo) == 24,
              "FrameBufferData frame-buffer records");
static_assert(offsetof(FrameBufferData, frameBufferTypeCountsFirst) == 84 &&
                  offsetof(FrameBufferData, frameBufferTypeCountsCount) == 88 &&
                  offsetof(FrameBufferData, frameBufferTypeCounts) == 92 && sizeof(FrameBufferData) == 96,
              "FrameBufferData type counts");
static_assert(sizeof(PassTypeRange) == 8 && offsetof(PassTypeRange, first) == 4, "PassTypeTable entry");
static_assert(sizeof(PassTypeTable) == 280, "PassTypeTable is 35 entries");
static_assert(offsetof(FrameBufferLevel, passedValue) == 16 && offsetof(FrameBufferLevel, opacity) == 32 &&
                  offsetof(FrameBufferLevel, flags) == 48 && sizeof(FrameBufferLevel) == 52,
              "FrameBufferLevel layout");
static_assert(offsetof(FrameBufferRecord, flags) == 4 &&
                  offsetof(FrameBufferRecord, reflectionLevelMin) == 8 &&
                  offsetof(FrameBufferRecord, refractionLevelMax) == 20,
              "FrameBufferRecord window");
static_assert(offsetof(FrameBufferRecord, passLightColor) == 24 &&
                  offsetof(FrameBufferRecord, shadowTransmission) == 40 &&
                  offsetof(FrameBufferRecord, shadowAccumulator) == 56 &&
                  offsetof(FrameBufferRecord, lightSampleSum) == 72,
              "FrameBufferRecord light slots");
static_assert(offsetof(FrameBufferRecord, vectorSpace) == 88 && offsetof(FrameBufferRecord, levels) == 96 &&
                  sizeof(FrameBufferRecord) == 104,
              "FrameBufferRecord layout");
static_assert(offsetof(FrameBufferState, transparency) == 4 && sizeof(FrameBufferState) == 20,
              "FrameBufferState layout");
