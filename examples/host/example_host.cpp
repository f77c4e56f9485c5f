// A small renderer hosting libVornShaders.so. It opens the installed library
// with dlopen, hands it the executable's own module handle for the mi_
// functions, reads the declaration of keloVornLuminance from the library's
// declaration file, lays out its parameter block with the declared defaults,
// sets its input by name and runs the shader life cycle (version, init, the
// shader, exit) on a colour:
//     example_host [R G B]
#include "declaration_file.h"
#include "parameter_block.h"
#include "renderer_functions.h"

#include "kelo/vornVersion.h"
#include "vorn/mi_shader_types.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>

namespace {

constexpr const char* shaderName = "keloVornLuminance";
constexpr int supportedShaderVersion = 2;

struct ShaderExports {
    miShaderVersionFunction* version = nullptr;
    miShaderInitFunction* init = nullptr;
    miShaderFunction* shader = nullptr;
    miShaderExitFunction* exit = nullptr;
};

template <typename Function> Function* exportOf(void* library, const std::string& name) {
    return reinterpret_cast<Function*>(dlsym(library, name.c_str()));
}

bool findExports(void* library, const std::string& name, ShaderExports& exports) {
    exports.version = exportOf<miShaderVersionFunction>(library, name + "_version");
    exports.init = exportOf<miShaderInitFunction>(library, name + "_init");
    exports.shader = exportOf<miShaderFunction>(library, name);
    exports.exit = exportOf<miShaderExitFunction>(library, name + "_exit");
    return exports.version != nullptr && exports.init != nullptr && exports.shader != nullptr &&
           exports.exit != nullptr;
}

// The life cycle of one instance on one state: shader-level init with no
// parameters (which says whether instances want an init of their own), the
// instance init, the call, the instance exit and the shader-level exit. While
// the instance runs, state->shader is its record.
bool runLifeCycle(const ShaderExports& exports, ParameterBlock& block, miScalar& result) {
    miOptions options{};
    miCamera camera{};
    miFunction instance{};
    instance.tag = 1;
    instance.parameters = block.data();
    instance.parameterSize = static_cast<miInteger>(block.size());
    instance.resultSize = sizeof result;
    miState state{};
    state.options = &options;
    state.camera = &camera;
    state.type = miRAY_EYE;

    miBoolean instanceInit = miFALSE;
    exports.init(&state, nullptr, &instanceInit);
    state.shader = &instance;
    if (instanceInit == miTRUE) {
        miBoolean unused = miFALSE;
        exports.init(&state, block.data(), &unused);
    }
    const miBoolean answered = exports.shader(&result, &state, block.data(), nullptr);
    if (instanceInit == miTRUE) {
        exports.exit(&state, block.data());
    }
    state.shader = nullptr;
    exports.exit(&state, nullptr);
    return answered == miTRUE;
}

bool readColour(int argc, char** argv, miColor& colour) {
    colour = miColor{1.0f, 1.0f, 1.0f, 1.0f};
    if (argc == 1) {
        return true;
    }
    if (argc != 4) {
        return false;
    }
    float* channels[] = {&colour.r, &colour.g, &colour.b};
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        *channels[i] = std::strtof(argv[i + 1], &end);
        if (end == argv[i + 1] || *end != '\0') {
            return false;
        }
    }
    return true;
}

int hostShader(void* library, const std::string& declarationFile, const miColor& colour) {
    ShaderExports exports;
    if (!findExports(library, shaderName, exports)) {
        std::fprintf(stderr, "example_host: the library does not export %s with its version, init and exit\n",
                     shaderName);
        return 1;
    }
    if (exports.version() != supportedShaderVersion) {
        std::fprintf(stderr, "example_host: %s_version answers %d, not %d\n", shaderName, exports.version(),
                     supportedShaderVersion);
        return 1;
    }
    DeclaredShader declared;
    std::string error;
    if (!readShaderDeclaration(declarationFile, shaderName, declared, error)) {
        std::fprintf(stderr, "example_host: %s\n", error.c_str());
        return 1;
    }
    ParameterBlock block(declared);
    if (!block.valid(error)) {
        std::fprintf(stderr, "example_host: %s\n", error.c_str());
        return 1;
    }
    if (!block.set("input", "color", &colour, sizeof colour)) {
        std::fprintf(stderr, "example_host: %s declares no color input\n", shaderName);
        return 1;
    }
    miScalar luminance = 0.0f;
    if (!runLifeCycle(exports, block, luminance)) {
        std::fprintf(stderr, "example_host: %s answered false\n", shaderName);
        return 1;
    }
    std::printf("%s(%g %g %g) = %g\n", shaderName, colour.r, colour.g, colour.b, luminance);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    miColor colour;
    if (!readColour(argc, argv, colour)) {
        std::fprintf(stderr, "usage: example_host [R G B]\n");
        return 2;
    }
    std::printf("VornShaders %d.%d.%d from %s\n", VORN_VERSION_MAJOR, VORN_VERSION_MINOR, VORN_VERSION_PATCH,
                VORN_LIBRARY_PATH);
    void* library = dlopen(VORN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "example_host: %s\n", dlerror());
        return 1;
    }
    // The library finds the renderer's functions by name in the module it is given.
    auto setModuleHandle = exportOf<void(void*)>(library, "miSetModuleHandle");
    if (setModuleHandle == nullptr) {
        std::fprintf(stderr, "example_host: the library does not export miSetModuleHandle\n");
        return 1;
    }
    setModuleHandle(dlopen(nullptr, RTLD_NOW));
    const int status = hostShader(library, declarationFileOf(VORN_LIBRARY_PATH), colour);
    if (status == 0 && liveMemoryBlocks() != 0) {
        std::fprintf(stderr, "example_host: the library left %zu memory blocks\n", liveMemoryBlocks());
        return 1;
    }
    return status;
}
