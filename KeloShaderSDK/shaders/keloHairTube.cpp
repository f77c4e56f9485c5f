// keloVornHairTubeShader: the Surface pipeline over the hair-tube block, for
// hair drawn as strips: a ramp-tinted colour along the hair, two highlights
// along its tangent, a white reflection and no scatter.
#include "shaders/keloHairTubeParameters.h"
#include "shaders/keloHairTubeShading.h"
#include "surface/keloDefaultComponents.h"
#include "surface/keloSurface.h"

using HairTubeShader =
    Surface<HairTubeShaderParameters, SurfaceShaderReturnType, HairTubeShaderHelper<HairTubeShaderParameters>,
            DefaultAmbientMaterialColorComponent, DefaultAmbientComponent,
            HairTubeDiffuseMaterialColorComponent, DefaultDiffuseComponent, HairTubeSpecularComponent,
            HairTubeReflectionComponent, DefaultRefractionComponent, HairTubeScatterComponent,
            DefaultIndirectComponent, DefaultIncandescenceComponent, DefaultCustomComponent,
            kelo::shaderVersion>;

KELO_SHADER_EXPORTS(keloVornHairTubeShader, HairTubeShader, SurfaceShaderReturnType)
