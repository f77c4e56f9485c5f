// The ocean: entry hooks that bend the normal by the waves (and answer shadow
// rays through the foam), a helper with the water colour darkened in the
// troughs and the foam's tint, a Blinn-type highlight without roll-off, a
// Fresnel reflection with an environment ramp, the water's own refraction and
// custom hooks that answer displacement calls and light and composite the foam.
#pragma once

#include "frameBuffers/keloBeautyPasses.h"
#include "kelo/keloConstants.h"
#include "kelo/keloRamp.h"
#include "kelo/keloShadingModels.h"
#include "kelo/keloVornState.h"
#include "services/keloReportedCount.h"
#include "shaders/keloOceanFoam.h"
#include "shaders/keloOceanRefraction.h"
#include "shaders/keloOceanWaves.h"
#include "surface/keloDefaultComponents.h"
#include "surface/keloSpecularShaderHelper.h"
#include "surface/keloSurfacePipeline.h"

#include <algorithm>
#include <cmath>
#include <utility>

template <typename P> class OceanEntryHooks : public ShaderHelper<P> {
  public:
    using ShaderHelper<P>::ShaderHelper;

    int hide() const { return 0; }

    // The transparency, less what the foam covers.
    void shadowRayResult(miColor* transparencySlot, int) const {
        *transparencySlot = kelo::readParameter(this->state, this->paras->transparency);
        oceanFoamComposite(foamAmount_, WHITE, WHITE, nullptr, 0, nullptr, transparencySlot);
    }

    // The connected normal input, bent by the waves and kept above the
    // geometric surface.
    void applyNormalCamera() const {
        using kelo::operator*;
        using kelo::operator+;
        miState* shaded = this->state;
        if (kelo::isParameterConnected(shaded, &this->paras->normalInput)) {
            shaded->normal = kelo::readParameter(shaded, this->paras->normalInput);
        }
        oceanEvaluate(&waveHeight_, &foamAmount_, &shaded->normal, shaded, this->paras);
        miVector& N = shaded->normal;
        const miScalar below = kelo::dot(N, shaded->normalGeom);
        if (below < 0.0f) {
            N = N + shaded->normalGeom * (pushAboveSurface - below);
            if (kelo::length(N) > 0.0f) {
                N = kelo::normalised(N);
            }
        }
        shaded->dot_nd = kelo::dot(N, shaded->dir);
    }

    miScalar waveHeight() const { return waveHeight_; }
    miScalar foamAmount() const { return foamAmount_; }

  private:
    static constexpr miScalar pushAboveSurface = 0.0015f;

    mutable miScalar waveHeight_ = 0.0f;
    mutable miScalar foamAmount_ = 0.0f;
};

template <typename P> class OceanShaderShaderHelper : public SpecularShaderHelper<P> {
  public:
    using EntryHooks = OceanEntryHooks<P>;

    OceanShaderShaderHelper(miState* callState, const P* callParameters, const EntryHooks& entry)
        : SpecularShaderHelper<P>(callState, callParameters), waveHeight_(entry.waveHeight()),
          foamAmount_(entry.foamAmount()),
          foamTint_(foamAmount_ > 0.0f ? kelo::readParameter(callState, callParameters->foamColor) : WHITE),
          waterColor_(troughDarkened(callState, callParameters, waveHeight_)),
          viewCosine_(-callState->dot_nd),
          rayWeightFactor_(kelo::readParameter(callState, callParameters->rayWeightFactor)) {}

    // Per channel the brightest of the water colour, the specular colour and
    // the foam's tint; then the larger of the glow and the ray-weight factor
    // above 1.
    void attenuateRayWeight(VornBaseState& base, miUint componentMask, const miColor& diffuseColor,
                            const miColor&, miScalar glowIntensity) const {
        const miColor& S = this->specularColor();
        miColor factor{std::max(diffuseColor.r, S.r), std::max(diffuseColor.g, S.g),
                       std::max(diffuseColor.b, S.b), 1.0f};
        if (foamAmount_ > 0.0f) {
            factor = {std::max(factor.r, foamTint_.r), std::max(factor.g, foamTint_.g),
                      std::max(factor.b, foamTint_.b), 1.0f};
        }
        this->attenuateRayWeightBy(base, componentMask, &factor, std::max(glowIntensity, rayWeightFactor_));
    }

    miScalar areaLightSpecularWeight(const miVector&, const miVector&, const AreaLightData&) const {
        return 1.0f;
    }

    // The translucence term, kept for the foam's light of the same sample.
    miScalar translucence(miScalar dotNL, const miVector& lightDirection, miScalar weight, miScalar focus,
                          miScalar depth, const AreaLightData* area) const {
        lightTranslucence_ =
            SpecularShaderHelper<P>::translucence(dotNL, lightDirection, weight, focus, depth, area);
        return lightTranslucence_;
    }
    // The current light sample's translucence, once; 0 when none was computed.
    miScalar takeLightTranslucence() const { return std::exchange(lightTranslucence_, 0.0f); }

    miScalar waveHeight() const { return waveHeight_; }
    miScalar foamAmount() const { return foamAmount_; }
    const miColor& foamTint() const { return foamTint_; }
    const miColor& waterColor() const { return waterColor_; }
    miScalar viewCosine() const { return viewCosine_; }

  private:
    // The colour's rgb times f^2 d + (1 - d), f rising from 0 at the trough
    // height -hi to 1 at 1.5 hi, for trough darkening d.
    static miColor troughDarkened(miState* state, const P* paras, miScalar waveHeight) {
        using kelo::readParameter;
        miColor c = readParameter(state, paras->color);
        const miScalar d = readParameter(state, paras->troughDarkening);
        if (!(d > 0.0f)) {
            return c;
        }
        miScalar lo = readParameter(state, paras->minWavelength);
        miScalar hi = readParameter(state, paras->maxWavelength);
        if (lo > hi) {
            std::swap(lo, hi);
        }
        Ramp ramp;
        ramp_constructor(&ramp, state, &paras->heightRamp, 0);
        lo *= ramp_get_interp_float(&ramp, 0.1f);
        hi *= ramp_get_interp_float(&ramp, 0.9f);
        ramp_destructor(&ramp);
        hi = std::max(lo, hi) / std::max(readParameter(state, paras->scale), 0.0001f);
        if (!(hi > 0.00001f)) {
            return c;
        }
        const miScalar f = std::clamp((hi + waveHeight) / (2.5f * hi), 0.0f, 1.0f);
        const miScalar k = f * f * d + (1.0f - d);
        return {c.r * k, c.g * k, c.b * k, c.a};
    }

    miScalar waveHeight_;
    miScalar foamAmount_;
    miColor foamTint_;
    miColor waterColor_;
    miScalar viewCosine_;
    miScalar rayWeightFactor_;
    mutable miScalar lightTranslucence_ = 0.0f;
};

template <typename P, typename Helper> class OceanShaderDiffuseMaterialColorComponent {
  public:
    miColor* compute(miColor* out, miState*, const P*, const Helper& helper) const {
        *out = helper.waterColor();
        return out;
    }
};

// The Blinn distribution and geometric term without roll-off, times the
// strength; on eye rays times eyeSpecularFactor as well.
template <typename P, typename Helper> class OceanShaderSpecularComponent {
  public:
    OceanShaderSpecularComponent(miState* state, const P* paras)
        : color_(kelo::readParameter(state, paras->specularColor)),
          eyeFactor_(kelo::readParameter(state, paras->eyeSpecularFactor)),
          eccentricity_(kelo::readParameter(state, paras->eccentricity)),
          strength_(kelo::readParameter(state, paras->specularStrength)) {}

    miColor* compute(miColor* out, miState* state, const P*, const Helper& helper, const miVector* L,
                     const miVector*, miScalar dotNL, const miVector* N) const {
        if (!(dotNL > 0.0f)) {
            *out = kelo::noComponent;
            return out;
        }
        const miScalar noRollOff = 1.0f;
        const miScalar everyRay = 1.0f;
        miScalar s = compute_blinn_specular(dotNL, helper.viewCosine(), L, eccentricity_, noRollOff, everyRay,
                                            N, state) *
                     strength_;
        if (state->type == miRAY_EYE) {
            s *= eyeFactor_;
        }
        return kelo::highlightComponent(out, s, color_);
    }

  private:
    miColor color_;
    miScalar eyeFactor_;
    miScalar eccentricity_;
    miScalar strength_;
};

// The reflectivity, lowered by the Fresnel factor of the refractive index at
// the view's cosine; unchanged for an index of 1 and past the critical angle.
inline miScalar oceanFresnelReflectivity(miScalar r, miScalar n, miScalar viewCosine) {
    if (n == 1.0f) {
        return r;
    }
    const miScalar c = std::clamp(viewCosine, 0.0f, 1.0f);
    const miScalar sine = std::sqrt(1.0f - c * c);
    const miScalar n2 = n * n;
    const miScalar x = n2 - sine * sine;
    if (!(x >= 0.0f)) {
        return r;
    }
    const miScalar t = std::sqrt(x);
    // Both denominators vanish only at a grazing view into an index of -1.
    if (!(c + t > 0.0f) || !(c * n2 + t > 0.0f)) {
        return r;
    }
    const miScalar rs = (c - t) / (c + t);
    const miScalar rp = (c * n2 - t) / (c * n2 + t);
    return r * (rs * rs + rp * rp) * 0.5f;
}

// The traced reflection plus the environment ramp by the mirror direction's
// height, weighted by the Fresnel reflectivity; the ramp's share goes straight
// into the beauty passes, which the traced rays reach themselves.
template <typename P, typename Helper> class OceanShaderReflectionComponent {
  public:
    miColor* compute(miColor* out, miState* state, const P* paras, const Helper& helper, const miVector* R,
                     int, const miScalar* glowIntensity, miUint count, FrameBufferRecord* records,
                     const PassTypeTable* table, const miScalar* writeFactor) const {
        *out = kelo::noComponent;
        const miScalar reflectivity = kelo::readParameter(state, paras->reflectivity);
        if (helper.isBlack(helper.specularColor()) || !(reflectivity > 0.0f)) {
            return out;
        }
        const miScalar r = oceanFresnelReflectivity(
            reflectivity, kelo::readParameter(state, paras->refractiveIndex), helper.viewCosine());
        compute_reflection(out, r, &WHITE, *glowIntensity, &paras->reflectedColor, &paras->reflectionLimit,
                           &paras->reflectionBlur, &paras->reflectionBlurLimit, &paras->reflectionRays, 0,
                           &state->normal, state->dot_nd, state, static_cast<int>(count), records, table,
                           writeFactor);
        Ramp ramp;
        ramp_constructor(&ramp, state, &paras->environmentRamp, 1);
        miColor E{0.0f, 0.0f, 0.0f, 1.0f};
        ramp_get_interp_color(&ramp, (R->y + 1.0f) * 0.5f, &E);
        ramp_destructor(&ramp);
        *out = {(E.r + out->r) * r, (E.g + out->g) * r, (E.b + out->b) * r, out->a};
        if (count > 0 && records != nullptr && table != nullptr) {
            kelo::addToBeautyPasses(state, records, table, {E.r * r, E.g * r, E.b * r, E.a * r});
        }
        return out;
    }
};

// The water's refraction; the share of the transparency its rays let through
// becomes the transparency the surface is composed with.
template <typename P, typename Helper> class OceanShaderRefractionComponent {
  public:
    static constexpr bool setsTransparency = true;

    miColor* compute(miColor* out, miState* state, const P* paras, const Helper&, miColor* resultTransparency,
                     miColor* transparency, int, int traceRequest, miUint count, FrameBufferRecord* records,
                     const PassTypeTable* table, const miScalar* writeFactor) const {
        using kelo::readParameter;
        OceanRefractionSettings s{};
        s.transparency = readParameter(state, paras->transparency);
        s.request = traceRequest;
        s.limit = readParameter(state, paras->refractionLimit);
        s.index = readParameter(state, paras->refractiveIndex);
        s.blur = readParameter(state, paras->refractionBlur);
        s.blurLimit = readParameter(state, paras->refractionBlurLimit);
        s.rays = kelo::reportedBoundedCount(state, kelo::refractionRaysLimit,
                                            readParameter(state, paras->refractionRays));
        s.scale = readParameter(state, paras->scale);
        oceanRefraction(out, transparency, resultTransparency, s, state, count, records, table,
                        writeFactor != nullptr ? *writeFactor : 1.0f);
        return out;
    }
};

// Displacement calls end at once with the height and the foam; the foam is
// lit by every light sample and composited over the result.
template <typename P, typename R, typename Helper> class OceanShaderCustomComponent {
  public:
    OceanShaderCustomComponent(miState* state, const P* paras)
        : translucence_(kelo::readParameter(state, paras->translucence)),
          diffuse_(kelo::readParameter(state, paras->diffuse)) {}

    int earlyExit(miState* state, const P* paras, R* result, int* ret) const {
        if (ret != nullptr) {
            *ret = 1;
        }
        if (state->type != miRAY_MRFM_DISPLACE && state->type != miRAY_DISPLACE) {
            return 0;
        }
        *result = R{};
        oceanEvaluate(&result->waveHeight, &result->foamAmount, nullptr, state, paras);
        return 1;
    }

    void accumulateLight(miState*, const P*, const Helper& helper, const miColor&, const miVector&,
                         miScalar dotNL) {
        const miScalar t = helper.takeLightTranslucence();
        if (!(helper.foamAmount() > 0.0f)) {
            return;
        }
        const miScalar v = dotNL * diffuse_ + (translucence_ != 0.0f ? t : 0.0f);
        if (v > 0.0f) {
            const miColor& tint = helper.foamTint();
            sampleFoamLight_ = {sampleFoamLight_.r + v * tint.r, sampleFoamLight_.g + v * tint.g,
                                sampleFoamLight_.b + v * tint.b, sampleFoamLight_.a + v * tint.a};
        }
    }

    void averageLightSamples(miState*, const P*, const Helper&, miInteger n) {
        const miScalar share = n > 1 ? 1.0f / static_cast<miScalar>(n) : 1.0f;
        foamLight_ = {foamLight_.r + sampleFoamLight_.r * share, foamLight_.g + sampleFoamLight_.g * share,
                      foamLight_.b + sampleFoamLight_.b * share, foamLight_.a + sampleFoamLight_.a * share};
        sampleFoamLight_ = BLACK;
    }

    void finishResult(miState* state, const P* paras, const Helper& helper, R* result) {
        SurfaceShaderReturnType& surface = result->surface;
        oceanFoamComposite(helper.foamAmount(), helper.waterColor(), foamLight_, &surface.color,
                           kelo::readParameter(state, paras->matteOpacityMode), &surface.matteOpacity,
                           &surface.transparency);
        result->waveHeight = helper.waveHeight();
        result->foamAmount = helper.foamAmount();
    }

    // The beauty passes are composited as the result's colour was: what this
    // surface wrote before, and the shadow it took, is kept by the foam's kept
    // share, and the last writes add the foam.
    void finalColor(miState* state, const P*, const Helper& helper, miColor* colour) {
        const miScalar foam = helper.foamAmount();
        if (!(foam > 0.0f)) {
            return;
        }
        const kelo::SurfaceFrameBuffers buffers = kelo::surfaceFrameBuffers(state);
        if (buffers.count > 0) {
            kelo::scaleBeautyAndShadowPasses(state, buffers.records, buffers.table,
                                             kelo::oceanFoamCover(foam).kept);
        }
        oceanFoamComposite(foam, helper.waterColor(), foamLight_, colour, 0, nullptr, nullptr);
    }

  private:
    miScalar translucence_;
    miScalar diffuse_;
    miColor sampleFoamLight_{};
    miColor foamLight_{};
};
