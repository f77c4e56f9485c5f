// Loads a shader library and binds it to this renderer: the library receives the
// renderer module's handle through its miSetModuleHandle export. Its
// declaration file (declaration_file.h) is read at load; a library without
// one, or whose file and exports disagree, is refused.
#pragma once

#include "shader_declarations.h"

#include <memory>
#include <string>

#define VORN_HOST_API __attribute__((visibility("default")))

namespace vorn::host {

class VORN_HOST_API ShaderLibrary {
  public:
    // Opens the library, reads its declarations and binds it; null with a message in
    // `error` on failure.
    static std::unique_ptr<ShaderLibrary> open(const std::string& path, std::string& error);
    ~ShaderLibrary();
    ShaderLibrary(const ShaderLibrary&) = delete;
    ShaderLibrary& operator=(const ShaderLibrary&) = delete;

    // The library's export of that name, or null.
    void* symbol(const char* name) const;
    const std::string& path() const { return path_; }
    // The shaders the library declares, with their parameters.
    const ShaderDeclarations& declarations() const { return declarations_; }

  private:
    ShaderLibrary(void* handle, void* rendererHandle, std::string path, ShaderDeclarations declarations)
        : handle_(handle), rendererHandle_(rendererHandle), path_(std::move(path)),
          declarations_(std::move(declarations)) {}
    void* handle_;
    void* rendererHandle_; // kept open: the library resolves renderer functions through it
    std::string path_;
    ShaderDeclarations declarations_;
};

} // namespace vorn::host
