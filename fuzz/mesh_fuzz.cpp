// Feeds arbitrary text through the mesh reader as an inline mesh and as the
// content of a mesh file (read as a stream): it must give a mesh whose
// indices name positions, or a SceneError, and never crash.
#include "json_file.h"
#include "mesh_reader.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

void requireIndicesInRange(const vorn::geometry::Mesh& mesh) {
    for (const vorn::geometry::Triangle& triangle : mesh.triangles) {
        for (const uint32_t index : triangle.v) {
            if (index >= mesh.positions.size()) {
                std::abort();
            }
        }
    }
}

void readInline(const std::string& text) {
    nlohmann::json json;
    std::string problem;
    if (!vorn::scene::parseJsonText(text, json, problem)) {
        return;
    }
    try {
        vorn::scene::checkJsonNesting(json, "");
        requireIndicesInRange(vorn::scene::readMesh(vorn::scene::JsonNode(json, ""), VORN_SCENES_DIRECTORY));
    } catch (const vorn::scene::SceneError&) {
    }
}

// A directory of this process for the mesh file, removed when the process ends.
struct FileDirectory {
    std::string path =
        (std::filesystem::temp_directory_path() / ("vorn_mesh_fuzz_" + std::to_string(getpid()))).string();
    FileDirectory() { std::filesystem::create_directories(path); }
    ~FileDirectory() { std::filesystem::remove_all(path); }
};

void readAsFile(const std::string& text) {
    static const FileDirectory directory;
    std::ofstream(directory.path + "/mesh.json", std::ios::binary) << text;
    const nlohmann::json node = {{"file", "mesh.json"}};
    try {
        requireIndicesInRange(vorn::scene::readMesh(vorn::scene::JsonNode(node, ""), directory.path));
    } catch (const vorn::scene::SceneError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    readInline(text);
    readAsFile(text);
    return 0;
}
