// keloVornShadingMap: two components of a colour (hue, saturation, value, red,
// green, blue or their mean) become the first texture coordinates, and a
// second colour, usually a texture, is looked up there: the surface colour is
// that lookup. Pass writes stay suspended except for the one evaluation that
// passMode names; the texture coordinates are put back after the lookup.
#include "shaders/keloShadingMap.h"

#include "frameBuffers/keloFrameBufferState.h"

#include "foundation/keloBaseStateAccess.h"
#include "frameBuffers/keloPassWriteSuspension.h"
#include "kelo/keloColorConversion.h"
#include "shading/keloCompositing.h"

#include <optional>

namespace {

constexpr miScalar noMatte = -1e6f;

enum PassMode : miInteger { COLOR_WRITES_PASSES = 0, LOOKUP_WRITES_PASSES = 1, SHADER_WRITES_BEAUTY = 3 };

// A pass-write suspension that steps can lift and open again.
class LiftableSuspension {
  public:
    LiftableSuspension(miUint count, FrameBufferRecord* records) : recordCount(count), record0(records) {
        open();
    }
    void open() { guard.emplace(recordCount, record0); }
    void lift() { guard.reset(); }

  private:
    miUint recordCount;
    FrameBufferRecord* record0;
    std::optional<PassWriteSuspension> guard;
};

// The first texture coordinate vector of the state, when it has one.
miVector* firstTextureVector(miState* state) {
    return state->texList != nullptr && state->textureCount > 0 ? &state->texList[0] : nullptr;
}

miScalar coordinate(miInteger source, const miColor& rgb, const miColor& hsv) {
    switch (source) {
    case 0:
        return hsv.r;
    case 1:
        return hsv.g;
    case 2:
        return hsv.b;
    case 3:
        return rgb.r;
    case 4:
        return rgb.g;
    case 5:
        return rgb.b;
    default:
        return (rgb.r + rgb.g + rgb.b) / 3.0f;
    }
}

class ShadingMapClass
    : public Material<ShadingMapParameters, ShaderHelper<ShadingMapParameters>, kelo::shaderVersion> {
  public:
    using Material::Material;

    bool operator()(SurfaceShaderReturnType* result, miState* callState,
                    const ShadingMapParameters* callParameters) const {
        const VornBaseState* base = kelo::fetchVornBaseState(callState);
        PassTypeTable* table = nullptr;
        FrameBufferRecord* records = nullptr;
        const miUint count = getFrameBufferInfo(callState, &table, &records);
        const miInteger passMode = kelo::readParameter(callState, callParameters->passMode);
        const std::optional<miColor> lookup =
            shade(*result, callState, callParameters, base, passMode, count, records);
        if (lookup && count != 0 && writeOperation != 0 && passMode == SHADER_WRITES_BEAUTY) {
            const miColor beauty{lookup->r, lookup->g, lookup->b, 1.0f};
            writeColorToFrameBuffers(callState, records, table, beauty, PASS_BEAUTY);
            writeColorToFrameBuffers(callState, records, table, beauty, PASS_BEAUTY_NO_SHADOW);
        }
        return true;
    }

  private:
    // Fills the result under the suspension; the colour slot, or nothing where
    // the sample ends before the lookup.
    static std::optional<miColor> shade(SurfaceShaderReturnType& result, miState* state,
                                        const ShadingMapParameters* paras, const VornBaseState* base,
                                        miInteger passMode, miUint count, FrameBufferRecord* records) {
        LiftableSuspension suspension(count, records);
        const miInteger matteMode = kelo::readParameter(state, paras->matteOpacityMode);
        miVector* texture = firstTextureVector(state);
        const miVector savedTexture = texture != nullptr ? *texture : miVector{};
        result = SurfaceShaderReturnType{};
        if (matteMode != 0) {
            result.transparency = kelo::readParameter(state, paras->transparency);
        }
        if (state->type == miRAY_SHADOW) {
            return std::nullopt;
        }
        if (matteMode == 0) {
            result.matteOpacity.r = result.matteOpacity.g = result.matteOpacity.b = noMatte;
            return std::nullopt;
        }
        const miInteger sourceU = kelo::readParameter(state, paras->mapFunctionU);
        const miInteger sourceV = kelo::readParameter(state, paras->mapFunctionV);
        const miColor colour = evaluateColour(state, paras, passMode, suspension);
        miColor hsv{};
        if (sourceU < 3 || sourceV < 3) {
            rgb_to_hsv(&colour, &hsv);
        }
        if (texture != nullptr) {
            *texture = miVector{coordinate(sourceU, colour, hsv), coordinate(sourceV, colour, hsv), 0.0f};
        }
        const bool flushesAroundLookup = base == nullptr || base->keepShaderCache == 0;
        if (flushesAroundLookup || (passMode == LOOKUP_WRITES_PASSES && count != 0)) {
            mi_flush_cache(state);
        }
        result.color = lookUp(state, paras, passMode, suspension);
        if (texture != nullptr) {
            *texture = savedTexture;
        }
        if (flushesAroundLookup) {
            mi_flush_cache(state);
        }
        result.glow = kelo::readParameter(state, paras->glowColor);
        const miScalar matte = kelo::readParameter(state, paras->matteOpacity);
        result.matteOpacity.r = matteMode == 1 ? matte : (1.0f - result.transparency.r) * matte;
        result.matteOpacity.g = matteMode == 1 ? matte : (1.0f - result.transparency.g) * matte;
        result.matteOpacity.b = matteMode == 1 ? matte : (1.0f - result.transparency.b) * matte;
        return result.color;
    }

    // The colour whose components give the coordinates; it writes passes in pass mode 0.
    static miColor evaluateColour(miState* state, const ShadingMapParameters* paras, miInteger passMode,
                                  LiftableSuspension& suspension) {
        if (passMode != COLOR_WRITES_PASSES) {
            return kelo::readParameter(state, paras->color);
        }
        suspension.lift();
        mi_flush_cache(state);
        const miColor colour = kelo::readParameter(state, paras->color);
        suspension.open();
        return colour;
    }

    // The lookup at the derived coordinates; it writes passes in pass mode 1.
    static miColor lookUp(miState* state, const ShadingMapParameters* paras, miInteger passMode,
                          LiftableSuspension& suspension) {
        if (passMode == LOOKUP_WRITES_PASSES) {
            suspension.lift();
        }
        const miColor colour = kelo::readParameter(state, paras->shadingMapColor);
        if (passMode == LOOKUP_WRITES_PASSES) {
            suspension.open();
        }
        return colour;
    }
};

} // namespace

KELO_SHADER_EXPORTS(keloVornShadingMap, ShadingMapClass, SurfaceShaderReturnType)
