// The mesh files a scene names, each read once however many objects name it:
// a scene of thousands of objects of one mesh parses that file once.
#pragma once

#include "json_node.h"
#include "shapes.h"

#include <map>
#include <memory>
#include <string>

namespace vorn::scene {

class MeshFiles {
  public:
    // `directory` is where the paths of mesh files start.
    explicit MeshFiles(std::string directory) : directory_(std::move(directory)) {}

    // The mesh of an object's "mesh" node: inline, or its file's, read the first time it is named.
    std::shared_ptr<const geometry::Mesh> read(const JsonNode& mesh);

  private:
    std::string directory_;
    std::map<std::string, std::shared_ptr<const geometry::Mesh>> files_;
};

} // namespace vorn::scene
