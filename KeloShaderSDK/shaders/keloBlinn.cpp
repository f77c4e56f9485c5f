// keloVornBlinn: the Surface pipeline over the Blinn block, with the Blinn
// highlight and its roll-off, and a reflection of weight at most 1.
#include "shaders/keloBlinnShading.h"
#include "surface/keloDefaultComponents.h"
#include "surface/keloSpecularParameters.h"
#include "surface/keloSurface.h"

using BlinnShader = Surface<BlinnParameters, SurfaceShaderReturnType, BlinnShaderHelper<BlinnParameters>,
                            DefaultAmbientMaterialColorComponent, DefaultAmbientComponent,
                            DefaultDiffuseMaterialColorComponent, DefaultDiffuseComponent,
                            BlinnSpecularComponent, BlinnReflectionComponent, DefaultRefractionComponent,
                            DefaultScatterComponent, DefaultIndirectComponent, DefaultIncandescenceComponent,
                            DefaultCustomComponent, kelo::shaderVersion>;

KELO_SHADER_EXPORTS(keloVornBlinn, BlinnShader, SurfaceShaderReturnType)
