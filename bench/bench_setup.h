// Set-up shared by the benchmarks that drive the library through the host.
#pragma once

#include "database.h"
#include "object_geometry.h"
#include "shader_library.h"
#include "vorn/mi_state.h"

#include <cstddef>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

namespace vorn::bench {

// Opens and binds a shader library; ends the benchmark with a message when it cannot.
std::unique_ptr<host::ShaderLibrary> openLibrary(const char* path, const char* benchmark);

// An instance of `item` with identity transforms.
miTag addInstance(host::Database& database, miTag item);

// The box's positions and triangles as a mesh the tracer takes.
geometry::Mesh meshOf(const host::TriangleBox& box);

// A shader instance created from parameter values by name, as a scene gives
// them, in the layout the shader's declaration gives.
struct DeclaredInstance {
    miTag tag = 0;
    size_t resultSize = 0; // bytes of the shader's result
};

// Creates `shader` with `values`; ends the benchmark with a message when a
// value does not fit the declaration.
DeclaredInstance createDeclared(const char* shader, const nlohmann::json& values, miState& setup,
                                const char* benchmark);

} // namespace vorn::bench
