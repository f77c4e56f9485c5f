// The volume primitives of the scene, gathered once per engine instance from
// the leaf instances whose tag lists name one of the engine's primitive
// instances. Each record is filled by the primitive's own shader and then from
// its leaf instance; each primitive may carry a pass mask, kept accessed for
// the life of the tables.
#pragma once

#include "foundation/keloParameters.h"
#include "kelo/keloVolumeRecords.h"
#include "vorn/mi_state.h"

namespace kelo::volumes {

// The pass mask of one primitive: its text, pinned, and the string's tag.
struct VolumePassMask {
    const char* text; // null: the primitive contributes to every pass
    miTag string;
};

struct VolumeTables {
    VolumePrimitiveTable* primitives = nullptr; // null when the scene has none
    VolumePassMask* passMasks = nullptr;        // one per record slot
    miUint capacity = 0;
};

// Gathers into empty tables; they stay empty without primitives.
void gatherVolumePrimitives(miState* state, const ParameterArray<miTag>& primitiveInstances,
                            VolumeTables& tables);
// Unpins the kept masks and frees both tables.
void releaseVolumeTables(VolumeTables& tables);

} // namespace kelo::volumes
