/*
 * Packs triangle boxes into single database items, attaches them to object records, and builds
 * boxes from meshes and spheres. A box is first checked and measured; then a header and the box's
 * arrays are written back to back, with flags and counts in the header telling which arrays are
 * there. Boxes made at once and boxes made on demand go through the same check and the same
 * writer. Spheres start from a unit tessellation kept per division, which is then scaled and moved
 * for each sphere.
 */
#include "object_geometry.h"

#include "geometry_bridge.h"
#include "host.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <string>

namespace vorn::host {

namespace {

constexpr double pi = 3.14159265358979323846;

void reportBadBox(const std::string& what) {
    Host::instance().errors().report(Misuse::badArgument, "createBox: " + what);
}

template <typename T> bool perVertexOrEmpty(const std::vector<T>& array, size_t vertices) {
    return array.empty() || array.size() == vertices;
}

// Empty when the box is consistent, else what is wrong.
std::string inconsistency(const TriangleBox& box) {
    const size_t vertices = box.positions.size();
    if (!perVertexOrEmpty(box.normals, vertices) || !perVertexOrEmpty(box.motion, vertices) ||
        !perVertexOrEmpty(box.derivatives, vertices)) {
        return "normals, motion and derivatives need one entry per position";
    }
    // headerOf copies the dimensions into the header with no bound of its own and narrows both
    // counts to miUchar, so it relies on these limits.
    if (box.textures.size() != box.textureDimensions.size() || box.textures.size() > miBOX_MAX_TEXTURES ||
        box.bumps.size() > miBOX_MAX_BUMPS) {
        return "more texture spaces or bump pairs than the box holds, or a space without its dimension";
    }
    for (const auto& space : box.textures) {
        if (space.size() != vertices) {
            return "a texture space needs one vector per position";
        }
    }
    for (const auto& pair : box.bumps) {
        if (pair.size() != vertices) {
            return "a bump pair needs one pair of vectors per position";
        }
    }
    return {};
}

// Vectors per vertex in the item.
size_t vectorsPerVertex(const TriangleBox& box) {
    // A bump pair and the derivatives each count as two vectors. Positions, normals, one texture
    // space and one bump pair make 1 + 1 + 1 + 2 = 5 per vertex.
    return 1 + (box.normals.empty() ? 0 : 1) + (box.motion.empty() ? 0 : 1) + box.textures.size() +
           2 * box.bumps.size() + (box.derivatives.empty() ? 0 : 2);
}

// Appends arrays behind the header of a new item.
class BoxWriter {
  public:
    // Checks no bounds: the item must have the size that boxSize gave for the same box.
    explicit BoxWriter(unsigned char* item) : cursor_(item + sizeof(miBox)) {}

    template <typename T> void append(const std::vector<T>& array) {
        // The data pointer of an empty vector may be null, which memcpy must not be given even for
        // 0 bytes.
        if (!array.empty()) {
            std::memcpy(cursor_, array.data(), array.size() * sizeof(T));
            cursor_ += array.size() * sizeof(T);
        }
    }

  private:
    unsigned char* cursor_;
};

miBox headerOf(const TriangleBox& box, size_t size) {
    miBox header{};
    header.size = static_cast<miUint>(size);
    header.vertexCount = static_cast<miUint>(box.positions.size());
    header.triangleCount = static_cast<miUint>(box.triangles.size());
    header.bend = box.bend;
    header.hasNormals = box.normals.empty() ? 0 : 1;
    header.hasMotion = box.motion.empty() ? 0 : 1;
    header.hasDerivatives = box.derivatives.empty() ? 0 : 1;
    header.textureCount = static_cast<miUchar>(box.textures.size());
    header.bumpCount = static_cast<miUchar>(box.bumps.size());
    std::copy(box.textureDimensions.begin(), box.textureDimensions.end(), header.textureDimension);
    return header;
}

miTag createBoxList(Database& database, const std::vector<miTag>& boxes) {
    // Counted from where the tags begin, not with sizeof, so the item holds exactly one tag per
    // box whatever array length the struct declares.
    const size_t size = offsetof(miBoxList, boxes) + boxes.size() * sizeof(miTag);
    const miTag tag = database.create(miDB_BOX_LIST, size);
    auto* list = static_cast<miBoxList*>(database.data(tag));
    list->size = static_cast<miUint>(size);
    list->count = static_cast<miUint>(boxes.size());
    std::memcpy(list->boxes, boxes.data(), boxes.size() * sizeof(miTag));
    return tag;
}

// theta is measured from the +y pole and phi turns from +x towards +z: theta = 0 gives (0, 1, 0),
// and theta = pi/2 with phi = 0 gives (1, 0, 0).
geometry::Vec3 unitDirection(double theta, double phi) {
    return {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
}

// How near the faces' planes come to the centre of the unit sphere they span.
double nearestFacePlane(const std::vector<geometry::Vec3>& vertices,
                        const std::vector<std::array<miUint, 3>>& triangles) {
    double nearest = 1.0;
    for (const auto& t : triangles) {
        const geometry::Vec3 normal = geometry::normalize(
            geometry::cross(vertices[t[1]] - vertices[t[0]], vertices[t[2]] - vertices[t[0]]));
        // The normal has length 1, so its dot product with any corner is the distance of the
        // face's plane from the centre. It comes out positive because the triangles are wound
        // outwards.
        nearest = std::fmin(nearest, geometry::dot(normal, vertices[t[0]]));
    }
    return nearest;
}

} // namespace

namespace {

// The box item's size; 0 (reported) when the box is inconsistent or too large.
size_t boxSize(const TriangleBox& box) {
    const std::string problem = inconsistency(box);
    if (!problem.empty()) {
        reportBadBox(problem);
        return 0;
    }
    const size_t size = sizeof(miBox) + box.positions.size() * vectorsPerVertex(box) * sizeof(miVector) +
                        box.triangles.size() * sizeof(box.triangles[0]);
    // Tested while the size is still a size_t, because headerOf stores it as miUint.
    if (size > std::numeric_limits<miUint>::max()) {
        reportBadBox("the box exceeds 4 GB");
        return 0;
    }
    return size;
}

// The order of the appends is the item's layout. An array added here must also be counted in
// vectorsPerVertex and marked in headerOf, or the writes run past the end of the item.
void writeBox(const TriangleBox& box, size_t size, unsigned char* item) {
    const miBox header = headerOf(box, size);
    std::memcpy(item, &header, sizeof header);
    BoxWriter writer(item);
    writer.append(box.positions);
    writer.append(box.normals);
    writer.append(box.motion);
    for (const auto& space : box.textures) {
        writer.append(space);
    }
    for (const auto& pair : box.bumps) {
        writer.append(pair);
    }
    writer.append(box.derivatives);
    writer.append(box.triangles);
}

bool isObject(const Database& database, miTag object) {
    // The size is tested along with the type because the callers go on to treat the item's data as
    // a miObject.
    if (database.type(object) != miDB_OBJECT || database.size(object) < sizeof(miObject)) {
        Host::instance().errors().report(Misuse::badArgument, "setObjectGeometry: tag " +
                                                                  std::to_string(object) + " is no object");
        return false;
    }
    return true;
}

} // namespace

miTag createBox(Database& database, const TriangleBox& box) {
    const size_t size = boxSize(box);
    // 0 can only mean a refused box, since even an empty one takes up its header.
    if (size == 0) {
        return 0;
    }
    const miTag tag = database.create(miDB_BOX, size);
    writeBox(box, size, static_cast<unsigned char*>(database.data(tag)));
    return tag;
}

miTag createDeferredBox(Database& database, std::function<TriangleBox()> make) {
    return database.createDeferred(miDB_BOX, [make = std::move(make)] {
        TriangleBox box = make();
        size_t size = boxSize(box);
        // The closure has to return bytes, so a refused box, already reported by boxSize, turns
        // into an empty one: a bare header with its counts at zero.
        if (size == 0) {
            box = TriangleBox{};
            size = sizeof(miBox);
        }
        std::vector<unsigned char> bytes(size);
        writeBox(box, size, bytes.data());
        return bytes;
    });
}

bool setObjectBox(Database& database, miTag object, miTag box) {
    if (!isObject(database, object)) {
        return false;
    }
    auto* record = static_cast<miObject*>(database.data(object));
    record->geometryType = miOBJECT_BOX;
    // A box of 0, which is what createBox returns on failure, is stored as well; the result is
    // then false.
    record->geometry = box;
    return box != 0;
}

bool setObjectGeometry(Database& database, miTag object, const std::vector<TriangleBox>& boxes) {
    if (!isObject(database, object)) {
        return false;
    }
    std::vector<miTag> tags;
    for (const TriangleBox& box : boxes) {
        const miTag tag = createBox(database, box);
        // Nothing has been written to the object yet, so a refused box leaves its earlier geometry
        // in place.
        if (tag == 0) {
            return false;
        }
        tags.push_back(tag);
    }
    auto* record = static_cast<miObject*>(database.data(object));
    const bool single = tags.size() == 1;
    record->geometryType = single ? miOBJECT_BOX : miOBJECT_BOX_LIST;
    // A single box is attached directly and several go through a list. With no boxes, the type is
    // still the list type and the tag is 0.
    record->geometry = single ? tags.front() : tags.empty() ? 0 : createBoxList(database, tags);
    return true;
}

TriangleBox boxOfMesh(const geometry::Mesh& mesh) {
    TriangleBox box;
    for (const geometry::Vec3& p : mesh.positions) {
        box.positions.push_back(toMiVector(p));
    }
    for (const geometry::Vec3& n : mesh.normals) {
        box.normals.push_back(toMiVector(n));
    }
    // The mesh's coordinates have three components, hence the dimension 3. Their number is not
    // compared with the positions here; createBox does that.
    if (!mesh.uvs.empty()) {
        box.textureDimensions.push_back(3);
        box.textures.emplace_back();
        for (const geometry::Vec3& uv : mesh.uvs) {
            box.textures.back().push_back(toMiVector(uv));
        }
    }
    for (const geometry::Triangle& t : mesh.triangles) {
        box.triangles.push_back({t.v[0], t.v[1], t.v[2]});
    }
    return box;
}

namespace {

// The tessellation of the unit sphere: every box field but the positions, the
// vertices' directions and the face plane nearest the centre.
struct UnitTessellation {
    TriangleBox box;
    std::vector<geometry::Vec3> directions;
    double nearestFace = 1.0;
};

UnitTessellation tessellateUnitSphere(miUint rings, miUint segments) {
    UnitTessellation unit;
    TriangleBox& box = unit.box;
    box.textureDimensions.push_back(2);
    box.textures.emplace_back();
    // Vertex (i, j): ring i from the top pole, segment j (the last repeats the first for the seam).
    for (miUint i = 0; i <= rings; ++i) {
        // Each ring has segments + 1 vertices: 4 rings and 8 segments make 5 rows of 9, or 45. All
        // vertices of the first row lie on the top pole, and those of the last row on the bottom
        // one.
        for (miUint j = 0; j <= segments; ++j) {
            unit.directions.push_back(unitDirection(pi * i / rings, 2.0 * pi * j / segments));
            box.normals.push_back(toMiVector(unit.directions.back()));
            // The tracer's u = 0.5 + atan2(n.z, n.x) / 2 pi, wrapped into [0, 1).
            box.textures.back().push_back(
                {static_cast<miScalar>(std::fmod(0.5 + static_cast<double>(j) / segments, 1.0)),
                 static_cast<miScalar>(static_cast<double>(i) / rings), 0.0f});
        }
    }
    const miUint row = segments + 1;
    for (miUint i = 0; i < rings; ++i) {
        for (miUint j = 0; j < segments; ++j) {
            // The corners of one cell: a and b on ring i, c and d below them. With 8 segments a
            // row is 9 long, so i = 1, j = 2 gives 11, 12, 20 and 21.
            const miUint a = i * row + j, b = a + 1, c = a + row, d = c + 1;
            // Wound so that the cross product of the edges points outwards.
            if (i > 0) {
                // In the first ring a and b are the same point, and in the last c and d are, so
                // the triangle using both is left out; it would have no normal for
                // nearestFacePlane. For 4 rings and 8 segments, 8 + 16 + 16 + 8 = 48 triangles
                // remain.
                box.triangles.push_back({a, b, c});
            }
            if (i + 1 < rings) {
                box.triangles.push_back({b, d, c});
            }
        }
    }
    unit.nearestFace = nearestFacePlane(unit.directions, box.triangles);
    return unit;
}

// Made once per division and shared: scenes of many spheres tessellate one.
const UnitTessellation& unitTessellation(miUint rings, miUint segments) {
    static std::mutex lock;
    static std::map<std::pair<miUint, miUint>, UnitTessellation> made;
    // Held during the tessellation too, so threads that ask for the same division at once wait for
    // one result instead of each making it.
    const std::lock_guard<std::mutex> guard(lock);
    auto found = made.find({rings, segments});
    if (found == made.end()) {
        found = made.emplace(std::make_pair(rings, segments), tessellateUnitSphere(rings, segments)).first;
    }
    // The reference outlives the lock: a std::map does not move its elements, and no entry is ever
    // erased or changed.
    return found->second;
}

} // namespace

TriangleBox tessellatedSphere(const geometry::Sphere& sphere, miUint rings, miUint segments) {
    // One ring would give no triangles. Two segments would give a flat shape whose planes pass
    // through the centre, leaving nearestFace at about zero for the division below.
    if (rings < 2 || segments < 3) {
        return TriangleBox{};
    }
    const UnitTessellation& unit = unitTessellation(rings, segments);
    // A copy, because the tessellation is shared. Its normals serve unchanged, as moving and
    // uniform scaling do not turn them.
    TriangleBox box = unit.box;
    // Pushed out until no face dips into the sphere: a point on a face is then
    // never shadowed by the traced sphere itself.
    const double scale = sphere.radius / unit.nearestFace;
    box.positions.reserve(unit.directions.size());
    for (const geometry::Vec3& direction : unit.directions) {
        box.positions.push_back(toMiVector(sphere.center + direction * scale));
    }
    return box;
}

} // namespace vorn::host
