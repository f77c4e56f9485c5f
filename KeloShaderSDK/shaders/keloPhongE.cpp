// keloVornPhongE: the Surface pipeline over the PhongE block, with the PhongE
// lobe tinted by the whiteness and the reflection weighted by the specular
// colour and reflectivity.
#include "shaders/keloPhongEShading.h"
#include "surface/keloDefaultComponents.h"
#include "surface/keloSpecularParameters.h"
#include "surface/keloSurface.h"

using PhongEShader = Surface<PhongEParameters, SurfaceShaderReturnType, PhongEShaderHelper<PhongEParameters>,
                             DefaultAmbientMaterialColorComponent, DefaultAmbientComponent,
                             DefaultDiffuseMaterialColorComponent, DefaultDiffuseComponent,
                             PhongESpecularComponent, DefaultSpecularReflectionComponent,
                             DefaultRefractionComponent, DefaultScatterComponent, DefaultIndirectComponent,
                             DefaultIncandescenceComponent, DefaultCustomComponent, kelo::shaderVersion>;

KELO_SHADER_EXPORTS(keloVornPhongE, PhongEShader, SurfaceShaderReturnType)
