/*
 * Follows the tags from an instance to its object and on to a single box or a list of boxes, and
 * numbers the triangles in one run across the boxes. A tag that is 0 or of another type ends its
 * path, leaving fewer triangles or none. Each view points into its pinned item rather than holding
 * a copy, so views and the triangles found through them last only as long as the surface.
 */
#include "scatter/keloTriangleBoxes.h"

#include "vorn/mi_shader_api.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace kelo {

namespace {

// The arrays of the box, or false when its counts do not fit its size.
bool viewOf(miTag tag, const void* item, TriangleBoxView& view) {
    const auto* header = static_cast<const miBox*>(item);
    if (header->size < sizeof(miBox)) {
        return false;
    }
    const uint64_t vertices = header->vertexCount;
    // Vectors stored per vertex: a box with normals, two texture spaces and one bump pair has 1 +
    // 1 + 2 + 2 = 6, so 100 vertices take 600.
    const uint64_t perVertex = 1u + (header->hasNormals ? 1u : 0u) + (header->hasMotion ? 1u : 0u) +
                               header->textureCount + 2u * header->bumpCount +
                               (header->hasDerivatives ? 2u : 0u);
    const uint64_t required = sizeof(miBox) + vertices * perVertex * sizeof(miVector) +
                              uint64_t{header->triangleCount} * 3u * sizeof(miUint);
    if (required > header->size) {
        return false;
    }
    const auto* cursor =
        reinterpret_cast<const miVector*>(static_cast<const unsigned char*>(item) + sizeof(miBox));
    // The arrays lie one behind the other, so the order of the calls below is the layout of the
    // item; swapping two of them would misplace what follows.
    const auto take = [&](uint64_t count) {
        const miVector* array = cursor;
        cursor += count;
        return array;
    };
    view = TriangleBoxView{};
    view.tag = tag;
    view.header = header;
    view.positions = take(vertices);
    view.normals = header->hasNormals ? take(vertices) : nullptr;
    view.motion = header->hasMotion ? take(vertices) : nullptr;
    view.textures = take(vertices * header->textureCount);
    view.bumps = take(vertices * 2u * header->bumpCount);
    view.derivatives = header->hasDerivatives ? take(2u * vertices) : nullptr;
    view.triangles = reinterpret_cast<const miUint*>(cursor);
    // Only the counts offered to users are capped. The cursor has moved past all the stored spaces
    // and pairs, or the triangle indices would be read from the wrong place.
    view.textureCount = std::min<miUint>(header->textureCount, miBOX_MAX_TEXTURES);
    view.bumpCount = std::min<miUint>(header->bumpCount, miBOX_MAX_BUMPS);
    return true;
}

// Pins the item when it has the type.
const void* accessOfType(miTag tag, miInteger type) {
    // Tested before the access, so a null result leaves nothing pinned and the caller owes an
    // unpin only for a pointer it got.
    if (tag == 0 || mi_db_type(tag) != type) {
        return nullptr;
    }
    return mi_db_access(tag);
}

} // namespace

InstanceSurface::InstanceSurface(miTag instance) {
    instance_ = static_cast<const miInstance*>(accessOfType(instance, miDB_INSTANCE));
    if (instance_ == nullptr) {
        return;
    }
    // Recorded only once the access has succeeded, because the destructor unpins every tag that is
    // not 0.
    instanceTag_ = instance;
    const auto* object = static_cast<const miObject*>(accessOfType(instance_->item, miDB_OBJECT));
    if (object == nullptr) {
        return;
    }
    objectTag_ = instance_->item;
    gatherBoxes(*object);
}

InstanceSurface::~InstanceSurface() {
    // The tags to unpin are kept in the views, so this runs before their memory is released.
    for (miUint k = 0; k < boxCount_; ++k) {
        mi_db_unpin(boxes_[k].tag);
    }
    if (boxes_ != nullptr) {
        mi_mem_int_release(__FILE__, __LINE__, boxes_);
    }
    for (const miTag tag : {listTag_, objectTag_, instanceTag_}) {
        if (tag != 0) {
            mi_db_unpin(tag);
        }
    }
}

void InstanceSurface::gatherBoxes(const miObject& object) {
    switch (object.geometryType) {
    case 0:
    case 1:
    case 4:
        gatherBoxList(object.geometry);
        return;
    case miOBJECT_BOX:
        // Set before addBox(), which drops a box when there is no room left.
        boxRoom_ = 1;
        boxes_ =
            static_cast<TriangleBoxView*>(mi_mem_int_allocate(__FILE__, __LINE__, sizeof(TriangleBoxView)));
        addBox(object.geometry);
        return;
    default:
        return;
    }
}

void InstanceSurface::gatherBoxList(miTag listTag) {
    const auto* list = static_cast<const miBoxList*>(accessOfType(listTag, miDB_BOX_LIST));
    if (list == nullptr) {
        return;
    }
    listTag_ = listTag;
    // The tags that the item's size has space for. A list that counts 10 but has bytes for 6 gives
    // 6; a size short of the array gives 0, where the unsigned subtraction would wrap.
    const size_t room = list->size < offsetof(miBoxList, boxes)
                            ? 0
                            : (list->size - offsetof(miBoxList, boxes)) / sizeof(miTag);
    boxRoom_ = static_cast<miUint>(list->count < room ? list->count : room);
    if (boxRoom_ == 0) {
        return;
    }
    boxes_ = static_cast<TriangleBoxView*>(
        mi_mem_int_allocate(__FILE__, __LINE__, boxRoom_ * sizeof(TriangleBoxView)));
    for (miUint k = 0; k < boxRoom_; ++k) {
        addBox(list->boxes[k]);
    }
}

void InstanceSurface::addBox(miTag tag) {
    const void* item = accessOfType(tag, miDB_BOX);
    if (item == nullptr) {
        return;
    }
    TriangleBoxView view;
    const uint64_t total =
        static_cast<uint64_t>(triangleCount_) + static_cast<const miBox*>(item)->triangleCount;
    // A box that does not fit, or would number triangles past the 32-bit range, is left out.
    if (boxes_ == nullptr || boxCount_ >= boxRoom_ || total > UINT32_MAX || !viewOf(tag, item, view)) {
        // The destructor knows only the boxes that were stored, so one left out is unpinned here.
        mi_db_unpin(tag);
        return;
    }
    // Boxes of 5 and 3 triangles start at 0 and 5, for a total of 8; a box left out makes no gap.
    view.firstTriangle = triangleCount_;
    triangleCount_ = static_cast<miUint>(total);
    boxes_[boxCount_++] = view;
}

bool InstanceSurface::triangle(miUint number, SurfaceTriangle& triangle) const {
    if (number >= triangleCount_) {
        return false;
    }
    // The last box that starts at or before the number.
    miUint lo = 0, hi = boxCount_;
    // For starts 0, 5 and 8, number 6 first moves lo to 1, then hi to 2, and gives triangle 1 of
    // the second box. An empty box shares its start with the next one, and the later of them wins.
    while (hi - lo > 1) {
        const miUint mid = lo + (hi - lo) / 2;
        (boxes_[mid].firstTriangle <= number ? lo : hi) = mid;
    }
    const TriangleBoxView& box = boxes_[lo];
    const miUint* indices = box.triangles + 3u * static_cast<uint64_t>(number - box.firstTriangle);
    for (int k = 0; k < 3; ++k) {
        // viewOf() checks only sizes, not the indices themselves. On failure, box is left unset
        // and some vertices may already be written.
        if (indices[k] >= box.header->vertexCount) {
            return false;
        }
        triangle.vertex[k] = indices[k];
    }
    triangle.box = &box;
    return true;
}

// Needs a triangle found by this surface: that implies a pinned instance, without which toWorld()
// would read through null.
void InstanceSurface::worldVertices(const SurfaceTriangle& triangle, miVector vertices[3]) const {
    for (int k = 0; k < 3; ++k) {
        mi_point_transform(&vertices[k], &triangle.box->positions[triangle.vertex[k]], toWorld());
    }
}

} // namespace kelo
