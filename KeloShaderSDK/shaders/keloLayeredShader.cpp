// keloVornLayeredShader: layers composited front to back into a surface
// result, as a ColorOperationShader whose inputs are the layers. Each layer
// covers what lies below it by its opacity; the remaining transmission runs
// down the stack, and the ray weight of the base state is lowered by every
// layer so that the shaders of lower layers see how little of them shows. Once
// that weight falls below the importance cut-off the current layer is the last.
#include "shaders/keloLayeredShader.h"
#include "foundation/keloBaseStateAccess.h"
#include "shading/keloCompositing.h"

#include <algorithm>
#include <optional>

using kelo::operator*;
using kelo::operator+;
using kelo::operator-;

namespace {

constexpr miColor opaque{1.0f, 1.0f, 1.0f, 1.0f};

class LayeredShaderComputation : public ColorOperationComputation {
  public:
    LayeredShaderComputation(miState* state, const LayeredShaderParameters* paras,
                             SurfaceShaderReturnType* result, miUint count, FrameBufferRecord* records,
                             PassTypeTable*)
        : base(kelo::fetchVornBaseState(state)), recordCount(count), record0(records),
          layerCount(paras->layers.count) {
        if (base == nullptr) {
            ended = true;
            return;
        }
        weightByOpacity = kelo::readParameter(state, paras->weightByLayerOpacity) != 0;
        matteMode = kelo::readParameter(state, paras->matteOpacityMode);
        matteOpacity = kelo::readParameter(state, paras->matteOpacity);
        savedRayWeight = base->rayWeight;
        shadowRay = state->type == miRAY_SHADOW;
        if (shadowRay && matteMode == 0) {
            result->transparency = miColor{};
            ended = true;
            endAnswer = true;
        }
    }
    ~LayeredShaderComputation() { restoreRayWeight(); }
    LayeredShaderComputation(const LayeredShaderComputation&) = delete;
    LayeredShaderComputation& operator=(const LayeredShaderComputation&) = delete;

    std::optional<bool> earlyAnswer() const { return ended ? std::optional<bool>(endAnswer) : std::nullopt; }

    // The layer loop ends on a false evaluate or compute.
    static constexpr bool inputLoopNeedsCompute = true;

    // A negative count is no layers; layers past the block end the loop.
    int inputCount() const { return ended ? 0 : std::max(layerCount, 0); }

    bool evaluate(miState* state, const LayeredShaderParameters* paras, int i, ColorOperationRecord& record) {
        const LayeredShaderLayer* layer = kelo::parameterArrayElement(state, paras->layers, i);
        if (layer == nullptr) {
            return false;
        }
        if (!shadowRay) {
            record.inputColor = kelo::readParameter(state, layer->color);
        }
        const PassWriteSuspension suspended(recordCount, record0);
        const miColor t = kelo::readParameter(state, layer->transparency);
        record.inputOpacity = {1.0f - t.r, 1.0f - t.g, 1.0f - t.b, 1.0f};
        if (!shadowRay) {
            addGlow(kelo::readParameter(state, layer->glowColor), record.inputOpacity);
        }
        coverRemaining(t);
        if (base->importanceLow > std::max({base->rayWeight.r, base->rayWeight.g, base->rayWeight.b})) {
            remaining = miColor{};
            record.inputOpacity = opaque;
            return false;
        }
        return true;
    }

    bool compute(ColorOperationRecord& record, int) const {
        const miColor uncovered = opaque - record.outputOpacity;
        const miColor added = weightByOpacity ? record.inputOpacity * record.inputColor : record.inputColor;
        record.outputColor = record.outputColor + uncovered * added;
        record.outputOpacity = record.outputOpacity + uncovered * record.inputOpacity;
        return true;
    }

    void getResult(SurfaceShaderReturnType* result, const ColorOperationRecord& record) {
        restoreRayWeight();
        result->color = record.outputColor;
        result->transparency = remaining;
        result->glow = glow;
        const miColor matte = matteMode == 1 ? opaque * matteOpacity : (opaque - remaining) * matteOpacity;
        result->matteOpacity.r = matte.r;
        result->matteOpacity.g = matte.g;
        result->matteOpacity.b = matte.b;
    }

  private:
    // The glow below the layers above, weighted by this layer's opacity when asked
    // (alpha by 1).
    void addGlow(const miColor& layerGlow, const miColor& opacity) {
        const miColor weight = weightByOpacity ? remaining * opacity : remaining;
        glow = glow + weight * layerGlow;
    }

    // What passes this layer goes on down the stack, in the transmission and in
    // the ray weight (alpha of both unchanged).
    void coverRemaining(const miColor& t) {
        remaining = {remaining.r * t.r, remaining.g * t.g, remaining.b * t.b, remaining.a};
        if (remaining.r < 0.000001f && remaining.g < 0.000001f && remaining.b < 0.000001f) {
            remaining = miColor{};
        }
        base->rayWeight.r *= t.r;
        base->rayWeight.g *= t.g;
        base->rayWeight.b *= t.b;
    }

    void restoreRayWeight() {
        if (base != nullptr) {
            base->rayWeight = savedRayWeight;
        }
    }

    VornBaseState* base;
    miUint recordCount;
    FrameBufferRecord* record0;
    int layerCount;
    bool ended = false;     // setup already answered the call
    bool endAnswer = false; // its answer
    bool shadowRay = false;
    bool weightByOpacity = false;
    miInteger matteMode = 0;
    miScalar matteOpacity = 0.0f;
    miColor savedRayWeight{};
    miColor remaining = opaque;
    miColor glow{};
};

using LayeredShader = ColorOperationShader<LayeredShaderParameters, SurfaceShaderReturnType,
                                           LayeredShaderComputation, kelo::shaderVersion>;

} // namespace

KELO_SHADER_EXPORTS(keloVornLayeredShader, LayeredShader, SurfaceShaderReturnType)
