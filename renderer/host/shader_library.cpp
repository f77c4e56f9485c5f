/*
 * Opens a shader library in stages, and each failed stage closes the handles taken so far and
 * returns null with a message. The renderer's own handle comes first, then the file check, the
 * load, the declarations and last the binding. Only a fully opened library becomes an object,
 * which then owns both handles until its destructor.
 */
#include "shader_library.h"

#include "declaration_file.h"
#include "shared_object_check.h"

#include <dlfcn.h>

namespace vorn::host {

namespace {

// The handle of the module that defines the renderer's functions: this one.
void* rendererModuleHandle(std::string& error) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&rendererModuleHandle), &info) == 0 || info.dli_fname == nullptr) {
        error = "cannot locate the renderer module";
        return nullptr;
    }
    // RTLD_NOLOAD maps nothing new: it yields a handle only for a module already loaded. It still
    // counts as an open, so each successful call needs its own dlclose.
    void* handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        error = std::string("cannot open the renderer module: ") + dlerror();
    }
    return handle;
}

} // namespace

std::unique_ptr<ShaderLibrary> ShaderLibrary::open(const std::string& path, std::string& error) {
    void* renderer = rendererModuleHandle(error);
    if (renderer == nullptr) {
        return nullptr;
    }
    std::string damage;
    if (!checkSharedObjectFile(path, damage)) {
        error = "cannot load shader library " + damage;
        dlclose(renderer);
        return nullptr;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error = "cannot load shader library " + path + ": " + dlerror();
        dlclose(renderer);
        return nullptr;
    }
    using SetModuleHandle = void (*)(void*);
    auto bind = reinterpret_cast<SetModuleHandle>(dlsym(handle, "miSetModuleHandle"));
    ShaderDeclarations declarations;
    if (bind == nullptr) {
        error = "shader library " + path + " does not export miSetModuleHandle";
    }
    // A missing export skips the declarations, so the message set just above survives.
    if (bind == nullptr || !readLibraryDeclarations(path, declarations, error)) {
        dlclose(handle);
        dlclose(renderer);
        return nullptr;
    }
    bind(renderer);
    return std::unique_ptr<ShaderLibrary>(new ShaderLibrary(handle, renderer, path, std::move(declarations)));
}

ShaderLibrary::~ShaderLibrary() {
    // The library goes first, since code it runs while unloading may still reach renderer
    // functions through the other handle.
    dlclose(handle_);
    dlclose(rendererHandle_);
}

void* ShaderLibrary::symbol(const char* name) const {
    return dlsym(handle_, name);
}

} // namespace vorn::host
