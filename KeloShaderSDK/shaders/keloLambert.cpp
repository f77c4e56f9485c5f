// keloVornLambert: the Lambert material, the Surface pipeline over the common
// surface block with every Default component: a diffuse term with
// translucence, no highlight and no reflection.
#include "surface/keloDefaultComponents.h"
#include "surface/keloLambertianShaderHelper.h"
#include "surface/keloSurface.h"
#include "surface/keloSurfaceParameters.h"

using LambertShader = Surface<LambertParameters, SurfaceShaderReturnType,
                              LambertianShaderHelper<LambertParameters>, DefaultAmbientMaterialColorComponent,
                              DefaultAmbientComponent, DefaultDiffuseMaterialColorComponent,
                              DefaultDiffuseComponent, DefaultSpecularComponent, DefaultReflectionComponent,
                              DefaultRefractionComponent, DefaultScatterComponent, DefaultIndirectComponent,
                              DefaultIncandescenceComponent, DefaultCustomComponent, kelo::shaderVersion>;

KELO_SHADER_EXPORTS(keloVornLambert, LambertShader, SurfaceShaderReturnType)
