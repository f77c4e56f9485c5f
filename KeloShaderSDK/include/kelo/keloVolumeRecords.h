// The records the volume engine shares with the volume primitives' shaders and
// their volume materials (other libraries): the primitive record a primitive's
// shader fills, and the volume sample a volume material pushes. Both layouts
// are formats.
#pragma once

#include "vorn/mi_types.h"

#include <cstddef>

// Shapes of a volume primitive, in object space.
enum VolumeShape : miInteger {
    VOLUME_BOX = 0,    // between two corners
    VOLUME_SPHERE = 1, // centred at the origin
    VOLUME_CONE = 2,   // apex at the origin, opening along -z, closed by a cap
    VOLUME_Z_SLAB = 3  // between two z planes
};

// One volume primitive. Words 0-14 are written by the primitive's own shader,
// the rest by the engine from the primitive's leaf instance.
struct VolumePrimitive {
    miInteger shape; // VolumeShape; other values are never entered
    miVector boxMin;
    miVector boxMax; // the opposite corner, either order per axis
    miScalar radius;
    miScalar coneAngle; // full opening angle, radians
    miScalar coneSize;  // length along the axis
    miScalar zMin;
    miScalar zMax;             // either order
    miInteger integrationMode; // 0, 3, 4 marched; 1, 2 one material call with the pass; others no pass
    miInteger steps;           // march steps over the interval
    miInteger jitter;          // non-zero: the march start and step ends are jittered
    miInteger visibleEye;
    miInteger visibleReflection;
    miInteger visibleRefraction;
    miInteger visibleTransparency;
    miInteger visibleType20;
    miInteger visibleSecondary;
    miInteger visibleShadow;
    miMatrix objectToWorld;
    miMatrix motionDelta; // inverse motion matrix minus objectToWorld; zero without motion
    miMatrix worldToObject;
    miTag material; // whose volume shader renders the primitive
    miTag leafInstance;
};

// Kinds of volume samples.
enum VolumeSampleKind : miInteger {
    VOLUME_ENGINE_ENTER = 0,
    VOLUME_ENGINE_LEAVE = 1,
    VOLUME_MATERIAL_ENTER = 2,
    VOLUME_MATERIAL_LEAVE = 3,
    VOLUME_POINT = 4,
    VOLUME_DROPPED = -1 // a sample of a volume material that cannot be used; skipped
};

// One element of the per-call sample stack.
struct VolumeSample {
    void* link;             // next element, owned by the stack
    miScalar t;             // distance from the ray origin
    miScalar segmentLength; // of the step the sample bounds (engine kinds)
    miScalar weight;        // of a material sample
    miInteger kind;         // VolumeSampleKind
    miColor color;
    miColor glow;
    miColor matte;        // red -1e6: no matte
    miColor transparency; // engine kinds and points: transparency; material kinds: extinction per unit length
    const VolumePrimitive* primitive;
};

// The primitive table: a count followed by the records.
struct VolumePrimitiveTable {
    miUint count;
    VolumePrimitive records[1];
};

// A transparency above this in all three channels is fully opaque.
constexpr miScalar VOLUME_OPAQUE_TRANSPARENCY = 1e7f;

static_assert(sizeof(VolumePrimitive) == 288 && offsetof(VolumePrimitive, integrationMode) == 48 &&
                  offsetof(VolumePrimitive, visibleEye) == 60 &&
                  offsetof(VolumePrimitive, visibleShadow) == 84 &&
                  offsetof(VolumePrimitive, objectToWorld) == 88 &&
                  offsetof(VolumePrimitive, motionDelta) == 152 &&
                  offsetof(VolumePrimitive, worldToObject) == 216 &&
                  offsetof(VolumePrimitive, material) == 280 &&
                  offsetof(VolumePrimitive, leafInstance) == 284,
              "VolumePrimitive layout");
static_assert(sizeof(VolumeSample) == 96 && offsetof(VolumeSample, t) == 8 &&
                  offsetof(VolumeSample, weight) == 16 && offsetof(VolumeSample, kind) == 20 &&
                  offsetof(VolumeSample, color) == 24 && offsetof(VolumeSample, glow) == 40 &&
                  offsetof(VolumeSample, matte) == 56 && offsetof(VolumeSample, transparency) == 72 &&
                  offsetof(VolumeSample, primitive) == 88,
              "VolumeSample layout");
static_assert(offsetof(VolumePrimitiveTable, records) == 4, "the records follow the count word");
