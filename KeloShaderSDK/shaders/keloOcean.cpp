// keloVornOceanShader: the Surface pipeline over the ocean block, for water:
// waves that bend the normal and answer displacement calls, foam lit by the
// lights and composited over the result, a highlight without roll-off, a
// Fresnel reflection with an environment ramp and refraction absorbed with
// depth.
#include "shaders/keloOceanParameters.h"
#include "shaders/keloOceanShading.h"
#include "surface/keloDefaultComponents.h"
#include "surface/keloSurface.h"

using OceanParameters = OceanShaderParameters;
using OceanHelper = OceanShaderShaderHelper<OceanParameters>;

using OceanShader =
    Surface<OceanParameters, OceanShaderReturnType, OceanHelper, DefaultAmbientMaterialColorComponent,
            DefaultAmbientComponent, OceanShaderDiffuseMaterialColorComponent, DefaultDiffuseComponent,
            OceanShaderSpecularComponent, OceanShaderReflectionComponent, OceanShaderRefractionComponent,
            DefaultScatterComponent, DefaultIndirectComponent, DefaultIncandescenceComponent,
            OceanShaderCustomComponent, kelo::shaderVersion>;

KELO_SHADER_EXPORTS(keloVornOceanShader, OceanShader, OceanShaderReturnType)
