#include "texture_system.h"

#include <OpenImageIO/imageio.h>
#include <OpenImageIO/texture.h>

namespace vorn::host {

namespace {

// Enough for the tiles that matter at once; what is not used for a while is read again.
constexpr float cacheMegabytes = 512.0f;
constexpr int tileSize = 64;

// Made on first use and kept for the life of the process: the image library's
// own destroy deletes the system through the wrong type, and everything it holds
// goes with the process.
OIIO::TextureSystem& textureSystem() {
    static OIIO::TextureSystem* const system = [] {
        OIIO::TextureSystem* made = OIIO::TextureSystem::create(false);
        made->attribute("max_memory_MB", cacheMegabytes);
        made->attribute("autotile", tileSize);
        made->attribute("automip", 1);
        made->attribute("gray_to_rgb", 1);
        made->attribute("max_errors_per_file", 1);
        return made;
    }();
    return *system;
}

OIIO::TextureSystem::TextureHandle* handleOf(TextureFile* file) {
    return reinterpret_cast<OIIO::TextureSystem::TextureHandle*>(file);
}

bool displayEncoded(const OIIO::TypeDesc& format) {
    return format.basetype != OIIO::TypeDesc::FLOAT && format.basetype != OIIO::TypeDesc::HALF &&
           format.basetype != OIIO::TypeDesc::DOUBLE;
}

} // namespace

bool readTextureFileInfo(const std::string& path, TextureFileInfo& info, std::string& error) {
    auto input = OIIO::ImageInput::open(path);
    if (!input) {
        error = OIIO::geterror();
        return false;
    }
    const OIIO::ImageSpec& spec = input->spec();
    info = {spec.width, spec.height, displayEncoded(spec.format)};
    input->close();
    return true;
}

TextureFile* resolveTextureFile(const std::string& path) {
    return reinterpret_cast<TextureFile*>(textureSystem().get_texture_handle(OIIO::ustring(path)));
}

bool sampleTextureFile(TextureFile* file, double s, double t, double ds, double dt, float rgba[4],
                       std::string& error) {
    OIIO::TextureOpt options;
    options.swrap = options.twrap = OIIO::TextureOpt::WrapPeriodic;
    options.interpmode = OIIO::TextureOpt::InterpBilinear;
    options.mipmode = OIIO::TextureOpt::MipModeTrilinear;
    options.fill = 1.0f; // alpha of an image without one
    OIIO::TextureSystem& system = textureSystem();
    // No per-thread record given: the system keeps one per calling thread.
    if (!system.texture(handleOf(file), nullptr, options, static_cast<float>(s), static_cast<float>(t),
                        static_cast<float>(ds), 0.0f, 0.0f, static_cast<float>(dt), 4, rgba)) {
        error = system.geterror();
        return false;
    }
    return true;
}

} // namespace vorn::host
