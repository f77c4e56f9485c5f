// keloVornImagePlane: a rectangle showing a texture or a constant colour,
// through an optional colour transform, with gain, offset and alpha control.
// Rays it is hidden from pass through it; where its alpha is below one it is
// see-through, keeping the base state's matte and transparency right; its
// colour goes into the beauty passes.
#include "shaders/keloImagePlane.h"
#include "services/keloMessages.h"

#include "colour/KeloColorTransformCache.h"
#include "foundation/keloBaseStateAccess.h"
#include "foundation/keloRenderModes.h"
#include "frameBuffers/keloFrameBufferState.h"
#include "kelo/keloVornState.h"
#include "shaders/keloImagePlaneBehind.h"

#include <optional>

namespace {

constexpr miScalar opaqueAlpha = 1.0f - 0.00001f;

// Lowers a trace level by one for the call of a scope and puts it back after,
// so that the ray traced in it runs at the state's own depth. An eye ray's
// level is -1 for the call; the state indexes no level meanwhile.
class LoweredLevel {
  public:
    explicit LoweredLevel(miInteger& level) : level_(level), saved_(level) { --level_; }
    ~LoweredLevel() { level_ = saved_; }
    LoweredLevel(const LoweredLevel&) = delete;
    LoweredLevel& operator=(const LoweredLevel&) = delete;

  private:
    miInteger& level_;
    miInteger saved_;
};

// What lies behind the plane, traced on at the plane's own depth; `share` of
// it goes into the plane's passes. Black when nothing could be traced.
miColor traceBehind(miState* state, miScalar share) {
    miColor behind{0.0f, 0.0f, 0.0f, 0.0f};
    const kelo::ImagePlaneLevels levels(state);
    if (!levels.setAside()) {
        return behind;
    }
    {
        const LoweredLevel lowered(state->refractionLevel);
        state->refractionVolume = state->volume;
        mi_trace_transparent(&behind, state);
    }
    levels.takeShareOfBehind(share, behind);
    return behind;
}

void applyDisplayMode(miColor& c, miInteger displayMode) {
    if (displayMode == 2) {
        c.a = 1.0f;
    } else if (displayMode == 4) {
        const miScalar y = kelo::luminance(c);
        c = {y, y, y, c.a};
    } else if (displayMode == 5) {
        c = {c.a, c.a, c.a, c.a};
    }
}

class ImagePlaneClass
    : public Material<ImagePlaneParameters, ShaderHelper<ImagePlaneParameters>, kelo::shaderVersion> {
  public:
    ImagePlaneClass(miState* initState, const ImagePlaneParameters* initParameters)
        : Material(initState, initParameters) {
        if (initParameters != nullptr) {
            // Without its transform the plane renders its colours as they are.
            (void)KeloColorTransformCache::initTransform(initState, &initParameters->colorTransformName,
                                                         transform_);
        }
    }

    ~ImagePlaneClass() override {
        if (transform_ != nullptr) {
            KeloColorTransformCache::releaseTransform(transform_);
            transform_ = nullptr;
        }
    }

    bool operator()(miColor* result, miState* callState, const ImagePlaneParameters* callParameters) const {
        VornBaseState* base = kelo::fetchVornBaseState(callState);
        if (const std::optional<bool> traced = passThrough(result, callState, callParameters)) {
            return *traced;
        }
        if (callState->environment == 0 && callState->camera != nullptr) {
            callState->environment = callState->camera->environment;
        }
        const miInteger displayMode = kelo::readParameter(callState, callParameters->displayMode);
        if (displayMode == 0) {
            showBehind(result, callState);
            return true;
        }
        if (base == nullptr) {
            kelo::reportWarning("vorn_imageplane(): Internal state error.");
            return false;
        }
        const bool bitWasSet = (base->flags & VORN_BIT_IMAGEPLANE) != 0;
        base->flags |= VORN_BIT_IMAGEPLANE;
        miColor own{};
        if (kelo::readParameter(callState, callParameters->useColor) != 0) {
            showColor(result, callState, callParameters, *base);
            own = *result;
        } else {
            own = showTexture(result, callState, callParameters, displayMode, *base);
        }
        base->glowSum = miColor{0.0f, 0.0f, 0.0f, 0.0f};
        writeBeauty(own, callState);
        if (!bitWasSet) {
            base->flags &= ~VORN_BIT_IMAGEPLANE;
        }
        return true;
    }

  private:
    // Reflection and refraction rays the plane is hidden from continue as if
    // it were not there: the continued ray's success, or nothing for other rays.
    static std::optional<bool> passThrough(miColor* result, miState* s, const ImagePlaneParameters* p) {
        if (s->type == miRAY_REFLECT && kelo::readParameter(s, p->visibleInReflections) == 0) {
            const LoweredLevel lowered(s->reflectionLevel);
            inheritEnvironment(s);
            miVector direction = s->dir;
            return mi_trace_reflection(result, s, &direction) != miFALSE;
        }
        if (s->type == miRAY_REFRACT && kelo::readParameter(s, p->visibleInRefractions) == 0) {
            const LoweredLevel lowered(s->refractionLevel);
            inheritEnvironment(s);
            s->refractionVolume = s->volume;
            miVector direction = s->dir;
            return mi_trace_refraction(result, s, &direction) != miFALSE;
        }
        return std::nullopt;
    }

    static void inheritEnvironment(miState* s) {
        if (s->parent != nullptr) {
            s->environment = s->parent->environment;
        }
    }

    // A hidden plane: black and clear to the rasterizer, else what lies behind,
    // in the image and in the passes.
    static void showBehind(miColor* result, miState* s) {
        if (kelo::inRasterizerMode(s)) {
            *result = miColor{0.0f, 0.0f, 0.0f, 0.0f};
            const miColor clear{0.0f, 0.0f, 0.0f, 0.0f};
            mi_opacity_set(s, &clear);
            return;
        }
        *result = traceBehind(s, 1.0f);
    }

    void showColor(miColor* result, miState* s, const ImagePlaneParameters* p, VornBaseState& base) const {
        const miColor color = kelo::readParameter(s, p->color);
        *result = miColor{color.r, color.g, color.b, 1.0f};
        KeloColorTransformCache::renderTransform(s, *result, transform_);
        base.matte = miColor{1.0f, 1.0f, 1.0f, 1.0f};
        base.transparency = miColor{0.0f, 0.0f, 0.0f, 0.0f};
    }

    // Returns the plane's own share of the result, which its passes take.
    miColor showTexture(miColor* result, miState* s, const ImagePlaneParameters* p, miInteger displayMode,
                        VornBaseState& base) const {
        if (!lookUpTexture(result, s, p)) {
            return *result;
        }
        miColor c = *result;
        applyDisplayMode(c, displayMode);
        const miColor gain = kelo::readParameter(s, p->colorGain);
        const miColor offset = kelo::readParameter(s, p->colorOffset);
        c = {gain.r * c.r + offset.r, gain.g * c.g + offset.g, gain.b * c.b + offset.b,
             c.a * kelo::readParameter(s, p->alphaGain)};
        miColor own{};
        if (c.a > opaqueAlpha) {
            showOpaque(c, s, base);
            own = c;
        } else {
            own = showSeeThrough(c, s, base);
        }
        *result = c;
        return own;
    }

    // The first texture vector of the state, when it has one.
    static bool lookUpTexture(miColor* result, miState* s, const ImagePlaneParameters* p) {
        if (s->texList == nullptr || s->textureCount < 1) {
            return false;
        }
        miVector coordinate = s->texList[0];
        return mi_lookup_color_texture(result, s, kelo::readParameter(s, p->texture), &coordinate) != miFALSE;
    }

    void showOpaque(miColor& c, miState* s, VornBaseState& base) const {
        if (kelo::inRasterizerMode(s)) {
            const miColor white{1.0f, 1.0f, 1.0f, 1.0f};
            mi_opacity_set(s, &white);
        } else {
            base.matte = miColor{1.0f, 1.0f, 1.0f, 1.0f};
            base.transparency = miColor{0.0f, 0.0f, 0.0f, 0.0f};
        }
        c.a = 1.0f;
        KeloColorTransformCache::renderTransform(s, c, transform_);
    }

    // The premultiplied plane over what lies behind it. Returns the plane's own
    // share; what lies behind reaches the passes through its own.
    miColor showSeeThrough(miColor& c, miState* s, VornBaseState& base) const {
        c = {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
        KeloColorTransformCache::renderTransform(s, c, transform_);
        const miColor own = c;
        if (kelo::inRasterizerMode(s)) {
            const miColor opacity{c.a, c.a, c.a, c.a};
            mi_opacity_set(s, &opacity);
            return own;
        }
        const miScalar t = 1.0f - c.a;
        const miColor behind = traceBehind(s, t);
        c = {c.r + t * behind.r, c.g + t * behind.g, c.b + t * behind.b, t * behind.a + c.a};
        miColor& m = base.matte;
        m = {m.r + (1.0f - m.r) * c.a, m.g + (1.0f - m.g) * c.a, m.b + (1.0f - m.b) * c.a, m.a};
        miColor& transparency = base.transparency;
        transparency = {transparency.r * t, transparency.g * t, transparency.b * t, transparency.a};
        return own;
    }

    // The plane's own colour into the beauty passes.
    void writeBeauty(const miColor& result, miState* s) const {
        PassTypeTable* table = nullptr;
        FrameBufferRecord* records = nullptr;
        if (getFrameBufferInfo(s, &table, &records) == 0 || writeOperation == 0) {
            return;
        }
        const miColor beauty{result.r, result.g, result.b, 1.0f};
        writeColorToFrameBuffers(s, records, table, beauty, PASS_BEAUTY);
        writeColorToFrameBuffers(s, records, table, beauty, PASS_BEAUTY_NO_SHADOW);
    }

    tintaris::TransformPtr* transform_ = nullptr;
};

} // namespace

KELO_SHADER_EXPORTS(keloVornImagePlane, ImagePlaneClass, miColor)
