// Coordinate transforms. Internal space is world space in this renderer; camera,
// object and light space come from the matrices of the state's camera instance,
// object instance and light instance, raster space through the camera.
#include "host.h"
#include "matrix_math.h"
#include "vorn/mi_shader_api.h"

#include <utility>

namespace {

using namespace vorn::host;

// World space has no entry because it equals internal space: the world functions copy their input
// instead of going through a matrix.
enum class Space { camera, object, light };

constexpr miScalar identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The size is checked as well as the type, so the cast never exposes a block too short to hold a
// miInstance.
const miInstance* instanceOf(miTag tag) {
    Database& database = Host::instance().database();
    if (database.type(tag) != miDB_INSTANCE || database.size(tag) < sizeof(miInstance)) {
        return nullptr;
    }
    return static_cast<const miInstance*>(database.data(tag));
}

// Dereferences the state unchecked, so callers must run valid first, as transform and
// mi_point_to_raster do.
miTag instanceTag(const miState* state, Space space) {
    switch (space) {
    case Space::camera:
        return state->cameraInstance;
    case Space::object:
        return state->instance;
    case Space::light:
        return state->lightInstance;
    }
    return 0;
}

// World -> space, and space -> world; identity without an instance.
std::pair<const miScalar*, const miScalar*> matricesOf(const miState* state, Space space) {
    const miInstance* instance = instanceOf(instanceTag(state, space));
    // The identity pair lets the callers carry on without a special case: with no camera instance,
    // for example, camera space simply coincides with world space.
    if (instance == nullptr) {
        return {identity, identity};
    }
    return {instance->toObject, instance->toWorld};
}

// Shared by the matrix transforms and the plain copies, so a null argument is reported in the same
// way for both. The output is then left unwritten.
bool valid(const miState* state, const miVector* out, const miVector* in) {
    if (state == nullptr || out == nullptr || in == nullptr) {
        Host::instance().errors().report(Misuse::badArgument,
                                         "transform: needs a state, an input and an output");
        return false;
    }
    return true;
}

enum class Kind { point, vector, normal };

void transform(miState* state, miVector* out, const miVector* in, Space space, Kind kind, bool fromWorld) {
    if (!valid(state, out, in)) {
        return;
    }
    const auto [toSpace, toWorld] = matricesOf(state, space);
    // Points and vectors use the matrix of the direction asked for; normals below take the
    // opposite one. Under a scale of 2 along x, a normal's x must be halved, which the transposed
    // inverse does.
    const miScalar* matrix = fromWorld ? toSpace : toWorld;
    switch (kind) {
    case Kind::point:
        *out = transformPoint(*in, matrix);
        break;
    case Kind::vector:
        *out = transformVector(*in, matrix);
        break;
    case Kind::normal:
        // Normals take the inverse transpose: the opposite matrix, transposed.
        *out = transformVectorTransposed(*in, fromWorld ? toWorld : toSpace);
        break;
    }
}

void copy(miState* state, miVector* out, const miVector* in) {
    if (valid(state, out, in)) {
        *out = *in;
    }
}

// Camera space to raster: the camera looks down -z; the image plane lies at the
// focal distance and is `aperture` wide.
miVector cameraToRaster(const miCamera& camera, const miVector& p) {
    const miScalar width = camera.aperture;
    // An aspect of 0 gives height 0, which the test on rasterY below turns into a centred
    // coordinate instead of a division by zero.
    const miScalar height = camera.aspect != 0.0f ? camera.aperture / camera.aspect : 0.0f;
    miScalar x = p.x;
    miScalar y = p.y;
    // Only a perspective camera scales by focal / depth; an orthographic one uses x and y as they
    // are. Points in front have negative z and so positive depth. A depth of exactly 0 falls on
    // the image centre instead of dividing by zero.
    if (!camera.orthographic) {
        const miScalar depth = -p.z;
        x = depth != 0.0f ? p.x * camera.focal / depth : 0.0f;
        y = depth != 0.0f ? p.y * camera.focal / depth : 0.0f;
    }
    const auto xResolution = static_cast<miScalar>(camera.xResolution);
    const auto yResolution = static_cast<miScalar>(camera.yResolution);
    // Scales from image plane units to pixels, still measured from the centre. With aperture 2,
    // focal 1 and 640 pixels across, the point (1, 0, -2) has depth 2 and x = 0.5, so rasterX is
    // 160 and the returned x is 480 before the offset.
    const miScalar rasterX = width != 0.0f ? x / width * xResolution : 0.0f;
    const miScalar rasterY = height != 0.0f ? y / height * yResolution : 0.0f;
    // Adding half the resolution moves the origin from the image centre to its corner. The
    // camera-space z is passed through, so the caller can still tell points behind the camera,
    // where z is positive.
    return {rasterX + xResolution * 0.5f + camera.xOffset, rasterY + yResolution * 0.5f + camera.yOffset,
            p.z};
}

} // namespace

extern "C" {

// The space and kind arguments are placed after Space:: and Kind::, so they must be spelled
// exactly like the enumerators.
#define VORN_TRANSFORM(name, space, kind, fromWorld)                                                         \
    void name(miState* state, miVector* out, const miVector* in) {                                           \
        transform(state, out, in, Space::space, Kind::kind, fromWorld);                                      \
    }

// In this table the "to" functions pass true, which selects the world-to-space matrix, and the
// "from" functions pass false. A swapped flag would still compile but apply the inverse transform.
VORN_TRANSFORM(mi_point_to_camera, camera, point, true)
VORN_TRANSFORM(mi_point_from_camera, camera, point, false)
VORN_TRANSFORM(mi_point_to_object, object, point, true)
VORN_TRANSFORM(mi_point_from_object, object, point, false)
VORN_TRANSFORM(mi_point_to_light, light, point, true)
VORN_TRANSFORM(mi_point_from_light, light, point, false)
VORN_TRANSFORM(mi_vector_to_camera, camera, vector, true)
VORN_TRANSFORM(mi_vector_from_camera, camera, vector, false)
VORN_TRANSFORM(mi_vector_to_object, object, vector, true)
VORN_TRANSFORM(mi_vector_from_object, object, vector, false)
VORN_TRANSFORM(mi_vector_to_light, light, vector, true)
VORN_TRANSFORM(mi_vector_from_light, light, vector, false)
VORN_TRANSFORM(mi_normal_to_camera, camera, normal, true)
VORN_TRANSFORM(mi_normal_from_camera, camera, normal, false)
VORN_TRANSFORM(mi_normal_to_object, object, normal, true)
VORN_TRANSFORM(mi_normal_from_object, object, normal, false)

#undef VORN_TRANSFORM

void mi_point_to_world(miState* state, miVector* out, const miVector* in) {
    copy(state, out, in);
}

void mi_point_from_world(miState* state, miVector* out, const miVector* in) {
    copy(state, out, in);
}

void mi_vector_to_world(miState* state, miVector* out, const miVector* in) {
    copy(state, out, in);
}

void mi_vector_from_world(miState* state, miVector* out, const miVector* in) {
    copy(state, out, in);
}

void mi_normal_to_world(miState* state, miVector* out, const miVector* in) {
    copy(state, out, in);
}

void mi_normal_from_world(miState* state, miVector* out, const miVector* in) {
    copy(state, out, in);
}

void mi_point_to_raster(miState* state, miVector* out, const miVector* in) {
    // Null pointers are reported by valid, but a state without a camera returns silently and
    // leaves the output unwritten.
    if (!valid(state, out, in) || state->camera == nullptr) {
        return;
    }
    // The first matrix of the pair is world to camera; cameraToRaster expects its input in that
    // space.
    miVector camera = transformPoint(*in, matricesOf(state, Space::camera).first);
    *out = cameraToRaster(*state->camera, camera);
}

// The matrix comes from the caller, so no state is needed. A null pointer here, and in the two
// functions below, does nothing and is not reported.
void mi_point_transform(miVector* out, const miVector* in, const miScalar* matrix) {
    if (out != nullptr && in != nullptr && matrix != nullptr) {
        *out = transformPoint(*in, matrix);
    }
}

void mi_vector_transform(miVector* out, const miVector* in, const miScalar* matrix) {
    if (out != nullptr && in != nullptr && matrix != nullptr) {
        *out = transformVector(*in, matrix);
    }
}

// Given the inverse of a transform, this carries normals through that transform, as Kind::normal
// does above.
void mi_vector_transform_T(miVector* out, const miVector* in, const miScalar* matrix) {
    if (out != nullptr && in != nullptr && matrix != nullptr) {
        *out = transformVectorTransposed(*in, matrix);
    }
}

// The null checks come first, so invertMatrix only sees real pointers. miFALSE can mean either a
// null argument or a failed inversion.
miBoolean mi_matrix_invert(miScalar* out, const miScalar* in) {
    return out != nullptr && in != nullptr && invertMatrix(out, in) ? miTRUE : miFALSE;
}

} // extern "C"
