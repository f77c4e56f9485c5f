// keloVornPhong: the Surface pipeline over the Phong block, with the Phong
// highlight and the reflection weighted by the specular colour and reflectivity.
#include "shaders/keloPhongShading.h"
#include "surface/keloDefaultComponents.h"
#include "surface/keloSpecularParameters.h"
#include "surface/keloSpecularShaderHelper.h"
#include "surface/keloSurface.h"

using PhongShader = Surface<PhongParameters, SurfaceShaderReturnType, SpecularShaderHelper<PhongParameters>,
                            DefaultAmbientMaterialColorComponent, DefaultAmbientComponent,
                            DefaultDiffuseMaterialColorComponent, DefaultDiffuseComponent,
                            PhongSpecularComponent, DefaultSpecularReflectionComponent,
                            DefaultRefractionComponent, DefaultScatterComponent, DefaultIndirectComponent,
                            DefaultIncandescenceComponent, DefaultCustomComponent, kelo::shaderVersion>;

KELO_SHADER_EXPORTS(keloVornPhong, PhongShader, SurfaceShaderReturnType)
