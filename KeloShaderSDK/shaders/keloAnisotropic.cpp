// keloVornAnisotropic: the Surface pipeline over the anisotropic block, with
// the highlight and reflection of the anisotropic reflectance model in a
// tangent frame from the surface derivatives or the connected tangents.
#include "shaders/keloAnisotropicParameters.h"
#include "shaders/keloAnisotropicShading.h"
#include "surface/keloDefaultComponents.h"
#include "surface/keloSurface.h"

using AnisotropicShader =
    Surface<AnisotropicParameters, SurfaceShaderReturnType, AnisotropicShaderHelper<AnisotropicParameters>,
            DefaultAmbientMaterialColorComponent, DefaultAmbientComponent,
            DefaultDiffuseMaterialColorComponent, DefaultDiffuseComponent, AnisotropicSpecularComponent,
            AnisotropicReflectionComponent, DefaultRefractionComponent, DefaultScatterComponent,
            DefaultIndirectComponent, DefaultIncandescenceComponent, DefaultCustomComponent,
            kelo::shaderVersion>;

KELO_SHADER_EXPORTS(keloVornAnisotropic, AnisotropicShader, SurfaceShaderReturnType)
