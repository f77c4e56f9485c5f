// A surface of the tests' own over a block that extends the common surface
// head with a specular tail, reflecting through the Default specular
// reflection policy: the way the specular materials build on the pipeline.
#include "surface_probe_specular.h"
#include "surface/keloDefaultComponents.h"
#include "surface/keloLambertianShaderHelper.h"
#include "surface/keloSurface.h"

using ProbeSpecularSurface =
    Surface<ProbeSpecularParameters, SurfaceShaderReturnType, LambertianShaderHelper<ProbeSpecularParameters>,
            DefaultAmbientMaterialColorComponent, DefaultAmbientComponent,
            DefaultDiffuseMaterialColorComponent, DefaultDiffuseComponent, DefaultSpecularComponent,
            DefaultSpecularReflectionComponent, DefaultRefractionComponent, DefaultScatterComponent,
            DefaultIndirectComponent, DefaultIncandescenceComponent, DefaultCustomComponent,
            kelo::shaderVersion>;

KELO_SHADER_EXPORTS(probeSpecularSurface, ProbeSpecularSurface, SurfaceShaderReturnType)
