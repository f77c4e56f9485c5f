// The per-sample road of a Surface material, written once for all of them:
//   1. the custom policy may end the sample; without the base state nothing is shaded;
//   2. the normal input, and the answer to shadow rays (the transparency);
//   3. the component mask of the compositing mode and the early passes;
//   4. every light of the instance through the light-loop protocol, a second
//      time with the normals negated when the state has a primitive, so that
//      lights behind the surface reach the translucence term;
//   5. refraction, reflection, scatter, indirect light and incandescence as the
//      mask allows, the result composed by bc_composite, and the late passes.
//      A refraction that sets the transparency runs before the lights instead.
// S is the Surface instance; it names its policies (S::SpecularPolicy, ...).
// A policy or helper constructible from (miState*, const P*) is built from
// them, any other without arguments; the specular policy and the helper are
// built in that order, after the mask.
#pragma once

#include "foundation/keloBaseStateAccess.h"
#include "foundation/keloSavedValue.h"
#include "foundation/keloVectorMath.h"
#include "frameBuffers/keloFrameBufferState.h"
#include "frameBuffers/keloPassRecords.h"
#include "kelo/keloAreaLightTerms.h"
#include "kelo/keloConstants.h"
#include "kelo/keloLightLoop.h"
#include "kelo/keloShadingModels.h"
#include "kelo/keloVornState.h"
#include "lights/keloBackSide.h"
#include "lights/keloForeignLightSetUp.h"
#include "lights/keloLightSample.h"
#include "services/keloMessages.h"
#include "surface/keloSurfaceLightSums.h"
#include "surface/keloSurfaceResult.h"

#include <type_traits>

namespace kelo {

template <typename Component, typename P> Component makeComponent(miState* state, const P* paras) {
    if constexpr (std::is_constructible_v<Component, miState*, const P*>) {
        return Component(state, paras);
    } else {
        return Component();
    }
}

// The helper, given the entry hooks too when it takes them.
template <typename Helper, typename P, typename EntryHooks>
Helper makeHelper(miState* state, const P* paras, const EntryHooks& entry) {
    if constexpr (std::is_constructible_v<Helper, miState*, const P*, const EntryHooks&>) {
        return Helper(state, paras, entry);
    } else {
        return Helper(state, paras);
    }
}

// The frame-buffer records a sample writes; none at all when the state has no
// passes, so that nothing is written while pass writing is suspended.
struct SurfaceFrameBuffers {
    miUint count = 0;
    PassTypeTable* table = nullptr;
    FrameBufferRecord* records = nullptr;
};

inline SurfaceFrameBuffers surfaceFrameBuffers(miState* state) {
    SurfaceFrameBuffers buffers;
    buffers.count = getFrameBufferInfo(state, &buffers.table, &buffers.records);
    if (buffers.count == 0 || buffers.table == nullptr || buffers.records == nullptr) {
        buffers = SurfaceFrameBuffers{};
    }
    return buffers;
}

// The compositing decisions of the base state's mode for one sample.
inline BcContext compositingContext(const VornBaseState& base, miState* state) {
    BcContext context;
    bc_construct(&context, base.compositingMode, state);
    return context;
}

// Shades each side of one light: its light data reset and told to trace no
// shadows when the compositing mode needs none, then, when the state has a
// primitive, the back side.
template <typename ShadeSide>
void forEachLightSide(miState& state, LightData& data, const BcContext& context, ShadeSide shadeSide) {
    data = defaultLightDataArray;
    data.noShadows = context.useShadows == 0 ? 1 : 0;
    shadeSide();
    if (state.primitive != nullptr) {
        const BackSide backSide(state, data);
        shadeSide();
    }
}

inline miColor withAlpha(const miColor& c, miScalar alpha) {
    return {c.r, c.g, c.b, alpha};
}

// x.rgb x (1 - t.rgb), per channel.
inline miColor dimmedBy(const miColor& x, const miColor& t) {
    return {x.r * (1.0f - t.r), x.g * (1.0f - t.g), x.b * (1.0f - t.b), x.a};
}

// The terms of one light sample.
struct LightSampleTerms {
    miColor ambient{};
    miColor diffuse{};
    miColor translucence{};
    miColor specular{};
};

// A refraction policy that sets the surface's transparency (the share its
// rays let through, the ocean's) declares `setsTransparency`; it is computed
// before the lights, so that their share of the beauty passes is dimmed by
// the transparency the colour is composed with.
template <typename Policy, typename = void> constexpr bool refractionSetsTransparency = false;
template <typename Policy>
constexpr bool refractionSetsTransparency<Policy, std::void_t<decltype(Policy::setsTransparency)>> =
    Policy::setsTransparency;

// The components computed after the lights.
struct AfterLightComponents {
    miColor refraction{};
    miColor reflection{};
    miColor scatter{};
    miColor irradiance{};
    miColor incandescence{};
};

// One sample of surface S, from its compositing mask (step 3) to its late
// passes; everything it holds lives on the call stack.
template <typename S> class SurfaceSample {
    using P = typename S::Parameters;
    using R = typename S::ResultType;
    using Helper = typename S::ShaderHelperType;
    using EntryHooks = typename Helper::EntryHooks;
    using Custom = typename S::CustomPolicy;

  public:
    SurfaceSample(const S& surface, miState* state, const P* paras, VornBaseState& base, R& result,
                  const SurfaceFrameBuffers& buffers, const EntryHooks& entry, int hide, Custom& custom)
        : surface_(surface), state_(state), paras_(paras), base_(base), result_(result),
          passes_(state, buffers.count, buffers.table, buffers.records,
                  {surface.writeOperation, surface.writeFlags, surface.writeFactor}),
          custom_(custom), hide_(hide), context_(compositingContext(base, state)),
          specular_(makeComponent<typename S::SpecularPolicy>(state, paras)),
          helper_(makeHelper<Helper>(state, paras, entry)),
          ambientMaterialColor_(makeComponent<typename S::AmbientMaterialColorPolicy>(state, paras)),
          ambient_(makeComponent<typename S::AmbientPolicy>(state, paras)),
          diffuseMaterialColor_(makeComponent<typename S::DiffuseMaterialColorPolicy>(state, paras)),
          diffuse_(makeComponent<typename S::DiffusePolicy>(state, paras)),
          reflection_(makeComponent<typename S::ReflectionPolicy>(state, paras)),
          refraction_(makeComponent<typename S::RefractionPolicy>(state, paras)),
          scatter_(makeComponent<typename S::ScatterPolicy>(state, paras)),
          indirect_(makeComponent<typename S::IndirectPolicy>(state, paras)),
          incandescence_(makeComponent<typename S::IncandescencePolicy>(state, paras)) {
        result = R{};
    }

    void shade() {
        prepare();
        writeEarlyPasses();
        const miInteger refractionRequest = helper_.refractionRequest();
        AfterLightComponents after;
        if constexpr (refractionSetsTransparency<typename S::RefractionPolicy>) {
            refract(after, refractionRequest);
        }
        {
            const SavedValue<miColor> savedRayWeight(base_.rayWeight);
            helper_.attenuateRayWeight(base_, context_.componentMask, diffuseColor_, transparency_,
                                       glowIntensity_);
            runLightLoop();
            base_.lightData.noShadows = 0;
        }
        if constexpr (!refractionSetsTransparency<typename S::RefractionPolicy>) {
            refract(after, refractionRequest);
        }
        computeAfterLights(after);
        compose(after);
        writeLatePasses(after);
        base_.refractionRequest = static_cast<miUint>(refractionRequest);
    }

  private:
    bool has(miUint component) const { return (context_.componentMask & component) != 0; }
    bool takesDiffuse() const { return has(COMPONENT_DIFFUSE | COMPONENT_DIFFUSE_UNSHADOWED); }
    bool takesSpecular() const { return has(COMPONENT_SPECULAR | COMPONENT_SPECULAR_UNSHADOWED); }

    void prepare() {
        miColor out{};
        diffuseColor_ = *diffuseMaterialColor_.compute(&out, state_, paras_, helper_);
        transparency_ = helper_.transparency();
        translucence_ = readParameter(state_, paras_->translucence);
        if (!helper_.isZero(translucence_)) {
            translucenceFocus_ = readParameter(state_, paras_->translucenceFocus);
            translucenceDepth_ = readParameter(state_, paras_->translucenceDepth);
        }
        matteMode_ = helper_.matteOpacityMode();
        writesPasses_ = passes_.writes();
        normal_ = state_->normal;
        dotND_ = state_->dot_nd;
        mirror_ = state_->dir - normal_ * (2.0f * dotND_);
        glowIntensity_ = helper_.glowIntensity();
    }

    // ---- Pass writes, through the material's write triple. Gated passes are
    // written only by a surface with a matte-opacity mode.
    void write(PassType type, const miColor& value, bool shadow) {
        if (writesPasses_) {
            passes_.writeColor(type, value, shadow);
        }
    }
    void writeOpaque(PassType type, const miColor& value, bool shadow) {
        write(type, withAlpha(value, 1.0f), shadow);
    }
    void writeScalar(PassType type, miScalar value, bool shadow) {
        if (writesPasses_) {
            passes_.writeScalar(type, value, shadow);
        }
    }
    void writeGated(PassType type, const miColor& value, bool shadow) {
        if (matteMode_ != 0) {
            writeOpaque(type, value, shadow);
        }
    }
    void writeGatedScalar(PassType type, miScalar value, bool shadow) {
        if (matteMode_ != 0) {
            writeScalar(type, value, shadow);
        }
    }
    // A light sample's component, with the shadow flag, only when the
    // compositing mode takes it into the colour: the components then add up
    // to the image in every mode.
    void writeLitComponent(PassType type, const miColor& value, bool intoColour) {
        if (intoColour) {
            writeGated(type, value, true);
        }
    }

    // The material colours and the normal; then the ambient term.
    void writeEarlyPasses() {
        miColor out{};
        const miColor ambientColor = *ambientMaterialColor_.compute(&out, state_, paras_, helper_);
        const miScalar weight = readParameter(state_, paras_->diffuse);
        const miColor& D = diffuseColor_;
        if (writesPasses_) {
            writeGated(PASS_AMBIENT_MATERIAL_COLOR, ambientColor, false);
            writeGated(PASS_DIFFUSE_MATERIAL_COLOR, {D.r * weight, D.g * weight, D.b * weight, 1.0f}, false);
            writeGated(PASS_REFLECTED_COLOR, helper_.reflectedColor(), false);
            writeGated(PASS_TRANSPARENCY_COLOR, transparency_, false);
            writeNormalToFrameBuffers(state_, normal_, passes_.records(), passes_.table(),
                                      &surface_.writeOperation, &surface_.writeFlags, &surface_.writeFactor);
        }
        if (has(COMPONENT_AMBIENT)) {
            ambientBase_ = D * ambientColor;
        }
    }

    // ---- The light loop.
    void runLightLoop() {
        miInteger lightCount = 0;
        miTag* lights = nullptr;
        mi_instance_lightlist(&lightCount, &lights, state_);
        for (miInteger i = 0; lights != nullptr && i < lightCount; ++i) {
            shadeLight(lights[i]);
        }
    }

    void shadeLight(miTag light) {
        ForeignLightSetUp foreignLight(state_, light);
        forEachLightSide(*state_, base_.lightData, context_, [&] { shadeSide(light, foreignLight); });
    }

    void shadeSide(miTag light, ForeignLightSetUp& foreignLight) {
        LightSideSums sums;
        passes_.beginLightSamples();
        miColor L{};
        miVector direction{};
        miScalar dotNL = 0.0f;
        miInteger n = 0;
        while (sampleLight(&L, &direction, &dotNL, state_, light, &n, base_.lightData)) {
            foreignLight.afterSample(passes_.count(), passes_.records(), L);
            shadeLightSample(sums, light, L, direction, dotNL);
        }
        passes_.endLightSamples(n);
        custom_.averageLightSamples(state_, paras_, helper_, n);
        sums.average(n);
        if (n > 0) {
            totals_.add(sums, context_.componentMask);
            writeScalar(PASS_LAMBERT_FACTOR, sums.lambertFactor, false);
        }
    }

    // One light sample: its terms into the side's sums and its passes, all
    // written with the shadow flag.
    void shadeLightSample(LightSideSums& sums, miTag light, const miColor& L, const miVector& direction,
                          miScalar dotNL) {
        const LightData& data = base_.lightData;
        if (data.flipped != 0) {
            dotNL = -dotNL;
        }
        LightSampleTerms terms;
        if (data.isAmbient != 0) {
            terms.ambient = ambientTerm(sums, L);
        }
        if (data.emitDiffuse != 0) {
            diffuseTerms(sums, L, direction, dotNL, terms);
        }
        sums.countLambertFactor(dotNL);
        if (data.emitSpecular != 0) {
            terms.specular = specularTerm(sums, L, direction, dotNL, light);
        }
        writeLightBeauty(terms);
        custom_.accumulateLight(state_, paras_, helper_, diffuseColor_, direction, dotNL);
    }

    miColor ambientTerm(LightSideSums& sums, const miColor& L) {
        miColor out{};
        const miColor a = *ambient_.compute(&out, state_, paras_, helper_, &diffuseColor_);
        sums.ambient.add(L, base_.lightData.unshadowedColour, a);
        write(PASS_AMBIENT_WHITE, WHITE, true);
        writeLitComponent(PASS_AMBIENT, a, takesDiffuse());
        return a;
    }

    // The diffuse and translucence terms; an area light replaces dotNL by its
    // form factor.
    void diffuseTerms(LightSideSums& sums, const miColor& L, const miVector& direction, miScalar& dotNL,
                      LightSampleTerms& terms) {
        const LightData& data = base_.lightData;
        const auto* area = static_cast<const AreaLightData*>(data.areaData);
        if (area != nullptr) {
            dotNL = arealight_lambertian_reflect(&state_->point, &normal_, area->corner);
        }
        if (dotNL > 0.0f) {
            const miColor irradiance{dotNL, dotNL, dotNL, 1.0f};
            write(PASS_DIRECT_IRRADIANCE, irradiance, true);
            write(PASS_DIRECT_IRRADIANCE_NO_SHADOW, irradiance, true);
            write(PASS_IRRADIANCE_SHADOW, irradiance, true);
            writeScalar(PASS_IRRADIANCE_SHADOW_LUMINANCE, dotNL, true);
        }
        if (has(COMPONENT_SHADOW_RATIO)) {
            const miScalar lum = luminance(data.unshadowedColour);
            if (dotNL > 0.0f) {
                sums.shadowedLuminance += lum * data.shadowFraction;
            }
            sums.lightLuminance += lum;
        }
        if (!helper_.isZero(translucence_)) {
            const miScalar t = helper_.translucence(dotNL, direction, translucence_, translucenceFocus_,
                                                    translucenceDepth_, area);
            terms.translucence = diffuseColor_ * t;
            writeLitComponent(PASS_TRANSLUCENCE, terms.translucence, takesDiffuse());
            writeLitComponent(PASS_TRANSLUCENCE_NO_SHADOW, terms.translucence, takesDiffuse());
            sums.diffuse.add(L, data.unshadowedColour, terms.translucence);
        }
        miColor out{};
        terms.diffuse =
            *diffuse_.compute(&out, state_, paras_, helper_, &diffuseColor_, &direction, dotNL, area);
        sums.diffuse.add(L, data.unshadowedColour, terms.diffuse);
        const miColor lit = terms.diffuse + terms.translucence;
        writeLitComponent(PASS_DIFFUSE, lit, takesDiffuse());
        writeLitComponent(PASS_DIFFUSE_NO_SHADOW, lit, takesDiffuse());
    }

    // The highlight; an area light is taken at its point nearest the mirror
    // direction, weighted by the helper.
    miColor specularTerm(LightSideSums& sums, const miColor& L, miVector direction, miScalar dotNL,
                         miTag light) {
        const LightData& data = base_.lightData;
        const auto* area = static_cast<const AreaLightData*>(data.areaData);
        if (area != nullptr) {
            arealight_max_phong_spec_dir(&state_->point, &mirror_, area->corner, light, &direction);
            dotNL = dot(direction, normal_);
        }
        miColor out{};
        miColor specular =
            *specular_.compute(&out, state_, paras_, helper_, &direction, &mirror_, dotNL, &normal_);
        if (area != nullptr) {
            specular = specular * helper_.areaLightSpecularWeight(state_->point, normal_, *area);
        }
        sums.specular.add(L, data.unshadowedColour, specular);
        writeLitComponent(PASS_SPECULAR, specular, takesSpecular());
        writeLitComponent(PASS_SPECULAR_NO_SHADOW, specular, takesSpecular());
        return specular;
    }

    // The sample's share of the beauty: the lit terms through the surface's
    // opacity, plus the highlight, each only when the compositing mode takes
    // it into the colour, so that the beauty and shadow passes hold what the
    // image holds.
    void writeLightBeauty(const LightSampleTerms& terms) {
        const miColor lit = takesDiffuse()
                                ? dimmedBy(terms.ambient + terms.diffuse + terms.translucence, transparency_)
                                : BLACK;
        const miColor specular = takesSpecular() ? terms.specular : BLACK;
        const miColor beauty{lit.r + specular.r, lit.g + specular.g, lit.b + specular.b, 1.0f};
        writeGated(PASS_SHADOW, beauty, true);
        writeGatedScalar(PASS_SHADOW_LUMINANCE, luminance(beauty), true);
        writeGated(PASS_BEAUTY, beauty, true);
        writeGated(PASS_BEAUTY_NO_SHADOW, beauty, true);
    }

    // ---- After the lights.
    miScalar writeFactor() const { return (surface_.writeFlags & 1) != 0 ? surface_.writeFactor : 1.0f; }

    // Always run: the refraction fills the result's transparency slot.
    void refract(AfterLightComponents& after, miInteger refractionRequest) {
        const miScalar factor = writeFactor();
        const int traceRequest = has(COMPONENT_REFRACTION) ? static_cast<int>(refractionRequest) : 0;
        refraction_.compute(&after.refraction, state_, paras_, helper_, &surfaceRecord(result_).transparency,
                            &transparency_, hide_, traceRequest, passes_.count(), passes_.records(),
                            passes_.table(), &factor);
    }

    void computeAfterLights(AfterLightComponents& after) {
        const miScalar factor = writeFactor();
        if (has(COMPONENT_REFLECTION)) {
            reflection_.compute(&after.reflection, state_, paras_, helper_, &mirror_, hide_, &glowIntensity_,
                                passes_.count(), passes_.records(), passes_.table(), &factor);
        }
        if (has(COMPONENT_SCATTER)) {
            scatter_.compute(&after.scatter, state_, paras_, helper_, &surface_.scatterCacheList);
        }
        if (has(COMPONENT_IRRADIANCE)) {
            indirect_.compute(&after.irradiance, state_, paras_, helper_, &diffuseColor_, &transparency_);
        }
        if (has(COMPONENT_INCANDESCENCE)) {
            incandescence_.compute(&after.incandescence, state_, paras_, helper_);
        }
    }

    void compose(const AfterLightComponents& after) {
        BcContext context = context_;
        bc_composite(&context, &surfaceRecord(result_), &ambientBase_, &after.incandescence,
                     &after.irradiance, totals_.diffuse, totals_.shadowRatio(context_.componentMask),
                     totals_.specular, &after.reflection, &after.refraction, &after.scatter, &transparency_,
                     glowIntensity_, glowIntensity_, hide_, matteMode_, helper_.matteOpacity());
        bc_destruct(&context);
        custom_.finishResult(state_, paras_, helper_, &result_);
    }

    // The components, the glow, the facing ratio and the ambient term; then
    // the beauty's share that does not come from the lights, dimmed by the
    // transparency as in the composed colour except for the incandescence.
    void writeLatePasses(const AfterLightComponents& after) {
        if (!writesPasses_ || matteMode_ == 0) {
            return;
        }
        writeOpaque(PASS_REFRACTION, after.refraction, false);
        writeOpaque(PASS_REFLECTION, after.reflection, false);
        writeOpaque(PASS_SCATTER, after.scatter, false);
        writeOpaque(PASS_INDIRECT, after.irradiance, false);
        writeOpaque(PASS_INCANDESCENCE, after.incandescence, false);
        writeOpaque(PASS_GLOW, surfaceRecord(result_).glow, false);
        writeScalar(PASS_FACING_RATIO, -dotND_ < 0.0f ? 1.0f : 1.0f + dotND_, false);
        writeOpaque(PASS_AMBIENT, ambientBase_, false);
        miColor beauty =
            dimmedBy(after.irradiance + after.scatter + ambientBase_, transparency_) + after.incandescence;
        custom_.finalColor(state_, paras_, helper_, &beauty);
        if (hide_ == 0) {
            writeOpaque(PASS_BEAUTY, beauty, false);
            writeOpaque(PASS_BEAUTY_NO_SHADOW, beauty, false);
        }
    }

    const S& surface_;
    miState* state_;
    const P* paras_;
    VornBaseState& base_;
    R& result_;
    PassRecords passes_;
    Custom& custom_;
    int hide_;
    BcContext context_;
    typename S::SpecularPolicy specular_;
    Helper helper_;
    typename S::AmbientMaterialColorPolicy ambientMaterialColor_;
    typename S::AmbientPolicy ambient_;
    typename S::DiffuseMaterialColorPolicy diffuseMaterialColor_;
    typename S::DiffusePolicy diffuse_;
    typename S::ReflectionPolicy reflection_;
    typename S::RefractionPolicy refraction_;
    typename S::ScatterPolicy scatter_;
    typename S::IndirectPolicy indirect_;
    typename S::IncandescencePolicy incandescence_;

    // Read before the lights.
    miColor diffuseColor_{};
    miColor transparency_{}; // the transparency parameter; a refraction that sets it, its through factor
    miScalar translucence_ = 0.0f; // weight; focus and depth are read only when it is not zero
    miScalar translucenceFocus_ = 0.0f;
    miScalar translucenceDepth_ = 0.0f;
    miInteger matteMode_ = 0;
    bool writesPasses_ = false; // records to write and a write operation
    miVector normal_{};         // the shading normal after the normal input
    miScalar dotND_ = 0.0f;
    miVector mirror_{}; // the view ray's mirror direction
    miScalar glowIntensity_ = 0.0f;
    miColor ambientBase_{};
    LightTotals totals_;
};

// Steps 1 and 2 of a sample of surface S, then the rest in a SurfaceSample.
template <typename S>
bool shadeSurface(const S& surface, typename S::ResultType* result, miState* state,
                  const typename S::Parameters* paras) {
    using Helper = typename S::ShaderHelperType;
    if (result == nullptr || state == nullptr || paras == nullptr) {
        return false;
    }
    ResultRoom<typename S::ResultType> room(result, state);
    auto& record = room.record();
    VornBaseState* base = fetchVornBaseState(state);
    typename S::CustomPolicy custom = makeComponent<typename S::CustomPolicy>(state, paras);
    int ret = 1;
    if (custom.earlyExit(state, paras, &record, &ret) != 0) {
        return ret != 0;
    }
    // The normal input and the back side change the normal for this call only.
    const SavedValue<miVector> savedNormal(state->normal);
    const SavedValue<miScalar> savedDotND(state->dot_nd);
    if (base == nullptr) {
        kelo::reportWarning("KeloShaderSDK(): Internal state error.");
        return false;
    }
    const typename Helper::EntryHooks entry(state, paras);
    entry.applyNormalCamera();
    const int hide = entry.hide();
    if (state->type == miRAY_SHADOW) {
        entry.shadowRayResult(&surfaceRecord(record).transparency, hide);
        return true;
    }
    const SurfaceFrameBuffers buffers = surfaceFrameBuffers(state);
    if (state->environment == 0 && state->camera != nullptr) {
        state->environment = state->camera->environment;
    }
    SurfaceSample<S>(surface, state, paras, *base, record, buffers, entry, hide, custom).shade();
    return true;
}

} // namespace kelo
