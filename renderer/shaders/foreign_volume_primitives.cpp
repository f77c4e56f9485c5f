// Volume primitives of another library: called by the volume engine with the
// record to fill as their fourth argument, each writes its shape and how it is
// rendered into the record's first words.
#include "kelo/keloVolumeRecords.h"
#include "standin_shaders.h"

namespace {

// A template because each primitive has a parameter struct of its own. Null parameters or a null
// record give nullptr, which the shaders below turn into miFALSE before they touch the record.
template <typename Parameters>
VolumePrimitive* recordToFill(const Parameters* paras, void* argument, VolumeShape shape) {
    auto* record = static_cast<VolumePrimitive*>(argument);
    if (paras == nullptr || record == nullptr) {
        return nullptr;
    }
    record->shape = shape;
    record->integrationMode = paras->head.integrationMode;
    record->steps = paras->head.steps;
    record->jitter = paras->head.jitter;
    return record;
}

} // namespace

STANDIN_SHADER(foreignVolumeBox) {
    const auto* paras = static_cast<const ForeignVolumeBoxParameters*>(parameterBlock);
    VolumePrimitive* record = recordToFill(paras, argument, VOLUME_BOX);
    if (record == nullptr) {
        return miFALSE;
    }
    // The corners are copied as given, without sorting them per axis.
    record->boxMin = paras->corner;
    record->boxMax = paras->opposite;
    return miTRUE;
}

STANDIN_SHADER(foreignVolumeSphere) {
    const auto* paras = static_cast<const ForeignVolumeSphereParameters*>(parameterBlock);
    VolumePrimitive* record = recordToFill(paras, argument, VOLUME_SPHERE);
    // Written as a negated comparison so that a NaN radius is refused along with zero and negative
    // ones. The shape and the rendering fields are already written by then, so miFALSE does not
    // mean an untouched record.
    if (record == nullptr || !(paras->radius > 0.0f)) {
        return miFALSE;
    }
    record->radius = paras->radius;
    return miTRUE;
}

STANDIN_SHADER(foreignVolumeSlab) {
    const auto* paras = static_cast<const ForeignVolumeSlabParameters*>(parameterBlock);
    VolumePrimitive* record = recordToFill(paras, argument, VOLUME_Z_SLAB);
    if (record == nullptr) {
        return miFALSE;
    }
    // A slab is bounded in z alone, so no extent in x or y is written.
    record->zMin = paras->zMin;
    record->zMax = paras->zMax;
    return miTRUE;
}

STANDIN_SHADER(foreignVolumeCone) {
    const auto* paras = static_cast<const ForeignVolumeConeParameters*>(parameterBlock);
    VolumePrimitive* record = recordToFill(paras, argument, VOLUME_CONE);
    if (record == nullptr) {
        return miFALSE;
    }
    // The full opening angle in radians goes over unchanged; it is not halved here.
    record->coneAngle = paras->angle;
    record->coneSize = paras->size;
    return miTRUE;
}
