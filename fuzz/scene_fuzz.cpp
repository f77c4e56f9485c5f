// Feeds arbitrary text through the scene loader as vornrender runs it, without
// the render: parsed, checked, read and exported into the host (the shaders
// created through their life cycle). A bad scene must be refused with a
// SceneError; besides crashes, memory or a pin left behind once the shader
// exits have run aborts the run. Mesh files resolve in the example scenes'
// folder (VORN_SCENES_DIRECTORY).
#include "fuzz_leftovers.h"
#include "json_file.h"
#include "scene_export.h"
#include "scene_reader.h"
#include "shader_library.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using vorn::host::Host;
using vorn::host::ShaderLibrary;

std::unique_ptr<ShaderLibrary> opened(const char* path) {
    std::string error;
    std::unique_ptr<ShaderLibrary> library = ShaderLibrary::open(path, error);
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
    return library;
}

// The library and the stand-ins, bound to the host once.
void bindLibraries(Host& host) {
    static const std::unique_ptr<ShaderLibrary> shaders = opened(VORN_LIBRARY_PATH);
    static const std::unique_ptr<ShaderLibrary> standIns = opened(VORN_STANDINS_PATH);
    static const bool bound = [&host] {
        host.setLibrary(shaders.get());
        host.lifeCycle().addLibrary(standIns.get());
        return true;
    }();
    (void)bound;
}

void load(const nlohmann::json& json, Host& host) {
    try {
        vorn::scene::checkJsonNesting(json, "");
        const vorn::scene::SceneDescription description =
            vorn::scene::readScene(json, VORN_SCENES_DIRECTORY, {}, [&host](const std::string& name) {
                return host.lifeCycle().declaration(name);
            });
        const vorn::scene::ExportedScene exported = vorn::scene::exportScene(description, host);
    } catch (const vorn::scene::SceneError&) {
        // A refused scene: what it created must still be released below.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Host& host = Host::instance();
    bindLibraries(host);
    nlohmann::json json;
    std::string problem;
    if (vorn::scene::parseJsonText(std::string(reinterpret_cast<const char*>(data), size), json, problem)) {
        load(json, host);
    }
    host.lifeCycle().finish(host.serviceState());
    vorn::fuzz::failOnLeftovers(host);
    host.reset();
    return 0;
}
