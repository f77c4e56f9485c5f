// A surface of the tests' own over a block that extends the common surface
// head with a specular tail, reflecting through the Default specular
// reflection policy: the way the specular materials build on the pipeline.
#include "keloDefaultComponents.h"
#include "keloLambertianShaderHelper.h"
#include "keloSurface.h"
#include "keloSurfaceParameters.h"

struct ProbeSpecularParameters {
    KELO_SURFACE_PARAMETERS;
    miInteger reflectionLimit;
    miColor specularColor;
    miColor reflectedColor;
    miScalar reflectivity;
    miScalar reflectionBlur;
    miInteger reflectionBlurLimit;
    miInteger reflectionRays;
};

static_assert(kelo::surfaceParametersLayoutHolds<ProbeSpecularParameters>(), "the common head comes first");

using ProbeSpecularSurface =
    Surface<ProbeSpecularParameters, SurfaceShaderReturnType, LambertianShaderHelper<ProbeSpecularParameters>,
            DefaultAmbientMaterialColorComponent, DefaultAmbientComponent,
            DefaultDiffuseMaterialColorComponent, DefaultDiffuseComponent, DefaultSpecularComponent,
            DefaultSpecularReflectionComponent, DefaultRefractionComponent, DefaultScatterComponent,
            DefaultIndirectComponent, DefaultIncandescenceComponent, DefaultCustomComponent,
            kelo::shaderVersion>;

KELO_SHADER_EXPORTS(probeSpecularSurface, ProbeSpecularSurface, SurfaceShaderReturnType)
