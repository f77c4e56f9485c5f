#include "texture_reader.h"

#include "image_reader.h"

#include <filesystem>

namespace vorn::scene {

TextureSpec readTexture(const JsonNode& node, const std::string& directory) {
    node.allowOnly({"name", "file"});
    TextureSpec texture;
    texture.name = node.require("name").name();
    const JsonNode file = node.require("file");
    const std::string name = file.name();
    const std::string path = directory.empty() ? name : directory + "/" + name;
    if (!std::filesystem::is_regular_file(path)) {
        file.fail("the texture file \"" + name + "\" does not exist");
    }
    output::TextureImage image;
    std::string error;
    if (!output::readTextureImage(path, image, error)) {
        file.fail("the texture file \"" + name + "\" " + error);
    }
    texture.width = image.width;
    texture.height = image.height;
    texture.rgba = std::move(image.rgba);
    return texture;
}

} // namespace vorn::scene
