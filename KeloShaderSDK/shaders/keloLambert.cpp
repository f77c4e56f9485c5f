// keloVornLambert: the Lambert material, the Surface pipeline over the common
// surface block with every Default component: a diffuse term with
// translucence, no highlight and no reflection.
#include "keloDefaultComponents.h"
#include "keloLambertianShaderHelper.h"
#include "keloSurface.h"
#include "keloSurfaceParameters.h"

using LambertShader = Surface<LambertParameters, SurfaceShaderReturnType,
                              LambertianShaderHelper<LambertParameters>, DefaultAmbientMaterialColorComponent,
                              DefaultAmbientComponent, DefaultDiffuseMaterialColorComponent,
                              DefaultDiffuseComponent, DefaultSpecularComponent, DefaultReflectionComponent,
                              DefaultRefractionComponent, DefaultScatterComponent, DefaultIndirectComponent,
                              DefaultIncandescenceComponent, DefaultCustomComponent, kelo::shaderVersion>;

KELO_SHADER_EXPORTS(keloVornLambert, LambertShader, SurfaceShaderReturnType)
