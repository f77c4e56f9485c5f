/*
 * Takes the camera's position from the translation row of its instance matrix, keeping the
 * instance pinned meanwhile; without a usable camera instance the origin stays zero.
 */
#include "kelo/keloCameraOrigin.h"

#include "foundation/keloMIDataPtr.h"
#include "vorn/mi_shader_api.h"

namespace {

MIDataPtr<const miInstance> cameraInstance(const miState* state) {
    miInteger type = miDB_NONE;
    auto* data = static_cast<const miInstance*>(mi_db_access_type(&type, state->cameraInstance));
    // Wrapped before the type is tested, so that an item of another type is also released.
    MIDataPtr<const miInstance> instance(data, state->cameraInstance, false);
    return type == miDB_INSTANCE ? std::move(instance) : MIDataPtr<const miInstance>();
}

} // namespace

void origin_from_camera(miState* state, miVector* origin) {
    if (origin == nullptr) {
        return;
    }
    *origin = miVector{0.0f, 0.0f, 0.0f};
    if (state == nullptr || state->cameraInstance == 0) {
        return;
    }
    const MIDataPtr<const miInstance> instance = cameraInstance(state);
    if (!instance) {
        return;
    }
    const miScalar* toInternal = instance->toWorld;
    *origin = miVector{toInternal[12], toInternal[13], toInternal[14]};
    const miScalar w = toInternal[15];
    // Homogeneous divide: a row of (2, 4, 6, 2) gives (1, 2, 3).
    if (w != 0.0f && w != 1.0f) {
        *origin = miVector{origin->x / w, origin->y / w, origin->z / w};
    }
}
