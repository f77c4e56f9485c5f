// The shader life cycle: the version export (it must answer 2), the
// shader-level init once per shader, the instance init when the shader asks for
// it, calls with state->shader set to the instance's record, the instance exit
// and, at the end, the shader-level exit.
#pragma once

#include "error_report.h"
#include "host_api.h"
#include "shader_declarations.h"
#include "shader_instances.h"
#include "vorn/mi_state.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vorn::host {

class ShaderLibrary;

class VORN_HOST_API LifeCycle {
  public:
    LifeCycle(ShaderInstances& instances, ErrorReport& errors) : instances_(instances), errors_(errors) {}

    // Forgets the shaders of the previous library (and of the added ones); their
    // instances must be gone.
    void setLibrary(const ShaderLibrary* library);
    const ShaderLibrary* library() const { return library_; }
    // A further library (other libraries' shaders), searched after the main one; once only.
    void addLibrary(const ShaderLibrary* library);
    // The declaration of the shader by the loaded library that exports it, or null.
    const ShaderDeclaration* declaration(const std::string& exportName) const;
    // The loaded libraries, the main one first.
    std::vector<const ShaderLibrary*> libraries() const;

    // Creates an instance of the export and runs the life cycle up to its instance
    // init, with `callType` answered by query 140 meanwhile; `beforeInit` may connect
    // its parameters first. 0 (reported) when the library has no such shader.
    miTag create(const std::string& exportName, const void* block, size_t size, miState* state,
                 miInteger callType = miCT_MATERIAL, const std::function<void(miTag)>& beforeInit = {});
    // Runs the shader export; false (reported) for an unknown instance or a null state.
    // `callType` -1 answers the instance's own call type.
    miBoolean call(miTag instance, void* result, miState* state, miInteger callType = -1);
    // Runs the shader export with a fourth argument (state, shadow and volume-primitive calls).
    miBoolean callWithArgument(miTag instance, void* result, miState* state, void* argument,
                               miInteger callType = -1);
    miBoolean callStateShader(miTag instance, miState* state, miInteger op, miBoolean shaderReturn = miFALSE);
    // The instance exit, once.
    void exit(miTag instance, miState* state);
    // Every due instance exit (newest first), then every due shader-level exit.
    void finish(miState* state);
    // Forgets the shaders without calling them.
    void clear();

  private:
    ShaderExports* exportsOf(const std::string& name);
    // The first library that exports the name, or null.
    const ShaderLibrary* libraryExporting(const std::string& name) const;
    void runShaderLevelInit(ShaderExports& exports, miState* state, miInteger callType);
    void runInstanceInit(ShaderInstance& instance, miState* state);

    ShaderInstances& instances_;
    ErrorReport& errors_;
    const ShaderLibrary* library_ = nullptr;
    std::vector<const ShaderLibrary*> addedLibraries_;
    std::map<std::string, ShaderExports> exports_;
    std::vector<std::string> initOrder_;
};

} // namespace vorn::host
