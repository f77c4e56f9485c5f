// Every shader of the library with a parameter declaration: its export, its
// result type as the renderer declares it, its parameter struct and the block
// list the struct is expanded from. The build writes the library's declaration
// file from this list, and the declaration suite checks the file against the
// structs.
//
//   SHADER(export, result, Parameters, LIST)   a shader with a parameter block
//   BARE(export, result)                       a shader without parameters
#pragma once

#include "frameBuffers/keloFrameBufferState.h"
#include "frameBuffers/keloPassParameters.h"
#include "frameBuffers/keloShadingEngineParameters.h"
#include "shaders/keloAnisotropicParameters.h"
#include "shaders/keloAssetBinder.h"
#include "shaders/keloBlend.h"
#include "shaders/keloColorUtilities.h"
#include "shaders/keloFur.h"
#include "shaders/keloHair.h"
#include "shaders/keloHairTubeParameters.h"
#include "shaders/keloImagePlane.h"
#include "shaders/keloLayeredShader.h"
#include "shaders/keloOceanParameters.h"
#include "shaders/keloRampShaderParameters.h"
#include "shaders/keloShadingMap.h"
#include "shaders/keloShadowParameters.h"
#include "shaders/keloSurfaceShader.h"
#include "shaders/keloUseBackground.h"
#include "shaders/keloVolumeEngine.h"
#include "shaders/keloVornAreaLight.h"
#include "shaders/keloVornFrameBufferAdapter.h"
#include "shaders/keloVornLight.h"
#include "shaders/keloVornPointLight.h"
#include "shaders/keloVornShapeLight.h"
#include "shaders/keloVornSpotLight.h"
#include "shaders/keloVornVolumeLight.h"
#include "shaders/keloWriteToFrameBuffer.h"
#include "shading/keloCompositing.h"
#include "surface/keloSpecularParameters.h"
#include "surface/keloSurfaceParameters.h"

// Holds one table of shaders that other code walks by passing in two macros, SHADER and BARE.
// Expanding the table calls SHADER with four arguments for a shader that has a parameter block and
// BARE with two for one that has none. The fourth SHADER argument is the name of a field list,
// which the caller's macro can expand in turn with its own FIELD, GROUP and ARRAY, so one walk
// reaches from the export down to the single parameter. The table itself creates no code or data;
// what comes out depends on the two macros.
#define KELO_DECLARED_SHADERS(SHADER, BARE)                                                                  \
    /* Frame-buffer state, lens and shading engines. */                                                      \
    BARE(keloFrameBufferState, "color")                                                                      \
    SHADER(keloFrameBufferInit, "color", FrameBufferInitParameters, KELO_FRAME_BUFFER_INIT_PARAMETERS)       \
    BARE(keloFrameBufferLens, "color")                                                                       \
    BARE(keloTraversal, "color")                                                                             \
    SHADER(keloVornSimpleShadingEngine, "color", ColorShadingEngineParameters,                               \
           KELO_COLOR_SHADING_ENGINE_PARAMETERS)                                                             \
    SHADER(keloVornRenderTargetShadingEngine, "color", ColorShadingEngineParameters,                         \
           KELO_COLOR_SHADING_ENGINE_PARAMETERS)                                                             \
    SHADER(keloVornShadingEngine, "color", ShadingEngineParameters, KELO_SHADING_ENGINE_PARAMETERS)          \
    /* Render-pass shaders. */                                                                               \
    SHADER(keloPassAmbientOcclusion, "color", AmbientOcclusionParameters, KELO_AMBIENT_OCCLUSION_PARAMETERS) \
    SHADER(keloPassCameraDepth, "scalar", CameraDepthParameters, KELO_CAMERA_DEPTH_PARAMETERS)               \
    SHADER(keloPassCoverage, "scalar", CoverageParameters, KELO_COVERAGE_PARAMETERS)                         \
    SHADER(keloPassIncidenceCameraNormal, "scalar", IncidenceCameraNormalParameters,                         \
           KELO_INCIDENCE_CAMERA_NORMAL_PARAMETERS)                                                          \
    SHADER(keloPassMotionVector3D, "vector", MotionVector3DParameters, KELO_MOTION_VECTOR_3D_PARAMETERS)     \
    SHADER(keloPassMotionVector2D, "vector", MotionVector2DParameters, KELO_MOTION_VECTOR_2D_PARAMETERS)     \
    SHADER(keloPassMotionVector2DNormalized, "vector", MotionVector2DNormalizedParameters,                   \
           KELO_MOTION_VECTOR_2D_NORMALIZED_PARAMETERS)                                                      \
    SHADER(keloPassNormal, "vector", NormalParameters, KELO_NORMAL_PARAMETERS)                               \
    SHADER(keloPassUV, "vector", UVParameters, KELO_UV_PARAMETERS)                                           \
    SHADER(keloPassWorldPosition, "vector", WorldPositionParameters, KELO_WORLD_POSITION_PARAMETERS)         \
    /* Write-to-buffer shaders. */                                                                           \
    SHADER(keloVornWriteToColorBuffer, "color", WriteToColorBufferParameters,                                \
           KELO_WRITE_TO_COLOR_BUFFER_PARAMETERS)                                                            \
    SHADER(keloVornWriteToVectorBuffer, "color", WriteToVectorBufferParameters,                              \
           KELO_WRITE_TO_VECTOR_BUFFER_PARAMETERS)                                                           \
    SHADER(keloVornWriteToDepthBuffer, "color", WriteToDepthBufferParameters,                                \
           KELO_WRITE_TO_DEPTH_BUFFER_PARAMETERS)                                                            \
    SHADER(keloVornWriteToLabelBuffer, "color", WriteToLabelBufferParameters,                                \
           KELO_WRITE_TO_LABEL_BUFFER_PARAMETERS)                                                            \
    /* Lights and shadows. */                                                                                \
    SHADER(keloVornAmbientLight, "color", AmbientLightParameters, KELO_AMBIENT_LIGHT_PARAMETERS)             \
    SHADER(keloVornDirectionalLight, "color", DirectionalLightParameters, KELO_DIRECTIONAL_LIGHT_PARAMETERS) \
    SHADER(keloVornDefaultLight, "color", DirectionalLightParameters, KELO_DIRECTIONAL_LIGHT_PARAMETERS)     \
    SHADER(keloVornPointLight, "color", PointLightParameters, KELO_POINT_LIGHT_PARAMETERS)                   \
    SHADER(keloVornSpotLight, "color", SpotLightParameters, KELO_SPOT_LIGHT_PARAMETERS)                      \
    SHADER(keloVornAreaLight, "color", AreaLightParameters, KELO_AREA_LIGHT_PARAMETERS)                      \
    SHADER(keloVornShapeLight, "color", ShapeLightParameters, KELO_SHAPE_LIGHT_PARAMETERS)                   \
    SHADER(keloVornVolumeLight, "color", VolumeLightParameters, KELO_VOLUME_LIGHT_PARAMETERS)                \
    SHADER(keloVornShadow, "color", ShadowParameters, KELO_SHADOW_PARAMETERS)                                \
    BARE(keloVornFastShadow, "color")                                                                        \
    /* Volumes. */                                                                                           \
    SHADER(keloVornVolumeEngine, "color", VolumeEngineParameters, KELO_VOLUME_ENGINE_PARAMETERS)             \
    /* Surface materials: their result is the surface record the shading engine composites. */               \
    SHADER(keloVornLambert, KELO_RESULT_TEXT(KELO_SURFACE_RESULT_FIELDS), LambertParameters,                 \
           KELO_LAMBERT_PARAMETERS)                                                                          \
    SHADER(keloVornPhong, KELO_RESULT_TEXT(KELO_SURFACE_RESULT_FIELDS), PhongParameters,                     \
           KELO_PHONG_PARAMETERS)                                                                            \
    SHADER(keloVornPhongE, KELO_RESULT_TEXT(KELO_SURFACE_RESULT_FIELDS), PhongEParameters,                   \
           KELO_PHONG_E_PARAMETERS)                                                                          \
    SHADER(keloVornBlinn, KELO_RESULT_TEXT(KELO_SURFACE_RESULT_FIELDS), BlinnParameters,                     \
           KELO_BLINN_PARAMETERS)                                                                            \
    SHADER(keloVornAnisotropic, KELO_RESULT_TEXT(KELO_SURFACE_RESULT_FIELDS), AnisotropicParameters,         \
           KELO_ANISOTROPIC_PARAMETERS)                                                                      \
    SHADER(keloVornHairTubeShader, KELO_RESULT_TEXT(KELO_SURFACE_RESULT_FIELDS), HairTubeShaderParameters,   \
           KELO_HAIR_TUBE_PARAMETERS)                                                                        \
    SHADER(keloVornRampShader, KELO_RESULT_TEXT(KELO_SURFACE_RESULT_FIELDS), RampShaderParameters,           \
           KELO_RAMP_SHADER_PARAMETERS)                                                                      \
    SHADER(keloVornOceanShader, KELO_RESULT_TEXT(KELO_OCEAN_RESULT_FIELDS), OceanShaderParameters,           \
           KELO_OCEAN_PARAMETERS)                                                                            \
    /* Materials with light loops of their own. */                                                           \
    SHADER(keloVornHairShader, KELO_RESULT_TEXT(KELO_SURFACE_RESULT_FIELDS), HairShaderParameters,           \
           KELO_HAIR_PARAMETERS)                                                                             \
    SHADER(keloVornFur, KELO_RESULT_TEXT(KELO_SURFACE_RESULT_FIELDS), FurParameters, KELO_FUR_PARAMETERS)    \
    SHADER(keloVornUseBackground, KELO_RESULT_TEXT(KELO_SURFACE_RESULT_FIELDS), UseBackgroundParameters,     \
           KELO_USE_BACKGROUND_PARAMETERS)                                                                   \
    /* Colour utilities, blend and the layered shader. */                                                    \
    SHADER(keloVornClamp, "color", ClampParameters, KELO_CLAMP_PARAMETERS)                                   \
    SHADER(keloVornContrast, "vector", ContrastParameters, KELO_CONTRAST_PARAMETERS)                         \
    SHADER(keloVornGamma, "vector", GammaParameters, KELO_GAMMA_PARAMETERS)                                  \
    SHADER(keloVornHsvToRgb, "color", HsvToRgbParameters, KELO_SINGLE_COLOR_PARAMETERS)                      \
    SHADER(keloVornLuminance, "scalar", LuminanceParameters, KELO_SINGLE_COLOR_PARAMETERS)                   \
    SHADER(keloVornRemapColor, "color", RemapColorParameters, KELO_REMAP_PARAMETERS)                         \
    SHADER(keloVornRemapHsv, "color", RemapHsvParameters, KELO_REMAP_PARAMETERS)                             \
    SHADER(keloVornRgbToHsv, "color", RgbToHsvParameters, KELO_SINGLE_COLOR_PARAMETERS)                      \
    SHADER(keloVornBlend, "color", BlendParameters, KELO_BLEND_PARAMETERS)                                   \
    SHADER(keloVornLayeredShader, KELO_RESULT_TEXT(KELO_SURFACE_RESULT_FIELDS), LayeredShaderParameters,     \
           KELO_LAYERED_SHADER_PARAMETERS)                                                                   \
    /* Material utilities. */                                                                                \
    SHADER(keloVornShadingMap, KELO_RESULT_TEXT(KELO_SURFACE_RESULT_FIELDS), ShadingMapParameters,           \
           KELO_SHADING_MAP_PARAMETERS)                                                                      \
    SHADER(keloVornSurfaceShader, KELO_RESULT_TEXT(KELO_SURFACE_RESULT_FIELDS), SurfaceShaderParameters,     \
           KELO_SURFACE_SHADER_PARAMETERS)                                                                   \
    SHADER(keloVornAssetBinder, KELO_RESULT_TEXT(KELO_SURFACE_RESULT_FIELDS), AssetBinderParameters,         \
           KELO_ASSET_BINDER_PARAMETERS)                                                                     \
    SHADER(keloVornImagePlane, "color", ImagePlaneParameters, KELO_IMAGE_PLANE_PARAMETERS)                   \
    /* Frame-buffer adapters of the renderer's materials. */                                                 \
    SHADER(keloVornMiCarPaintPhenXAdapter, KELO_RESULT_TEXT(KELO_CAR_PAINT_ADAPTER_RESULT),                  \
           MiCarPaintPhenXAdapterParameters, KELO_CAR_PAINT_ADAPTER_PARAMETERS)                              \
    SHADER(keloVornMiMetallicPaintXAdapter, KELO_RESULT_TEXT(KELO_METALLIC_PAINT_ADAPTER_RESULT),            \
           MiMetallicPaintXAdapterParameters, KELO_METALLIC_PAINT_ADAPTER_PARAMETERS)                        \
    SHADER(keloVornMisssFastShaderXAdapter, KELO_RESULT_TEXT(KELO_FAST_SSS_ADAPTER_RESULT),                  \
           MisssFastShaderXAdapterParameters, KELO_FAST_SSS_ADAPTER_PARAMETERS)                              \
    SHADER(keloVornMiaMaterialXAdapter, KELO_RESULT_TEXT(KELO_MIA_MATERIAL_ADAPTER_RESULT),                  \
           MiaMaterialXAdapterParameters, KELO_MIA_MATERIAL_ADAPTER_PARAMETERS)
