// The source file and line each allocation through the renderer's memory
// manager is tagged with, where they are fixed: the memory manager records
// them and names them in its leak report. Shader objects are found by their
// export name; allocations not listed here carry their own file and line.
#pragma once

#include <string_view>

namespace kelo {

struct AllocationTag {
    const char* file; // relative to the repository
    int line;
};

struct ObjectAllocationTag {
    std::string_view exportName;
    AllocationTag tag;
};

namespace allocationTags {

inline constexpr AllocationTag gradientNoiseTable{"KeloShaderSDK/SDK/noiseAndRamps/keloNoise.cpp", 104};
inline constexpr AllocationTag areaLightData{"KeloShaderSDK/shaders/keloVornAreaLight.cpp", 1775};
inline constexpr AllocationTag areaLightDataRelease{"KeloShaderSDK/shaders/keloVornAreaLight.cpp", 1819};

// The object of each shader family's instances.
inline constexpr ObjectAllocationTag objects[] = {
    {"keloVornLambert", {"KeloShaderSDK/shaders/keloLambert.cpp", 35}},
    {"keloVornPhong", {"KeloShaderSDK/shaders/keloPhong.cpp", 136}},
    {"keloVornPhongE", {"KeloShaderSDK/shaders/keloPhongE.cpp", 292}},
    {"keloVornBlinn", {"KeloShaderSDK/shaders/keloBlinn.cpp", 305}},
    {"keloVornAnisotropic", {"KeloShaderSDK/shaders/keloAnisotropic.cpp", 601}},
    {"keloVornRampShader", {"KeloShaderSDK/shaders/keloRampShader.cpp", 1671}},
    {"keloVornOceanShader", {"KeloShaderSDK/shaders/keloOcean.cpp", 2255}},
    {"keloVornHairTubeShader", {"KeloShaderSDK/shaders/keloHairTube.cpp", 513}},
    {"keloVornHairShader", {"KeloShaderSDK/shaders/keloHair.cpp", 324}},
    {"keloVornFur", {"KeloShaderSDK/shaders/keloFur.cpp", 866}},
    {"keloVornLayeredShader", {"KeloShaderSDK/shaders/keloLayeredShader.cpp", 201}},
    {"keloVornBlend", {"KeloShaderSDK/shaders/keloBlend.cpp", 109}},
    {"keloVornClamp", {"KeloShaderSDK/shaders/keloColorUtilities.cpp", 85}},
    {"keloVornContrast", {"KeloShaderSDK/shaders/keloColorUtilities.cpp", 196}},
    {"keloVornGamma", {"KeloShaderSDK/shaders/keloColorUtilities.cpp", 275}},
    {"keloVornHsvToRgb", {"KeloShaderSDK/shaders/keloColorUtilities.cpp", 331}},
    {"keloVornLuminance", {"KeloShaderSDK/shaders/keloColorUtilities.cpp", 393}},
    {"keloVornRemapColor", {"KeloShaderSDK/shaders/keloColorUtilities.cpp", 499}},
    {"keloVornRemapHsv", {"KeloShaderSDK/shaders/keloColorUtilities.cpp", 610}},
    {"keloVornRgbToHsv", {"KeloShaderSDK/shaders/keloColorUtilities.cpp", 666}},
    {"keloVornShadingMap", {"KeloShaderSDK/shaders/keloShadingMap.cpp", 234}},
    {"keloVornSurfaceShader", {"KeloShaderSDK/shaders/keloSurfaceShader.cpp", 130}},
    {"keloVornAssetBinder", {"KeloShaderSDK/shaders/keloAssetBinder.cpp", 164}},
    {"keloVornUseBackground", {"KeloShaderSDK/shaders/keloUseBackground.cpp", 755}},
    {"keloVornImagePlane", {"KeloShaderSDK/shaders/keloImagePlane.cpp", 293}},
    {"keloVornMiCarPaintPhenXAdapter", {"KeloShaderSDK/shaders/keloVornFrameBufferAdapter.cpp", 1364}},
    {"keloVornMiMetallicPaintXAdapter", {"KeloShaderSDK/shaders/keloVornFrameBufferAdapter.cpp", 1254}},
    {"keloVornMisssFastShaderXAdapter", {"KeloShaderSDK/shaders/keloVornFrameBufferAdapter.cpp", 1427}},
    {"keloVornMiaMaterialXAdapter", {"KeloShaderSDK/shaders/keloVornFrameBufferAdapter.cpp", 1159}},
    {"keloPassAmbientOcclusion", {"KeloShaderSDK/shaders/keloAmbientOcclusion.cpp", 209}},
    {"keloPassCameraDepth", {"KeloShaderSDK/shaders/keloCameraDepth.cpp", 91}},
    {"keloPassCoverage", {"KeloShaderSDK/shaders/keloCoverage.cpp", 56}},
    {"keloPassIncidenceCameraNormal", {"KeloShaderSDK/shaders/keloIncidenceCameraNormal.cpp", 67}},
    {"keloPassMotionVector3D", {"KeloShaderSDK/shaders/keloMotionVector3D.cpp", 55}},
    {"keloPassMotionVector2D", {"KeloShaderSDK/shaders/keloMotionVector2D.cpp", 71}},
    {"keloPassMotionVector2DNormalized", {"KeloShaderSDK/shaders/keloMotionVector2DNormalized.cpp", 127}},
    {"keloPassNormal", {"KeloShaderSDK/shaders/keloNormal.cpp", 79}},
    {"keloPassUV", {"KeloShaderSDK/shaders/keloUV.cpp", 71}},
    {"keloPassWorldPosition", {"KeloShaderSDK/shaders/keloWorldPosition.cpp", 62}},
    {"keloVornWriteToColorBuffer", {"KeloShaderSDK/shaders/keloWriteToFrameBuffer.cpp", 147}},
    {"keloVornWriteToVectorBuffer", {"KeloShaderSDK/shaders/keloWriteToFrameBuffer.cpp", 190}},
    {"keloVornWriteToDepthBuffer", {"KeloShaderSDK/shaders/keloWriteToFrameBuffer.cpp", 233}},
    {"keloVornWriteToLabelBuffer", {"KeloShaderSDK/shaders/keloWriteToFrameBuffer.cpp", 276}},
};

} // namespace allocationTags

// The tag of the objects of the shader exported as `exportName`; `own` (the
// file and line of its export) for a shader the table does not list.
constexpr AllocationTag objectAllocationTag(std::string_view exportName, AllocationTag own) {
    for (const ObjectAllocationTag& entry : allocationTags::objects) {
        if (entry.exportName == exportName) {
            return entry.tag;
        }
    }
    return own;
}

} // namespace kelo
