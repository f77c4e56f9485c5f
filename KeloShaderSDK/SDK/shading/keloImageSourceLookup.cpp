/*
 * Finds what a ray sees on a textured rectangle in the scene and shades it with the rectangle's
 * material. The instance tag is followed to its material and to the object's data block, and the
 * corners are copied out while the records are pinned. The ray is then intersected with the
 * rectangle's plane and edges, and the hit is written into the state's existing child state, on
 * which the material is called. A step that fails ends the lookup with false, and the colour is
 * not written before the material call.
 */
#include "shading/keloImageSourceLookup.h"

#include "foundation/keloVectorMath.h"
#include "vorn/mi_shader_api.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace kelo {

namespace {

constexpr miScalar parallelLimit = 0.00001f;
constexpr size_t cornerDoubles = 24;

// The rectangle's corners A, B, C, D and their texture coordinates.
struct ImageSourceRectangle {
    miVector corner[4];
    miVector uv[4];
};

// An item pinned for the scope's reading, unpinned when it ends.
class PinnedItem {
  public:
    explicit PinnedItem(miTag tag) : tag_(tag) {
        // Tag 0 leaves the data null, so as() gives null and the destructor unpins nothing.
        if (tag != 0) {
            data_ = mi_db_access_type(&type_, tag);
        }
    }
    ~PinnedItem() {
        if (data_ != nullptr) {
            mi_db_unpin(tag_);
        }
    }
    // A copy would unpin the same item a second time.
    PinnedItem(const PinnedItem&) = delete;
    PinnedItem& operator=(const PinnedItem&) = delete;

    // The stored type must match before the cast, so a tag of another kind of record gives null
    // instead of being read as the wrong structure.
    template <typename T> const T* as(miInteger type) const {
        return data_ != nullptr && type_ == type ? static_cast<const T*>(data_) : nullptr;
    }
    const void* data() const { return data_; }

  private:
    miTag tag_;
    miInteger type_ = miDB_NONE;
    void* data_ = nullptr;
};

miVector vectorOf(const double* d) {
    return miVector{static_cast<miScalar>(d[0]), static_cast<miScalar>(d[1]), static_cast<miScalar>(d[2])};
}

// The object's data block of 24 doubles, when it holds that many.
std::optional<ImageSourceRectangle> rectangleOf(const miObject& object) {
    const PinnedItem block(object.imageSourceCorners);
    const auto* element = block.as<unsigned char>(miDB_USERDATA);
    if (element == nullptr) {
        return std::nullopt;
    }
    const auto* header = reinterpret_cast<const miUserdata*>(element);
    // The sign is tested first because a negative size cast to size_t would become huge and pass.
    // The block needs 24 * 8 = 192 bytes.
    if (header->dataSize < 0 || static_cast<size_t>(header->dataSize) < cornerDoubles * sizeof(double)) {
        return std::nullopt;
    }
    double values[cornerDoubles];
    // The doubles follow the header directly; copying them avoids relying on their alignment.
    std::memcpy(values, element + sizeof(miUserdata), sizeof values);
    ImageSourceRectangle rectangle{};
    for (int k = 0; k < 4; ++k) {
        // The first 12 doubles are the corners and the last 12 the texture coordinates, three for
        // each corner: for k = 2 the corner is at 6 to 8 and its coordinates at 18 to 20.
        rectangle.corner[k] = vectorOf(values + 3 * k);
        rectangle.uv[k] = vectorOf(values + 12 + 3 * k);
    }
    return rectangle;
}

// The image source's material and rectangle, when its records are sound.
struct ImageSource {
    miTag material;
    ImageSourceRectangle rectangle;
};

std::optional<ImageSource> imageSourceOf(miTag tag) {
    const PinnedItem instanceItem(tag);
    const auto* instance = instanceItem.as<miInstance>(miDB_INSTANCE);
    if (instance == nullptr || instance->materialIsList != 1) {
        return std::nullopt;
    }
    const PinnedItem list(instance->material);
    if (list.data() == nullptr) {
        return std::nullopt;
    }
    miTag material = 0;
    // The first tag in the list is the material used.
    std::memcpy(&material, list.data(), sizeof material);
    const PinnedItem objectItem(instance->item);
    const auto* object = objectItem.as<miObject>(miDB_OBJECT);
    if (object == nullptr) {
        return std::nullopt;
    }
    const std::optional<ImageSourceRectangle> rectangle = rectangleOf(*object);
    if (!rectangle) {
        return std::nullopt;
    }
    // The result holds copies, since the pins on the instance, list and object end with this
    // return.
    return ImageSource{material, *rectangle};
}

miVector lerp(const miVector& a, const miVector& b, miScalar u) {
    return a + (b - a) * u;
}

// Where the state's ray meets the rectangle.
struct RectangleHit {
    miVector point;
    miVector normal;
    miScalar cosine; // direction . normal
    miScalar distance;
    miVector uv;
};

bool insideClipping(miState* state, const miVector& point) {
    // Clipping is applied only with the scanline option on and a camera present; otherwise each
    // point passes.
    if (state->options == nullptr || state->options->scanline == 0 || state->camera == nullptr) {
        return true;
    }
    miVector camera{};
    mi_point_to_camera(state, &camera, &point);
    // The camera looks along negative z, so -z is the depth compared with the clip range.
    return -camera.z >= state->camera->clipNear && -camera.z <= state->camera->clipFar;
}

std::optional<RectangleHit> hitRectangle(miState* state, const ImageSourceRectangle& r) {
    // The middle of the diagonal from A to C is the centre of the rectangle.
    const miVector centre = (r.corner[0] + r.corner[2]) * 0.5f;
    const miVector e1 = r.corner[1] - r.corner[0];
    const miVector e2 = r.corner[3] - r.corner[0];
    const miVector normal = normalised(cross(e1, e2));
    const miScalar d = dot(state->dir, normal);
    // The divisor d is close to zero for a ray that runs along the plane.
    if (std::fabs(d) < parallelLimit) {
        return std::nullopt;
    }
    const miScalar t = (dot(normal, centre) - dot(normal, state->org)) / d;
    // The negated test also rejects a NaN distance.
    if (!(t > 0.0f)) {
        return std::nullopt;
    }
    const miVector point = state->org + state->dir * t;
    if (!insideClipping(state, point)) {
        return std::nullopt;
    }
    const miScalar e1Squared = dot(e1, e1);
    const miScalar e2Squared = dot(e2, e2);
    // Both squared lengths are divisors below, so an edge of no length ends here.
    if (e1Squared <= 0.0f || e2Squared <= 0.0f) {
        return std::nullopt;
    }
    // Gives the offset from the centre as a fraction of the edge. On an edge of length 4, a point
    // 1 unit past the centre gives 4 / 16 = 0.25, so u becomes 0.75. This assumes that the two
    // edges are perpendicular.
    const miScalar s = dot(point - centre, e1) / e1Squared;
    const miScalar q = dot(point - centre, e2) / e2Squared;
    if (!(std::fabs(s) < 0.5f && std::fabs(q) < 0.5f)) {
        return std::nullopt;
    }
    const miScalar u = s + 0.5f;
    const miScalar v = q + 0.5f;
    // Blends along AB and DC by u, then between those two by v, so u = v = 0 gives the coordinate
    // of A.
    const miVector uv = lerp(lerp(r.uv[0], r.uv[1], u), lerp(r.uv[3], r.uv[2], u), v);
    return RectangleHit{point, normal, d, t, uv};
}

// The child state at the hit, which the material is called on.
void prepareChild(miState& child, miState* state, const RectangleHit& hit, miTag tag, miTag material,
                  miState* scratch, miVector* texture) {
    // The copy comes first: the assignments after it replace the fields that differ at the hit.
    std::memcpy(static_cast<void*>(&child), state, sizeof child);
    child.parent = state;
    child.child = scratch;
    child.org = hit.point;
    child.normal = hit.normal;
    child.normalGeom = hit.normal;
    // The distance to the hit is added to the length the parent state already carries.
    child.dist = static_cast<double>(hit.distance) + state->dist;
    child.dot_nd = hit.cosine;
    // The normal is turned against the ray so that dot_nd is not positive: a cosine of 0.8 is
    // stored as -0.8 with both normals reversed.
    if (hit.cosine > 0.0f) {
        child.dot_nd = -hit.cosine;
        child.normal = -hit.normal;
        child.normalGeom = -hit.normal;
    }
    child.scanline = 0;
    child.invertedNormal = 0;
    child.instance = tag;
    child.material = material;
    child.primitive = nullptr;
    child.environment = 0;
    child.reflectionVolume = 0;
    *texture = hit.uv;
    child.texList = texture;
    child.textureCount = 1;
}

} // namespace

bool lookUpImageSource(miColor* color, miState* state, miTag imageSource) {
    // The child state is used as storage for the hit, so a state without one cannot be served.
    if (color == nullptr || state == nullptr || state->child == nullptr) {
        return false;
    }
    const std::optional<ImageSource> source = imageSourceOf(imageSource);
    if (!source) {
        return false;
    }
    const std::optional<RectangleHit> hit = hitRectangle(state, source->rectangle);
    if (!hit) {
        return false;
    }
    // The child's own child: a whole state, whatever the renderer writes into it.
    miState scratch{};
    miVector texture{};
    miState& child = *state->child;
    prepareChild(child, state, *hit, imageSource, source->material, &scratch, &texture);
    const bool found = mi_call_material(color, &child) != miFALSE;
    // scratch and texture live only in this call, while the child state outlives it, so the
    // pointers to them are cleared before returning.
    child.child = nullptr;
    child.texList = nullptr;
    child.textureCount = 0;
    return found;
}

} // namespace kelo
