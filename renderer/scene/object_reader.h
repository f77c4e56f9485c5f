// The objects of a scene: one sphere, plane or triangle mesh each, with its
// material, transform, visibility, light list, pass mask, label and user data.
#pragma once

#include "json_node.h"
#include "mesh_files.h"
#include "scene_description.h"
#include "scene_names.h"

#include <string>

namespace vorn::scene {

// `directory` is where the paths of strands files start; `meshes` reads mesh files.
ObjectSpec readObject(const JsonNode& node, const SceneNames& names, const std::string& directory,
                      MeshFiles& meshes);
// The ray classes an instance is seen by: `eye`, `shadow`, `reflection`, `refraction`, `transparency`.
host::Visibility readVisibility(const std::optional<JsonNode>& node);

} // namespace vorn::scene
