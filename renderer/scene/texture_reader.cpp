/*
 * Resolves a texture's file name against the scene's directory, tests that the file can be opened,
 * then reads its image information to check the size and learn whether the values are display
 * encoded. The steps go from the plainest problem to the most specific, so the message fits the
 * cause. Messages quote the name as the scene gives it, while the spec stores the resolved path.
 */
#include "texture_reader.h"

#include "file_problem.h"
#include "quoted_name.h"
#include "texture_system.h"

#include <cerrno>

namespace vorn::scene {

namespace {

// The largest image a texture may be, in pixels (a square of 4096 a side).
constexpr long long largestTexturePixels = 4096LL * 4096LL;

} // namespace

TextureSpec readTexture(const JsonNode& node, const std::string& directory) {
    node.allowOnly({"name", "file"});
    TextureSpec texture;
    texture.name = node.require("name").name();
    const JsonNode file = node.require("file");
    const std::string name = file.name();
    const std::string path = directory.empty() ? name : directory + "/" + name;
    const std::string problem = fileProblem(path);
    // The problem is compared as text, with the system's wording for a missing file, to give that
    // common case a clearer message.
    if (problem == systemProblem(ENOENT)) {
        file.fail("the texture file " + host::quotedName(name) + " does not exist");
    }
    if (!problem.empty()) {
        file.fail("cannot open the texture file " + host::quotedName(name) + " (" + problem + ")");
    }
    host::TextureFileInfo info;
    std::string error;
    if (!host::readTextureFileInfo(path, info, error)) {
        file.fail("the texture file " + host::quotedName(name) + " cannot be read as an image: " + error);
    }
    // The product is formed in 64 bits so that large sides cannot wrap around. The limit is on the
    // area, so 8192 x 2048 passes.
    if (static_cast<long long>(info.width) * info.height > largestTexturePixels) {
        file.fail("the texture file " + host::quotedName(name) + " has " + std::to_string(info.width) +
                  " x " + std::to_string(info.height) + " pixels, more than 4096 x 4096");
    }
    texture.path = path;
    texture.displayEncoded = info.displayEncoded;
    return texture;
}

} // namespace vorn::scene
