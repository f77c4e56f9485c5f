// Set-up shared by the benchmarks that drive the library through the host.
#pragma once

#include "database.h"
#include "object_geometry.h"
#include "shader_library.h"
#include "vorn/mi_state.h"

#include <memory>

namespace vorn::bench {

// Opens and binds a shader library; ends the benchmark with a message when it cannot.
std::unique_ptr<host::ShaderLibrary> openLibrary(const char* path, const char* benchmark);

// An instance of `item` with identity transforms.
miTag addInstance(host::Database& database, miTag item);

// The box's positions and triangles as a mesh the tracer takes.
geometry::Mesh meshOf(const host::TriangleBox& box);

} // namespace vorn::bench
