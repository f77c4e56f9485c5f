// Feeds arbitrary text through the mesh reader as the content of a mesh file
// (or an inline mesh): it must give a mesh whose indices name positions, or a
// SceneError, and never crash.
#include "json_file.h"
#include "mesh_reader.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nlohmann::json json;
    std::string problem;
    if (!vorn::scene::parseJsonText(std::string(reinterpret_cast<const char*>(data), size), json, problem)) {
        return 0;
    }
    try {
        vorn::scene::checkJsonNesting(json, "");
        const vorn::geometry::Mesh mesh =
            vorn::scene::readMesh(vorn::scene::JsonNode(json, ""), VORN_SCENES_DIRECTORY);
        for (const vorn::geometry::Triangle& triangle : mesh.triangles) {
            for (const uint32_t index : triangle.v) {
                if (index >= mesh.positions.size()) {
                    std::abort();
                }
            }
        }
    } catch (const vorn::scene::SceneError&) {
    }
    return 0;
}
