/*
 * Builds a geometry::Mesh from a JSON file through parser callbacks, appending each finished
 * element to its array as the closing bracket arrives. readMeshFile opens the file, lets the
 * parser drive MeshEvents, then runs checkMesh for the rules that need the whole file. Those
 * checks wait because the lists may come in any order: triangles can precede the positions they
 * index. A fault in the content is kept in `fault`, malformed text in `notJson`, and both are
 * reported against the node that names the file.
 */
#include "mesh_file_reader.h"

#include "included_file.h"

#include <cfloat>
#include <cmath>
#include <optional>

namespace vorn::scene {

namespace {

using Json = nlohmann::json;

// 2147483647, the top of a signed 32-bit integer; every index up to it is exact in a double and
// fits the uint32_t of a triangle.
constexpr long long largestIndex = 0x7fffffff;

// The arrays of a mesh file, each a list of elements of a few numbers.
enum class MeshList { positions, normals, uvs, triangles };

struct ListRules {
    const char* key;
    size_t fewest; // numbers per element
    size_t most;
    const char* expected; // what an element must be
};

// The rows must stay in the order of MeshList: rulesOf() indexes them by the enum's value, and
// key() casts a row number back to the enum.
constexpr ListRules rules[] = {
    {"positions", 3, 3, "expected a vector [x, y, z]"},
    {"normals", 3, 3, "expected a vector [x, y, z]"},
    {"uvs", 2, 3, "expected a texture coordinate [u, v] or [u, v, w]"},
    {"triangles", 3, 3, "expected a triangle of three position indices"},
};

const ListRules& rulesOf(MeshList list) {
    return rules[static_cast<size_t>(list)];
}

// The events of one mesh file. Depth 0 is outside the root object, 1 inside it,
// 2 inside a list, 3 inside an element. The first fault ends the parse.
class MeshEvents : public nlohmann::json_sax<Json> {
  public:
    geometry::Mesh mesh;
    // Empty until fail() sets it; it separates a file of the wrong form from one that is not JSON.
    std::optional<SceneError> fault;
    bool seen[4] = {false, false, false, false}; // per list, whether the file has it

    bool null() override { return other(); }
    bool boolean(bool) override { return other(); }
    bool string(string_t&) override { return other(); }
    bool binary(binary_t&) override { return other(); }
    // The parser sends negative integers here and the others to number_unsigned, so both go
    // through one template.
    bool number_integer(number_integer_t value) override { return integer(value); }
    bool number_unsigned(number_unsigned_t value) override { return integer(value); }
    bool number_float(number_float_t value, const string_t&) override {
        // A corner written 2.0 arrives as a float and is refused, though its value is whole.
        if (depth_ == 3 && list_ == MeshList::triangles) {
            return fail(componentPath(), "expected an integer");
        }
        return number(value);
    }

    bool start_object(std::size_t) override {
        // The root is the one object a mesh file may have, so an object at any greater depth is a
        // fault.
        if (depth_ == 0) {
            depth_ = 1;
            return true;
        }
        return other();
    }
    // Called at depth 1 alone, since start_object refuses nested objects before their keys are
    // read.
    bool key(string_t& key) override {
        for (size_t k = 0; k < std::size(rules); ++k) {
            if (key == rules[k].key) {
                startList(static_cast<MeshList>(k));
                return true;
            }
        }
        return fail("/" + key, "unknown key \"" + key + "\"");
    }
    bool end_object() override {
        depth_ = 0;
        return true;
    }

    bool start_array(std::size_t) override {
        // An array as the root, or in the place of a number inside an element, is a fault; at
        // depth 1 it opens a list and at depth 2 an element.
        if (depth_ == 0 || depth_ == 3) {
            return other();
        }
        if (depth_ == 2) {
            count_ = 0;
        }
        ++depth_;
        return true;
    }
    bool end_array() override {
        // The depth drops first, so 2 now means an element has closed (3 to 2) and 1 that the list
        // has (2 to 1).
        --depth_;
        if (depth_ == 2) {
            return endElement();
        }
        endList();
        return true;
    }

    // Leaves `fault` empty, which is how readMeshFile knows that the text itself was at fault.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& problem) override {
        notJson = parseProblem(problem);
        return false;
    }

    std::string notJson; // the parse problem, when the text is not JSON

  private:
    std::string listPath() const { return std::string("/") + rulesOf(list_).key; }
    std::string elementPath() const { return listPath() + "/" + std::to_string(element_); }
    std::string componentPath() const { return elementPath() + "/" + std::to_string(count_); }

    // Returns false so that a callback can end with `return fail(...)`, which makes the parser
    // stop.
    bool fail(std::string path, const std::string& what) {
        fault.emplace(path.empty() ? "/" : std::move(path), what);
        return false;
    }

    // A value where it does not belong: the root, a list, an element or a number expected.
    bool other() {
        // The depth gives both path and message: with positions given as [1, 2, 3], the 1 comes at
        // depth 2 and is told at /positions/0 as a missing vector.
        switch (depth_) {
        case 0:
            return fail("/", "expected an object");
        case 1:
            return fail(listPath(), "expected an array");
        case 2:
            return fail(elementPath(), rulesOf(list_).expected);
        default:
            return fail(componentPath(),
                        list_ == MeshList::triangles ? "expected an integer" : "expected a number");
        }
    }

    template <typename Integer> bool integer(Integer value) {
        // Anything but a triangle's corner is an ordinary number; number() also deals with an
        // integer at the wrong depth.
        if (depth_ != 3 || list_ != MeshList::triangles) {
            return number(static_cast<double>(value));
        }
        // The sign is tested first, so that a negative value is never converted to unsigned.
        if (!(value >= 0 && static_cast<unsigned long long>(value) <= largestIndex)) {
            return fail(componentPath(), "the integer " + Json(value).dump() + " is outside [0, " +
                                             std::to_string(largestIndex) + "]");
        }
        return component(static_cast<double>(value));
    }

    // Every number of a scene ends up in a float.
    bool number(double value) {
        if (depth_ != 3) {
            return other();
        }
        // A double such as 1e39 is finite but above FLT_MAX, about 3.4e38, and would become
        // infinite as a float.
        if (!std::isfinite(value) || std::fabs(value) > FLT_MAX) {
            return fail(componentPath(),
                        "the number " + Json(value).dump() + " is beyond the range of a float");
        }
        return component(value);
    }

    bool component(double value) {
        // Tested before the write: `most` is at most 3, so count_ never runs past the end of
        // numbers_. A fourth number faults the element, not the component.
        if (count_ == rulesOf(list_).most) {
            return fail(elementPath(), rulesOf(list_).expected);
        }
        numbers_[count_++] = value;
        return true;
    }

    // A list named twice is the last one, as a parsed document keeps it.
    void startList(MeshList list) {
        // Restarts the element count and empties the array, so that neither paths nor elements
        // carry over from an earlier list of the same name.
        list_ = list;
        element_ = 0;
        seen[static_cast<size_t>(list)] = true;
        switch (list) {
        case MeshList::positions:
            mesh.positions.clear();
            return;
        case MeshList::normals:
            mesh.normals.clear();
            return;
        case MeshList::uvs:
            mesh.uvs.clear();
            return;
        case MeshList::triangles:
            mesh.triangles.clear();
            return;
        }
    }

    // Positions and normals are read as floats; texture coordinates as they stand.
    geometry::Vec3 vector(bool single) const {
        // Rounding through float changes the value, 0.1 becoming about 0.10000000149, though it is
        // still stored as a double.
        const auto round = [single](double x) {
            return single ? static_cast<double>(static_cast<float>(x)) : x;
        };
        // count_ decides on the third number because numbers_ may still hold one from the element
        // before: [0.25, 0.5] gives a third value of 0.
        return {round(numbers_[0]), round(numbers_[1]), count_ == 3 ? round(numbers_[2]) : 0.0};
    }

    bool endElement() {
        // Just the lower bound is left to test here, as component() has already refused a number
        // too many.
        if (count_ < rulesOf(list_).fewest) {
            return fail(elementPath(), rulesOf(list_).expected);
        }
        switch (list_) {
        case MeshList::positions:
            mesh.positions.push_back(vector(true));
            break;
        case MeshList::normals:
            mesh.normals.push_back(vector(true));
            break;
        case MeshList::uvs:
            mesh.uvs.push_back(vector(false));
            break;
        case MeshList::triangles:
            mesh.triangles.push_back({{static_cast<uint32_t>(numbers_[0]), static_cast<uint32_t>(numbers_[1]),
                                       static_cast<uint32_t>(numbers_[2])}});
            break;
        }
        // Counted after the tests above, so that a fault's path names the element being read,
        // counting from 0.
        ++element_;
        return true;
    }

    // The arrays keep no room beyond their elements.
    void endList() {
        // Runs after every list and covers all four arrays, so no case on list_ is needed.
        mesh.positions.shrink_to_fit();
        mesh.normals.shrink_to_fit();
        mesh.uvs.shrink_to_fit();
        mesh.triangles.shrink_to_fit();
    }

    int depth_ = 0;
    MeshList list_ = MeshList::positions;
    size_t element_ = 0; // within the list
    // Also the index of the next number, which makes componentPath() name the value at fault.
    size_t count_ = 0;   // numbers within the element
    double numbers_[3] = {0, 0, 0};
};

void requireList(const MeshEvents& events, MeshList list) {
    // Asks whether the key was there, not whether the list has elements: an empty "triangles"
    // passes here and is refused later in checkMesh.
    if (!events.seen[static_cast<size_t>(list)]) {
        throw SceneError("/", std::string("the key \"") + rulesOf(list).key + "\" is missing");
    }
}

void requireOnePerPosition(const MeshEvents& events, MeshList list, size_t count) {
    const size_t positions = events.mesh.positions.size();
    // A list left out is fine, but one that is present and empty fails as soon as the mesh has a
    // position.
    if (events.seen[static_cast<size_t>(list)] && count != positions) {
        throw SceneError(std::string("/") + rulesOf(list).key, "expected one entry per position (" +
                                                                   std::to_string(positions) + "), found " +
                                                                   std::to_string(count));
    }
}

// What an inline mesh requires beyond the form of its elements, in the same order.
void checkMesh(const MeshEvents& events) {
    const geometry::Mesh& mesh = events.mesh;
    // The order of the checks decides which of several faults is told, as the first one throws.
    requireList(events, MeshList::positions);
    requireList(events, MeshList::triangles);
    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
        for (size_t k = 0; k < 3; ++k) {
            const uint32_t index = mesh.triangles[t].v[k];
            // With four positions the valid indices are 0 to 3; a 4 as the second corner of the
            // third triangle is told at /triangles/2/1.
            if (index >= mesh.positions.size()) {
                throw SceneError("/triangles/" + std::to_string(t) + "/" + std::to_string(k),
                                 "the index " + std::to_string(index) + " names no position (the mesh has " +
                                     std::to_string(mesh.positions.size()) + ")");
            }
        }
    }
    if (mesh.triangles.empty()) {
        throw SceneError("/triangles", "a mesh needs at least one triangle");
    }
    requireOnePerPosition(events, MeshList::normals, mesh.normals.size());
    requireOnePerPosition(events, MeshList::uvs, mesh.uvs.size());
}

} // namespace

geometry::Mesh readMeshFile(const JsonNode& file, const std::string& directory) {
    std::ifstream in;
    std::string detail;
    if (!openJsonFile(includedFilePath(file, directory), in, detail)) {
        refuseUnreadFile(file, "mesh", JsonFileFault::cannotOpen, detail);
    }
    MeshEvents events;
    // sax_parse returns false for malformed text and for a callback that refused a value; the test
    // of `fault` leaves the second case to the block below.
    if (!Json::sax_parse(in, &events) && !events.fault) {
        refuseUnreadFile(file, "mesh", JsonFileFault::notJson, events.notJson);
    }
    try {
        if (events.fault) {
            // Thrown inside the try so that faults of the parse and of checkMesh leave by the same
            // way, failInsideFile.
            throw *events.fault;
        }
        checkMesh(events);
    } catch (const SceneError& error) {
        failInsideFile(file, "mesh", error);
    }
    // The mesh is a member of a local, which a plain return would copy with all its arrays.
    return std::move(events.mesh);
}

} // namespace vorn::scene
