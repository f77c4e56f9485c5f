// keloVornAnisotropic: the Surface pipeline over the anisotropic block, with
// the highlight and reflection of the anisotropic reflectance model in a
// tangent frame from the surface derivatives or the connected tangents.
#include "keloAnisotropicParameters.h"
#include "keloAnisotropicShading.h"
#include "keloDefaultComponents.h"
#include "keloSurface.h"

using AnisotropicShader =
    Surface<AnisotropicParameters, SurfaceShaderReturnType, AnisotropicShaderHelper<AnisotropicParameters>,
            DefaultAmbientMaterialColorComponent, DefaultAmbientComponent,
            DefaultDiffuseMaterialColorComponent, DefaultDiffuseComponent, AnisotropicSpecularComponent,
            AnisotropicReflectionComponent, DefaultRefractionComponent, DefaultScatterComponent,
            DefaultIndirectComponent, DefaultIncandescenceComponent, DefaultCustomComponent,
            kelo::shaderVersion>;

KELO_SHADER_EXPORTS(keloVornAnisotropic, AnisotropicShader, SurfaceShaderReturnType)
