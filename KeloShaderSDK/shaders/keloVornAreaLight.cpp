// The area light: the square [-1, 1] x [-1, 1] of light space facing -z. At
// instance init it keeps the square's corners and normal in internal space
// (AreaLightData, in the instance's user slot) for the materials' area-light
// terms; its soft shadows sample the square itself.
#include "shaders/keloVornAreaLight.h"
#include "foundation/keloParameters.h"
#include "foundation/keloVectorMath.h"
#include "framework/keloUtilities.h"
#include "kelo/keloConstants.h"
#include "lights/keloLightFrame.h"
#include "lights/keloLightTerms.h"
#include "lights/keloSoftShadowSamplers.h"

namespace {

using kelo::readParameter;

// Asks the renderer for the address of the current instance's user pointer and returns that
// address, not the pointer stored there, so init and exit can write through it. Null means there
// is no slot; a slot that holds null means no square is stored.
AreaLightData** userSlot(miState* state) {
    void** slot = nullptr;
    if (!mi_query(miQ_FUNC_USERPTR, state, 0, &slot) || slot == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<AreaLightData**>(slot);
}

// Converts the four corners and the -z facing to internal space once per instance, so shading
// calls only read them. The corners run round the square as neighbours: (1,1), (-1,1), (-1,-1),
// (1,-1).
void fillAreaLightData(miState* state, AreaLightData& data) {
    const miVector corners[4] = {
        {1.0f, 1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}, {-1.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}};
    for (int k = 0; k < 4; ++k) {
        mi_point_from_light(state, &data.corner[k], &corners[k]);
    }
    const miVector facing{0.0f, 0.0f, -1.0f};
    mi_vector_from_light(state, &data.normal, &facing);
    // The light's transform may scale the vector: a uniform scale of 2 gives length 2, brought
    // back to 1 here.
    data.normal = kelo::normalised(data.normal);
}

// The square's sampler as the shadow block calls samplers.
bool traceSquareShadow(miColor* shadow, const miColor* light, const miColor* shadowColour, miScalar,
                       miUint samples, miState* state, miUint count, FrameBufferRecord* records) {
    // Reorders the arguments for the rectangle sampler; the unnamed scalar of the sampler
    // signature is not used.
    return kelo::traceSoftShadowRectangle(shadow, samples, state, count, records, light, shadowColour);
}

bool areaLight(miColor* result, miState* state, const AreaLightParameters& paras) {
    kelo::LightFrame frame(state, "vorn_arealight(): Internal state error.");
    if (!frame.ready()) {
        return false;
    }
    AreaLightData** slot = userSlot(state);
    AreaLightData* data = slot != nullptr ? *slot : nullptr;
    if (data == nullptr) {
        mi_warning("%s", "vorn_arealight(): Cannot access shape data!");
        return false;
    }
    // state->dir runs from the light to the lit point. With normal (0,0,-1), a direction of
    // (0,0,1) gives -1 and no light, while (0,0,-1) gives 1 and goes on. This comes before any
    // light parameter is read.
    if (kelo::dot(state->dir, data->normal) < 0.0f) {
        return false;
    }
    frame.setTextureCoordinate(kelo::azimuthTextureCoordinate(kelo::lightSpacePoint(state, state->point)));
    frame.beginParameterEvaluation();
    const CommonLightParameters& common = paras.common;
    const miScalar intensity =
        kelo::decayedIntensity(readParameter(state, common.intensity), readParameter(state, paras.decayRate),
                               static_cast<miScalar>(state->dist));
    *result = kelo::scaledColour(readParameter(state, common.colour), intensity);
    kelo::LightShadowParameters shadow =
        kelo::lightShadowParameters(common, &common.useDepthMapShadows, nullptr, traceSquareShadow);
    shadow.alwaysSoft = true;
    frame.shadeShadows(*result, shadow, intensity);
    // Hands the instance's square on by pointer; the instance keeps ownership until its exit.
    kelo::describeLight(frame.lightData(), false, readParameter(state, common.emitDiffuse),
                        readParameter(state, common.emitSpecular), data);
    return frame.finish();
}

} // namespace

KELO_SHADER_VERSION(keloVornAreaLight)

// The shader asks for an init per instance; each instance keeps its square.
KELO_SHADER_INIT(keloVornAreaLight, miState* state, const AreaLightParameters* paras,
                 miBoolean* instanceInit) {
    // A call without parameters is the one for the shader as a whole: it only sets the flag that
    // requests instance inits and touches no slot.
    if (paras == nullptr) {
        if (instanceInit != nullptr) {
            *instanceInit = miTRUE;
        }
        return;
    }
    AreaLightData** slot = state != nullptr ? userSlot(state) : nullptr;
    if (slot == nullptr) {
        return;
    }
    const kelo::AllocationTag& tag = kelo::allocationTags::areaLightData;
    auto* data = static_cast<AreaLightData*>(mi_mem_int_allocate(tag.file, tag.line, sizeof(AreaLightData)));
    // After a failed allocation the slot receives null, and areaLight() then warns and gives no
    // light.
    if (data != nullptr) {
        fillAreaLightData(state, *data);
    }
    *slot = data;
}

KELO_SHADER_EXIT(keloVornAreaLight, miState* state, const AreaLightParameters* paras) {
    // Without parameters there is no instance square to free, so the slot is not even queried.
    AreaLightData** slot = paras != nullptr && state != nullptr ? userSlot(state) : nullptr;
    if (slot == nullptr || *slot == nullptr) {
        return;
    }
    const kelo::AllocationTag& tag = kelo::allocationTags::areaLightDataRelease;
    mi_mem_int_release(tag.file, tag.line, *slot);
    *slot = nullptr;
}

KELO_SHADER(keloVornAreaLight, miColor* result, miState* state, const AreaLightParameters* paras) {
    // The tests run left to right, so *paras is formed only after all three pointers are known to
    // be non-null.
    return result != nullptr && state != nullptr && paras != nullptr && areaLight(result, state, *paras)
               ? miTRUE
               : miFALSE;
}
