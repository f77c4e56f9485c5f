// A fault in a scene file: where (a JSON path such as /objects/2/radius) and
// what is wrong. The scene reader throws it; the loader turns it into the one
// message of a bad scene.
#pragma once

#include <stdexcept>
#include <string>

namespace vorn::scene {

class SceneError : public std::runtime_error {
  public:
    SceneError(std::string path, const std::string& what)
        : std::runtime_error(what), path_(std::move(path)) {}
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

} // namespace vorn::scene
