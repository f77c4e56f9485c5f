// keloVornAssetBinder: a bound material called through the renderer with the
// call that fits the current call type, its colour turned into a surface
// result. The bound material writes its own passes inside that call.
#include "shaders/keloAssetBinder.h"

#include "frameBuffers/keloFrameBufferState.h"

#include "foundation/keloSavedValue.h"
#include "shading/keloCompositing.h"

namespace {

constexpr miScalar noMatte = -1e6f;

// The renderer's material call for a call type (photon calls where the renderer has them).
miBoolean callBoundMaterial(miColor* colour, miState* state, miInteger callType) {
    switch (callType) {
    case miCT_SHADOW:
        return mi_call_shadow_material(colour, state);
    case miCT_ENVIRONMENT:
        return mi_call_environment_material(colour, state);
    case miCT_VOLUME:
        return mi_call_volume_material(colour, state);
    case miCT_PHOTON:
        return mi_call_photon_material(colour, state);
    case miCT_PHOTONVOL:
        return mi_call_photonvol_material(colour, state);
    default:
        return mi_call_material(colour, state);
    }
}

class AssetBinderClass
    : public Material<AssetBinderParameters, ShaderHelper<AssetBinderParameters>, kelo::shaderVersion> {
  public:
    using Material::Material;

    bool operator()(SurfaceShaderReturnType* result, miState* callState,
                    const AssetBinderParameters* callParameters) const {
        const miColor c = boundColour(callState, callParameters->material);
        result->color = {c.r, c.g, c.b, 1.0f};
        const miScalar glowIntensity = kelo::readParameter(callState, callParameters->glowIntensity);
        result->glow = {glowIntensity * c.r, glowIntensity * c.g, glowIntensity * c.b, glowIntensity};
        const miScalar clear = 1.0f - c.a;
        result->transparency = {clear, clear, clear, clear};
        writeMatte(*result, callState, callParameters, clear);
        PassTypeTable* table = nullptr;
        FrameBufferRecord* records = nullptr;
        if (getFrameBufferInfo(callState, &table, &records) != 0 && writeOperation != 0) {
            writeColorToFrameBuffers(callState, records, table, result->color, PASS_BEAUTY);
            writeColorToFrameBuffers(callState, records, table, result->color, PASS_BEAUTY_NO_SHADOW);
        }
        return true;
    }

  private:
    // The bound material's colour, black when nothing shader-like is bound; the
    // state's material is the bound one for the call only.
    static miColor boundColour(miState* state, miTag material) {
        miColor colour{};
        if (material == 0 || mi_db_type(material) != miDB_FUNCTION) {
            return colour;
        }
        miInteger callType = miCT_MATERIAL;
        mi_query(miQ_FUNC_CALLTYPE, state, 0, &callType);
        const kelo::SavedValue<miTag> savedMaterial(state->material);
        state->material = material;
        callBoundMaterial(&colour, state, callType);
        return colour;
    }

    static void writeMatte(SurfaceShaderReturnType& result, miState* state,
                           const AssetBinderParameters* paras, miScalar clear) {
        const miInteger mode = kelo::readParameter(state, paras->matteOpacityMode);
        const miScalar opacity = kelo::readParameter(state, paras->matteOpacity);
        switch (mode) {
        case 0:
            result.matteOpacity = {noMatte, noMatte, noMatte, noMatte};
            break;
        case 1:
            result.matteOpacity = {opacity, opacity, opacity, opacity};
            break;
        case 2:
            result.matteOpacity = {clear * opacity, clear * opacity, clear * opacity, clear * opacity};
            break;
        default:
            break;
        }
    }
};

} // namespace

KELO_SHADER_EXPORTS(keloVornAssetBinder, AssetBinderClass, SurfaceShaderReturnType)
