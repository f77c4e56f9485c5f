// Meshes moved by a displacement shader: the shader runs on a displacement ray
// at every vertex, in world space, and the vertex moves along its normal by the
// height it returns (a scalar result, or the first scalar of a structure).
#pragma once

#include "host.h"
#include "scene_description.h"

#include <string>

namespace vorn::scene {

struct DisplacementCall {
    miTag shader = 0; // the displacement shader's instance
    const host::ShaderDeclaration* declaration = nullptr;
    miTag instance = 0; // the object's instance and material, as the shader's state names them
    miTag material = 0;
    miCamera* camera = nullptr;
    miTag cameraInstance = 0;
    std::string path; // of the material's displacement, for messages
};

// The object-space mesh with every vertex displaced and its normals made anew
// from the displaced triangles.
geometry::Mesh displacedMesh(const geometry::Mesh& mesh, const Transform& transform,
                             const DisplacementCall& call, host::Host& host);

} // namespace vorn::scene
