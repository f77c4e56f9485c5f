/*
 * Shares file meshes through a map keyed by the name as the scene writes it, so two spellings of
 * one path are read separately.
 */
#include "mesh_files.h"

#include "mesh_reader.h"

namespace vorn::scene {

std::shared_ptr<const geometry::Mesh> MeshFiles::read(const JsonNode& mesh) {
    const std::optional<JsonNode> file = mesh.find("file");
    // Inline meshes, and file names that are not strings, bypass the map.
    if (!file || !file->value().is_string()) {
        return std::make_shared<const geometry::Mesh>(readMesh(mesh, directory_));
    }
    const std::string name = file->string();
    auto found = files_.find(name);
    if (found == files_.end()) {
        found =
            files_.emplace(name, std::make_shared<const geometry::Mesh>(readMesh(mesh, directory_))).first;
    }
    return found->second;
}

} // namespace vorn::scene
