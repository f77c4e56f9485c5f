// Volume primitives of another library: called by the volume engine with the
// record to fill as their fourth argument, each writes its shape and how it is
// rendered into the record's first words.
#include "kelo/keloVolumeRecords.h"
#include "standin_shaders.h"

namespace {

template <typename Parameters>
VolumePrimitive* recordToFill(const Parameters* paras, void* argument, VolumeShape shape) {
    auto* record = static_cast<VolumePrimitive*>(argument);
    if (paras == nullptr || record == nullptr) {
        return nullptr;
    }
    record->shape = shape;
    record->integrationMode = paras->integrationMode;
    record->steps = paras->steps;
    record->jitter = paras->jitter;
    return record;
}

} // namespace

STANDIN_VERSION(foreignVolumeBox)
STANDIN_VERSION(foreignVolumeSphere)
STANDIN_VERSION(foreignVolumeSlab)
STANDIN_VERSION(foreignVolumeCone)

KELO_SHADER(foreignVolumeBox, void*, miState*, const ForeignVolumeBoxParameters* paras, void* argument) {
    VolumePrimitive* record = recordToFill(paras, argument, VOLUME_BOX);
    if (record == nullptr) {
        return miFALSE;
    }
    record->boxMin = paras->corner;
    record->boxMax = paras->opposite;
    return miTRUE;
}

KELO_SHADER(foreignVolumeSphere, void*, miState*, const ForeignVolumeSphereParameters* paras,
            void* argument) {
    VolumePrimitive* record = recordToFill(paras, argument, VOLUME_SPHERE);
    if (record == nullptr || !(paras->radius > 0.0f)) {
        return miFALSE;
    }
    record->radius = paras->radius;
    return miTRUE;
}

KELO_SHADER(foreignVolumeSlab, void*, miState*, const ForeignVolumeSlabParameters* paras, void* argument) {
    VolumePrimitive* record = recordToFill(paras, argument, VOLUME_Z_SLAB);
    if (record == nullptr) {
        return miFALSE;
    }
    record->zMin = paras->zMin;
    record->zMax = paras->zMax;
    return miTRUE;
}

KELO_SHADER(foreignVolumeCone, void*, miState*, const ForeignVolumeConeParameters* paras, void* argument) {
    VolumePrimitive* record = recordToFill(paras, argument, VOLUME_CONE);
    if (record == nullptr) {
        return miFALSE;
    }
    record->coneAngle = paras->angle;
    record->coneSize = paras->size;
    return miTRUE;
}
