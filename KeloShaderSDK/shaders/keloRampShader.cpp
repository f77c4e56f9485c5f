// keloVornRampShader: a surface lit through ramps. Its colour is looked up by
// the light angle, the facing ratio or the light's brightness, its
// transparency, incandescence, highlight and reflection by the facing ratio
// or the mirror direction, with an optional flat or blended shadow colour. It
// runs a light loop of its own (not the Surface pipeline) and fills the
// per-light passes per frame-buffer record (keloRampPassRecords.h).
#include "foundation/keloBaseStateAccess.h"
#include "foundation/keloColorMath.h"
#include "foundation/keloSavedValue.h"
#include "foundation/keloVectorMath.h"
#include "frameBuffers/keloFrameBufferState.h"
#include "framework/keloUtilities.h"
#include "kelo/keloAreaLightTerms.h"
#include "kelo/keloConstants.h"
#include "kelo/keloIrradiance.h"
#include "kelo/keloLightLoop.h"
#include "kelo/keloReflection.h"
#include "kelo/keloRefraction.h"
#include "kelo/keloVornState.h"
#include "lights/keloLightSample.h"
#include "services/keloMessages.h"
#include "shaders/keloRampLighting.h"
#include "shaders/keloRampPassRecords.h"
#include "shaders/keloRampShaderParameters.h"
#include "shading/keloCompositing.h"
#include "surface/keloSpecularShaderHelper.h"
#include "surface/keloSurfaceEntryHooks.h"
#include "surface/keloSurfacePipeline.h"
#include "surface/keloSurfaceResult.h"

#include <algorithm>
#include <cmath>

using kelo::operator*;
using kelo::operator+;
using kelo::operator-;

namespace {

using kelo::readParameter;

// The shadow ratio belongs here because diffuseTerms also gathers the shadowed luminance; without
// it a sample asking for the ratio alone would skip that method.
constexpr miUint lightFedComponents =
    COMPONENT_DIFFUSE | COMPONENT_DIFFUSE_UNSHADOWED | COMPONENT_SHADOW_RATIO;
constexpr miScalar luminanceEpsilon = 1e-5f;
// The answer to a shadow ray on a hidden surface: full transparency in each channel.
constexpr miColor opaqueWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr miScalar ambientAlpha = 1.0f;

// A ramp of the block, built for one sample and released with it.
class SampleRamp {
  public:
    // array is the address of a ramp inside the parameter block, and isColor must match the kind
    // of ramp stored there as well as the lookup used later, color() or value().
    SampleRamp(miState* state, const void* array, bool isColor) {
        ramp_constructor(&ramp_, state, array, isColor ? 1 : 0);
    }
    ~SampleRamp() { ramp_destructor(&ramp_); }
    // A copy would hold the same Ramp and run ramp_destructor on it a second time.
    SampleRamp(const SampleRamp&) = delete;
    SampleRamp& operator=(const SampleRamp&) = delete;

    miColor color(miScalar t) const {
        miColor c{};
        ramp_get_interp_color(&ramp_, t, &c);
        return c;
    }
    miScalar value(miScalar t) const { return ramp_get_interp_float(&ramp_, t); }
    // The pointer is good for as long as this object lives.
    const Ramp* get() const { return &ramp_; }

  private:
    Ramp ramp_;
};

miColor withAlpha(const miColor& c, miScalar alpha) {
    return {c.r, c.g, c.b, alpha};
}

// Keeps the alpha of x and drops that of y. The running sums that carry no shadow amount use it,
// so their alpha stays at its starting 0 while the lights are added.
miColor rgbSum(const miColor& x, const miColor& y) {
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a};
}

// The sums of one light side.
struct SideSums {
    miColor diffuse{};           // shadowed, the shadow luminance in the alpha
    // Gathered when the unshadowed diffuse component is asked for; recordsUnshadowed below follows
    // the same formula under another condition.
    miColor diffuseUnshadowed{}; // unshadowed
    miColor recordsUnshadowed{}; // unshadowed, for the shadow passes' records
    miColor specular{};
    miColor specularUnshadowed{};
    miScalar shadowedLuminance = 0.0f;
    miScalar lightLuminance = 0.0f;
    // Sum of the samples' factors, averaged in addSide by the samples field and not by the weight
    // q.
    miScalar lambertFactor = 0.0f;
    miInteger samples = 0;
};

// The sums of all lights, each side's weighted by one over its sample count.
struct LightSums {
    miColor diffuse[2]{};  // shadowed, unshadowed
    miColor specular[2]{}; // shadowed, unshadowed
    // Numerator of the shadow ratio; divideShadowAmounts turns it into a share of lightLuminance
    // after the last light.
    miScalar shadowedLuminance = 0.0f;
    miScalar lightLuminance = 0.0f;
};

} // namespace

// Keeps nothing from one call to the next: operator() is const and puts the working state of a
// sample into a RampSample on the stack.
class RampShaderClass : public Material<RampShaderParameters, SpecularShaderHelper<RampShaderParameters>, 2> {
  public:
    RampShaderClass(miState* initState, const RampShaderParameters* initParameters)
        : Material<RampShaderParameters, SpecularShaderHelper<RampShaderParameters>, 2>(initState,
                                                                                        initParameters) {}

    bool operator()(SurfaceShaderReturnType* result, miState* callState,
                    const RampShaderParameters* callParameters) const;
};

namespace {

// One sample of the ramp shader from its compositing mask (step 5) to its
// late passes; everything it holds lives on the call stack.
class RampSample {
  public:
    // Must be built after the normal input has been applied, because facing_ and mirror_ are
    // worked out from the state's normal and dot_nd here and not refreshed later.
    RampSample(const RampShaderClass& shader, miState* state, const RampShaderParameters* paras,
               VornBaseState& base, SurfaceShaderReturnType& result, const SampleRamp& colorRamp,
               const miColor& transparency, int hide)
        : shader_(shader), state_(state), paras_(paras), base_(base), result_(result), colorRamp_(colorRamp),
          transparency_(transparency), hide_(hide), context_(kelo::compositingContext(base, state)) {
        const kelo::SurfaceFrameBuffers buffers = kelo::surfaceFrameBuffers(state);
        records_ = {state, buffers.records, buffers.table, buffers.count};
        write_ = {shader.writeOperation, shader.writeFlags, shader.writeFactor};
        // The factor counts when bit 0 of the flags is set; otherwise the traced terms are handed
        // a neutral 1.
        factor_ = (shader.writeFlags & 1) != 0 ? shader.writeFactor : 1.0f;
        matteMode_ = readParameter(state, paras->matteOpacityMode);
        writes_ = records_.count > 0 && shader.writeOperation != 0;
        // Stricter than writes_: with a matte-opacity mode of 0 the normal, irradiance and Lambert
        // passes are still written, but the per-record ramp passes are not.
        passesOn_ = writes_ && matteMode_ != 0;
        // dot_nd is negative where the ray meets the front of the surface, so this is 1 head-on, 0
        // at a grazing angle and negative from behind.
        facing_ = -state->dot_nd;
        // The ray reflected about the normal: direction (0.6, -0.8, 0) on normal (0, 1, 0) has
        // dot_nd -0.8 and gives (0.6, 0.8, 0).
        mirror_ = state->dir - state->normal * (2.0f * state->dot_nd);
        result = SurfaceShaderReturnType{};
        readInputs();
        // A starting D for samples where no light, sum or record supplies one. The flag stays
        // clear, so a later source may still replace it.
        diffuseColor_ = colorRamp_.color(facing_);
    }

    // The order matters throughout: the lights fill the sums, finishing them settles D, the traced
    // terms read D, compose uses the terms, and the late passes read what reflect and compose left
    // behind.
    void shade() {
        // The scratch holds what other rays left until this sample clears it.
        if (passesOn_) {
            kelo::rampClearScratch(records_);
        }
        const bool lit = context_.useLights != 0;
        if (lit) {
            // Both ramps serve the highlight alone, so they are built for lit samples and released
            // when the loop is done.
            const SampleRamp rollOff(state_, &paras_->specularRollOffRamp, false);
            const SampleRamp highlightColor(state_, &paras_->specularColorRamp, true);
            runLightLoop(rollOff, highlightColor);
        }
        // Runs for unlit samples too, with sums of zero; the ramp is then evaluated for zero
        // light.
        finishDiffuse();
        finishUnshadowedDiffuse();
        // Without the lights the records hold no light to finish.
        if (passesOn_ && lit) {
            // Comes after the two finish calls so that the records supply D just when neither sum
            // did.
            kelo::rampFinishPassRecords(records_, finishing(), diffuseColor_, diffuseColorSet_);
            // Must precede refract and reflect: their child rays use the next level, where the
            // highlight share is still waiting.
            kelo::rampWritePassLists(records_, write_);
        }
        const miColor refraction = refract();
        // Reads diffuseColor_, so it cannot move above the finishing steps.
        const miColor irradiance = gatherIrradiance();
        const miColor ambient = ambientTerm();
        const miColor incandescence = incandescenceTerm();
        // Also sets environmentShare_, which writeLatePasses adds to the beauty passes.
        const miColor reflection = reflect();
        compose(ambient, incandescence, irradiance, reflection, refraction);
        writeLatePasses(ambient, incandescence, irradiance, reflection, refraction);
        // Stored last, once this sample has traced its own rays.
        base_.refractionRequest = static_cast<miUint>(readParameter(state_, paras_->traceRefractions));
    }

  private:
    // True when at least one of the given bits is set, so a combined mask asks for either
    // component, not both.
    bool has(miUint component) const { return (context_.componentMask & component) != 0; }

    void readInputs() {
        diffuse_ = readParameter(state_, paras_->diffuse);
        // Held below 1: an input of 1.0 becomes 0.9999. There is no lower limit.
        forwardScatter_ = std::min(readParameter(state_, paras_->forwardScatter), 0.9999f);
        // Points into the caller's ramp, which therefore has to outlive this object.
        model_.colorRamp = colorRamp_.get();
        model_.colorInput = readParameter(state_, paras_->colorInput);
        shadow_.mode = readParameter(state_, paras_->shadowMode);
        shadow_.color = readParameter(state_, paras_->shadowColor);
        shadow_.threshold = readParameter(state_, paras_->shadowThreshold);
        // Tells the light colour code that a shadow colour will be applied afterwards; it must
        // agree with shadow_.mode.
        model_.shadowColoring = shadow_.mode != 0;
        model_.translucence = readParameter(state_, paras_->translucence);
        translucenceFocus_ = readParameter(state_, paras_->translucenceFocus);
        translucenceDepth_ = readParameter(state_, paras_->translucenceDepth);
        highlight_.eccentricity = readParameter(state_, paras_->eccentricity);
        highlight_.specularity = readParameter(state_, paras_->specularity);
        highlight_.eyeRayFactor = readParameter(state_, paras_->eyeRaySpecularFactor);
        glowIntensity_ = readParameter(state_, paras_->glowIntensity);
        specularGlow_ = readParameter(state_, paras_->specularGlow);
    }

    kelo::RampFinish finishing() const {
        kelo::RampFinish finish;
        // The result points back at model_, so it must not be kept beyond this sample.
        finish.model = &model_;
        finish.shadow = shadow_;
        finish.facing = facing_;
        finish.write = write_;
        finish.transparency = transparency_;
        // With neither diffuse component asked for, the records were given no light, and finishing
        // them would turn zero sums into ramp colours.
        finish.lightsInBeauty = has(COMPONENT_DIFFUSE | COMPONENT_DIFFUSE_UNSHADOWED);
        return finish;
    }

    // ---- Pass writes with the material's write triple, alpha 1.
    void write(PassType type, const miColor& value, bool shadow) const {
        shader_.writeColorToFrameBuffers(state_, records_.records, records_.table, withAlpha(value, 1.0f),
                                         type, shadow);
    }
    void writeScalar(PassType type, miScalar value, bool shadow) const {
        shader_.writeScalarToFrameBuffers(state_, records_.records, records_.table, value, type, shadow);
    }

    // ---- The light loop (step 7).
    void runLightLoop(const SampleRamp& rollOff, const SampleRamp& highlightColor) {
        // The saved ray weight comes back when this method returns, so the change below reaches
        // the lights but not the rays traced later.
        const kelo::SavedValue<miColor> savedRayWeight(base_.rayWeight);
        const miScalar glow = std::max(glowIntensity_, specularGlow_);
        // A glow of 2 doubles the weight's colour channels, and one of 1 or less leaves them
        // alone, so the weight is never lowered. The alpha is untouched.
        if (!has(COMPONENT_SHADOW_RATIO) && glow > 1.0f) {
            base_.rayWeight = {base_.rayWeight.r * glow, base_.rayWeight.g * glow, base_.rayWeight.b * glow,
                               base_.rayWeight.a};
        }
        writeEarlyPasses();
        miInteger lightCount = 0;
        miTag* lights = nullptr;
        mi_instance_lightlist(&lightCount, &lights, state_);
        // A null list is treated as empty, whatever the count says.
        for (miInteger i = 0; lights != nullptr && i < lightCount; ++i) {
            shadeLight(lights[i], rollOff, highlightColor);
        }
        // Cleared so that the last light's setting does not carry over to whatever reads the light
        // data next.
        base_.lightData.noShadows = 0;
        // Waits for the last light, because the divisor is the luminance of them all.
        divideShadowAmounts();
    }

    void writeEarlyPasses() const {
        // Called from the light loop, so a sample that uses no lights writes neither the normal
        // nor the two colours below.
        if (!writes_) {
            return;
        }
        writeNormalToFrameBuffers(state_, state_->normal, records_.records, records_.table,
                                  &shader_.writeOperation, &shader_.writeFlags, &shader_.writeFactor);
        if (matteMode_ != 0) {
            write(PASS_REFLECTED_COLOR, readParameter(state_, paras_->reflectedColor), false);
            write(PASS_TRANSPARENCY_COLOR, transparency_, false);
        }
    }

    void shadeLight(miTag light, const SampleRamp& rollOff, const SampleRamp& highlightColor) {
        // The callback may run more than once for a light; each run is a full sampling loop with
        // its own sums and its own average.
        kelo::forEachLightSide(*state_, base_.lightData, context_,
                               [&] { shadeSide(light, rollOff, highlightColor); });
    }

    void shadeSide(miTag light, const SampleRamp& rollOff, const SampleRamp& highlightColor) {
        SideSums side;
        if (writes_) {
            // Must come before the first sample, and sampleLightEnd after the last. The current
            // light's scratch is cleared in the same place, so that one side's highlight does not
            // leak into the next.
            sampleLightBegin(records_.count, records_.records);
            if (passesOn_) {
                kelo::rampClearLightScratch(records_);
            }
        }
        miColor L{};
        miVector direction{};
        miScalar dotNL = 0.0f;
        miInteger n = 0;
        // n is filled in by sampleLight and read once the loop has ended; it is the sample count
        // that both averages rest on.
        while (kelo::sampleLight(&L, &direction, &dotNL, state_, light, &n, base_.lightData)) {
            shadeLightSample(side, light, L, direction, dotNL, rollOff, highlightColor);
        }
        if (writes_) {
            sampleLightEnd(state_, records_.count, records_.records, n, &shader_.writeOperation,
                           &shader_.writeFlags, &shader_.writeFactor);
        }
        // A side without samples adds nothing, which also avoids dividing by zero.
        if (n > 0) {
            // Four samples give a weight of 0.25, so a light counts the same however finely it is
            // sampled.
            addSide(side, 1.0f / static_cast<miScalar>(n));
        }
    }

    void addSide(const SideSums& side, miScalar q) {
        if (writes_) {
            if (passesOn_) {
                // Uses the same q as the sums below, which keeps the records' highlight in step
                // with the composed colour.
                kelo::rampAverageLightScratch(records_, q, side.recordsUnshadowed);
            }
            // The mean over the samples shaded: factors adding up to 1.5 over 2 samples give 0.75.
            const miScalar lambertFactor = side.samples > 1
                                               ? side.lambertFactor / static_cast<miScalar>(side.samples)
                                               : side.lambertFactor;
            writeScalar(PASS_LAMBERT_FACTOR, lambertFactor, false);
        }
        if (has(COMPONENT_DIFFUSE)) {
            // A full addition, alpha included, because the alpha gathers the shadow luminance; the
            // sums below use rgbSum and leave theirs out.
            sums_.diffuse[0] = sums_.diffuse[0] + side.diffuse * q;
        }
        if (has(COMPONENT_DIFFUSE_UNSHADOWED)) {
            sums_.diffuse[1] = rgbSum(sums_.diffuse[1], side.diffuseUnshadowed * q);
        }
        if (has(COMPONENT_SPECULAR)) {
            sums_.specular[0] = rgbSum(sums_.specular[0], side.specular * q);
        }
        if (has(COMPONENT_SPECULAR_UNSHADOWED)) {
            sums_.specular[1] = rgbSum(sums_.specular[1], side.specularUnshadowed * q);
        }
        if (has(COMPONENT_SHADOW_RATIO)) {
            sums_.shadowedLuminance += side.shadowedLuminance * q;
        }
        // Added whatever the components are, since both the shadow ratio and the shadow amounts
        // are divided by it.
        sums_.lightLuminance += side.lightLuminance * q;
    }

    void shadeLightSample(SideSums& side, miTag light, const miColor& L, miVector direction, miScalar dotNL,
                          const SampleRamp& rollOff, const SampleRamp& highlightColor) {
        handleNonKeloLights(records_.count, records_.records, &L, light, state_);
        const LightData& data = base_.lightData;
        // Just the cosine changes sign for a flipped side; the direction and the state's normal
        // are passed on unchanged.
        if (data.flipped != 0) {
            dotNL = -dotNL;
        }
        const miColor& U = data.unshadowedColour;
        const miScalar lumU = kelo::luminance(U);
        kelo::RampRecordLight sample;
        sample.unshadowed = U;
        sample.geometry.facing = facing_;
        // An ambient light starts with the full weight whatever its angle. Other lights start at 0
        // and get theirs in diffuseTerms, so one that emits no diffuse light adds no weight.
        sample.geometry.weight = data.isAmbient != 0 ? 1.0f : 0.0f;
        sample.intoBeauty = has(COMPONENT_DIFFUSE | COMPONENT_DIFFUSE_UNSHADOWED);
        sample.tracesShadows = data.noShadows == 0;
        if (data.emitDiffuse != 0 && has(lightFedComponents)) {
            // Takes dotNL by reference and may replace it, which is why the geometry receives it
            // two lines further down and not with the other fields.
            diffuseTerms(side, sample, direction, dotNL);
        }
        sample.geometry.dotNL = dotNL;
        lightColors(side, L, sample);
        side.samples += 1;
        // Maps the cosine from -1..1 to 0..1, so a light at the horizon counts 0.5. For an area
        // light this is the replaced value.
        side.lambertFactor += (dotNL + 1.0f) * 0.5f;
        // The plain unshadowed luminance, without the diffuse weight.
        side.lightLuminance += lumU;
        if (data.emitSpecular != 0) {
            highlightTerm(side, L, U, direction, dotNL, light, rollOff, highlightColor);
        }
    }

    // The irradiance passes and the diffuse weight; an area light replaces
    // dotNL by its form factor.
    void diffuseTerms(SideSums& side, kelo::RampRecordLight& sample, const miVector& direction,
                      miScalar& dotNL) const {
        const LightData& data = base_.lightData;
        const auto* area = static_cast<const AreaLightData*>(data.areaData);
        // Stays null for lights without area data, and that null also tells rampDiffuseWeight to
        // treat the light as a plain direction.
        const miVector* quad = area != nullptr ? area->corner : nullptr;
        if (quad != nullptr) {
            dotNL = arealight_lambertian_reflect(&state_->point, &state_->normal, quad);
        }
        // Light from behind leaves the irradiance passes alone, though it can still add
        // translucence below.
        if (writes_ && dotNL > 0.0f) {
            const miColor irradiance{dotNL, dotNL, dotNL, 1.0f};
            // With the shadow flag set, just the cosine is passed; the next write, without the
            // flag, multiplies in the unshadowed colour itself.
            write(PASS_DIRECT_IRRADIANCE, irradiance, true);
            write(PASS_DIRECT_IRRADIANCE_NO_SHADOW, data.unshadowedColour * dotNL, false);
            write(PASS_IRRADIANCE_SHADOW, irradiance, true);
            writeScalar(PASS_IRRADIANCE_SHADOW_LUMINANCE, dotNL, true);
        }
        if (has(COMPONENT_DIFFUSE | COMPONENT_DIFFUSE_UNSHADOWED)) {
            miScalar translucenceShare = 0.0f;
            // Added to the weight and not assigned, so the 1 an ambient light starts with is kept.
            sample.geometry.weight += kelo::rampDiffuseWeight(
                state_, dotNL, direction, diffuse_, model_.translucence, translucenceFocus_,
                translucenceDepth_, forwardScatter_, quad, translucenceShare);
            // The translucence part alone; an ambient light's starting weight is not in it.
            sample.translucenceWeight = translucenceShare;
        }
        if (has(COMPONENT_SHADOW_RATIO) && dotNL > 0.0f) {
            // A light of luminance 0.8 that is a quarter shadowed adds 0.2. Divided by the light
            // sum later, this becomes the shadow ratio.
            side.shadowedLuminance += kelo::luminance(data.unshadowedColour) * data.shadowFraction;
        }
    }

    // The light's colour into the diffuse sums and the pass records.
    void lightColors(SideSums& side, const miColor& L, const kelo::RampRecordLight& sample) const {
        using kelo::RampLightVariant;
        const LightData& data = base_.lightData;
        const miColor& U = sample.unshadowed;
        if (has(COMPONENT_DIFFUSE)) {
            // Adds to the side's sum. Both L and U go in, so the shadowed colour can be judged
            // against the full light.
            kelo::rampLightColor(side.diffuse, L, U, RampLightVariant::Shadowed, data.shadowFraction,
                                 sample.geometry, model_);
        }
        if (has(COMPONENT_DIFFUSE_UNSHADOWED)) {
            kelo::rampLightColor(side.diffuseUnshadowed, U, U, RampLightVariant::Unshadowed, 0.0f,
                                 sample.geometry, model_);
        }
        if (passesOn_) {
            // The records get U and not L, as each one works with its own view of the shadow.
            kelo::rampLightPassRecords(records_, sample, model_);
            if (sample.intoBeauty) {
                // Summed apart from diffuseUnshadowed because the shadow passes need it even when
                // just the shadowed diffuse component is asked for.
                kelo::rampLightColor(side.recordsUnshadowed, U, U, RampLightVariant::Unshadowed, 0.0f,
                                     sample.geometry, model_);
            }
        }
    }

    // The highlight; an area light is taken at its point nearest the mirror
    // direction.
    void highlightTerm(SideSums& side, const miColor& L, const miColor& U, miVector direction, miScalar dotNL,
                       miTag light, const SampleRamp& rollOff, const SampleRamp& highlightColor) const {
        const auto* area = static_cast<const AreaLightData*>(base_.lightData.areaData);
        if (area != nullptr) {
            // Replaces the local direction, so the cosine has to be taken again from the new one
            // before it is tested.
            arealight_max_phong_spec_dir(&state_->point, &mirror_, area->corner, light, &direction);
            dotNL = kelo::dot(direction, state_->normal);
        }
        // Written as a negated comparison so that a NaN cosine is dropped as well.
        if (!(dotNL > 0.0f)) {
            return;
        }
        // 1 when the light lies exactly along the mirror direction and 0 when opposite. Cubing
        // pulls the lookup towards the ramp's start: at a right angle 0.5 becomes 0.125.
        const miScalar alignment = (kelo::dot(direction, mirror_) + 1.0f) * 0.5f;
        const miColor sc = highlightColor.color(alignment * alignment * alignment);
        // A copy, because the roll-off is set per sample while highlight_ keeps the values read
        // from the parameters.
        kelo::RampHighlight highlight = highlight_;
        highlight.rollOff = rollOff.value(facing_);
        const miScalar s = kelo::rampSpecular(dotNL, facing_, direction, highlight, state_->normal, state_);
        if (!(s > 0.0f)) {
            return;
        }
        // Does not yet contain the light, so the sums below and each record can multiply in their
        // own.
        const miColor v = sc * s;
        if (has(COMPONENT_SPECULAR)) {
            side.specular = side.specular + v * L;
        }
        if (has(COMPONENT_SPECULAR_UNSHADOWED)) {
            side.specularUnshadowed = side.specularUnshadowed + v * U;
        }
        if (passesOn_) {
            kelo::rampHighlightPassValues(records_, v, U,
                                          has(COMPONENT_SPECULAR | COMPONENT_SPECULAR_UNSHADOWED));
        }
    }

    // Step 7.4: the shadow ratio and the shadow amounts as shares of the
    // lights' luminance; no light luminance leaves none.
    void divideShadowAmounts() {
        const miScalar LU = sums_.lightLuminance;
        // Guards both divisions. Too little light leaves the shadow ratio undivided but sets the
        // diffuse alpha to 0.
        const bool lit = LU > luminanceEpsilon;
        if (has(COMPONENT_SHADOW_RATIO) && lit) {
            sums_.shadowedLuminance /= LU;
        }
        if (has(COMPONENT_DIFFUSE)) {
            // A shadow luminance of 0.5 under a light sum of 2.0 becomes a shadow amount of 0.25.
            sums_.diffuse[0].a = lit ? sums_.diffuse[0].a / LU : 0.0f;
        }
        if (passesOn_) {
            kelo::rampDivideShadowAmounts(records_, LU);
        }
    }

    // ---- Steps 9 and 10: the diffuse sums as colours, and D.
    void finishDiffuse() {
        if (!has(COMPONENT_DIFFUSE)) {
            return;
        }
        miColor& diffuse = sums_.diffuse[0];
        kelo::rampConvertBrightness(diffuse, model_.colorInput, colorRamp_.get());
        // Taken before the shadow colour goes on, so D, which later tints the indirect light,
        // stays free of it.
        setDiffuseColor(diffuse);
        kelo::rampApplyShadowColor(diffuse, shadow_);
    }

    void finishUnshadowedDiffuse() {
        if (!has(COMPONENT_DIFFUSE_UNSHADOWED)) {
            return;
        }
        miColor& unshadowed = sums_.diffuse[1];
        kelo::rampConvertBrightness(unshadowed, model_.colorInput, colorRamp_.get());
        // The shadowed sum has priority; this one supplies D when that component was not asked
        // for. No shadow colour is applied here.
        if (!diffuseColorSet_) {
            setDiffuseColor(unshadowed);
        }
    }

    // D is the ramp at the facing ratio for the angle inputs, the converted sum
    // for the brightness inputs.
    void setDiffuseColor(const miColor& converted) {
        const miInteger m = model_.colorInput;
        if (m == kelo::RAMP_INPUT_BRIGHTNESS || m == kelo::RAMP_INPUT_NORMALIZED_BRIGHTNESS) {
            diffuseColor_ = converted;
        } else {
            diffuseColor_ = colorRamp_.color(facing_);
        }
        // Once set, rampFinishPassRecords leaves D alone.
        diffuseColorSet_ = true;
    }

    // ---- Steps 12 to 16.
    miColor refract() {
        const miScalar factor = factor_;
        // Without the refraction component the request is 0, but the call is still made: it is
        // also handed result_.transparency, so skipping it could change the surface's
        // transparency.
        const int traceRequest =
            has(COMPONENT_REFRACTION) ? static_cast<int>(readParameter(state_, paras_->traceRefractions)) : 0;
        miColor refraction{};
        compute_refraction(&refraction, &result_.transparency, &paras_->refractionLimit,
                           &paras_->refractiveIndex, traceRequest, &transparency_, hide_,
                           &paras_->refractionBlur, &paras_->refractionBlurLimit, &paras_->refractionRays,
                           &paras_->thickness, &paras_->fadeDistance, &paras_->absorption,
                           &paras_->dispersion, &state_->normal, state_->dot_nd, state_,
                           static_cast<int>(records_.count), records_.records, records_.table, &factor);
        return refraction;
    }

    miColor gatherIrradiance() const {
        miColor irradiance{};
        if (has(COMPONENT_IRRADIANCE)) {
            compute_irradiance(&irradiance, &paras_->indirectTint, diffuse_, &diffuseColor_, &transparency_,
                               glowIntensity_, &paras_->indirectInput, state_);
        }
        return irradiance;
    }

    // The ambient colour times the mean of the colour ramp's bright half.
    miColor ambientTerm() const {
        if (!has(COMPONENT_AMBIENT)) {
            return {};
        }
        const miColor a = readParameter(state_, paras_->ambientColor);
        // The half is judged by its two ends: a middle of 0.6 and a top of 1.0 average 0.8, so an
        // ambient 0.4 gives 0.32.
        const miColor mid = colorRamp_.color(0.5f);
        const miColor top = colorRamp_.color(1.0f);
        return {a.r * (mid.r + top.r) * 0.5f, a.g * (mid.g + top.g) * 0.5f, a.b * (mid.b + top.b) * 0.5f,
                ambientAlpha};
    }

    miColor incandescenceTerm() const {
        if (!has(COMPONENT_INCANDESCENCE)) {
            return {};
        }
        const SampleRamp incandescence(state_, &paras_->incandescenceRamp, true);
        // Looked up by the facing ratio, so the glow of the surface can differ between its centre
        // and its rim.
        return incandescence.color(facing_);
    }

    // The traced reflection plus the environment ramp at the mirror
    // direction's height, both weighted by the reflectivity.
    miColor reflect() {
        // Reset first, so that the early returns below leave no environment light for the beauty
        // passes.
        environmentShare_ = {};
        if (!has(COMPONENT_REFLECTION)) {
            return {};
        }
        const SampleRamp reflectivity(state_, &paras_->reflectivityRamp, false);
        const miScalar w = reflectivity.value(facing_);
        // Without reflectivity neither the ray nor the environment ramp is needed; the negated
        // test also stops a NaN.
        if (!(w > 0.0f)) {
            return {};
        }
        const miScalar factor = factor_;
        miColor traced{};
        compute_reflection(&traced, w, &VORN_WHITE, glowIntensity_, &paras_->reflectedColor,
                           &paras_->reflectionLimit, &paras_->reflectionBlur, &paras_->reflectionBlurLimit,
                           &paras_->reflectionRays, 0, &state_->normal, state_->dot_nd, state_,
                           static_cast<int>(records_.count), records_.records, records_.table, &factor);
        const SampleRamp environment(state_, &paras_->environmentRamp, true);
        // A mirror direction pointing straight up reads the ramp at 1, a level one at 0.5 and one
        // straight down at 0.
        const miColor env = environment.color((mirror_.y + 1.0f) * 0.5f);
        // Kept apart from the traced part, because the beauty passes need this share alone.
        environmentShare_ = {env.r * w, env.g * w, env.b * w, 1.0f};
        return {(env.r + traced.r) * w, (env.g + traced.g) * w, (env.b + traced.b) * w, traced.a};
    }

    void compose(const miColor& ambient, const miColor& incandescence, const miColor& irradiance,
                 const miColor& reflection, const miColor& refraction) {
        // A copy is handed to the compositing calls and ended by bc_destruct, which leaves
        // context_ itself for has().
        BcContext context = context_;
        const miScalar matteOpacity = readParameter(state_, paras_->matteOpacity);
        // The two sum arrays are passed whole, shadowed at index 0 and unshadowed at index 1; that
        // order must hold in LightSums.
        bc_composite(&context, &result_, &ambient, &incandescence, &irradiance, sums_.diffuse,
                     sums_.shadowedLuminance, sums_.specular, &reflection, &refraction, nullptr,
                     &transparency_, glowIntensity_, specularGlow_, hide_, matteMode_, matteOpacity);
        bc_destruct(&context);
    }

    // Step 18; the beauty passes also take the ambient term through the
    // opacity and the environment ramp's share of the reflection, which no
    // traced ray brings them.
    void writeLatePasses(const miColor& ambient, const miColor& incandescence, const miColor& irradiance,
                         const miColor& reflection, const miColor& refraction) const {
        if (!passesOn_) {
            return;
        }
        write(PASS_REFRACTION, refraction, false);
        write(PASS_REFLECTION, reflection, false);
        write(PASS_INDIRECT, irradiance, false);
        write(PASS_INCANDESCENCE, incandescence, false);
        // Reads the result, so this method has to follow compose.
        write(PASS_GLOW, result_.glow, false);
        // The pass holds the inverse of facing_: 0 head-on, 0.75 for a facing of 0.25, and 1 from
        // behind.
        writeScalar(PASS_FACING_RATIO, facing_ >= 0.0f ? 1.0f - facing_ : 1.0f, false);
        // A hidden surface still writes the passes above but adds nothing to the beauty.
        if (hide_ == 0) {
            const miColor opacity{1.0f - transparency_.r, 1.0f - transparency_.g, 1.0f - transparency_.b,
                                  1.0f};
            // Incandescence and the environment share are not dimmed by the transparency. With
            // irradiance and ambient at 0.2 each and a transparency of 0.25, the middle part gives
            // 0.4 * 0.75 = 0.3.
            const miColor beauty = incandescence + (irradiance + ambient) * opacity + environmentShare_;
            write(PASS_BEAUTY, beauty, false);
            // The same value as the shadowed beauty, since none of these terms depends on a
            // light's shadow.
            write(PASS_BEAUTY_NO_SHADOW, beauty, false);
        }
    }

    const RampShaderClass& shader_;
    miState* state_;
    const RampShaderParameters* paras_;
    VornBaseState& base_;
    SurfaceShaderReturnType& result_;
    // A reference, and model_ holds a pointer into the same ramp, so the caller's ramp must stay
    // alive for the whole of shade().
    const SampleRamp& colorRamp_;
    miColor transparency_;
    int hide_;
    BcContext context_;
    kelo::RampRecords records_;
    kelo::RampWriteTriple write_;
    miScalar factor_ = 1.0f;
    miInteger matteMode_ = 0;
    bool writes_ = false;   // records to write and a write operation
    bool passesOn_ = false; // and a matte-opacity mode
    miScalar facing_ = 0.0f;
    miVector mirror_{};

    miScalar diffuse_ = 0.0f;
    miScalar forwardScatter_ = 0.0f;
    miScalar translucenceFocus_ = 0.0f;
    miScalar translucenceDepth_ = 0.0f;
    miScalar glowIntensity_ = 0.0f;
    miScalar specularGlow_ = 0.0f;
    kelo::RampColorModel model_;
    kelo::RampShadowColoring shadow_;
    kelo::RampHighlight highlight_;

    // Zero until the light loop adds to it. The finish steps then change it in place, so it holds
    // light before them and colours after.
    LightSums sums_;
    miColor diffuseColor_{};
    bool diffuseColorSet_ = false;
    miColor environmentShare_{};
};

} // namespace

// Returns false when a pointer or the base state is missing. A shadow ray is answered with the
// transparency alone; other rays are shaded in full.
bool RampShaderClass::operator()(SurfaceShaderReturnType* result, miState* callState,
                                 const RampShaderParameters* callParameters) const {
    if (result == nullptr || callState == nullptr || callParameters == nullptr) {
        return false;
    }
    // The results below go through room.record() and not through the result pointer.
    kelo::ResultRoom<SurfaceShaderReturnType> room(result, callState);
    VornBaseState* base = kelo::fetchVornBaseState(callState);
    if (base == nullptr) {
        kelo::reportWarning("vorn_rampshader(): Internal state error.");
        return false;
    }
    // The normal input changes the normal for this call only.
    const kelo::SavedValue<miVector> savedNormal(callState->normal);
    // Saved next to the normal because the two belong together; both are put back on each way out
    // after this point.
    const kelo::SavedValue<miScalar> savedDotND(callState->dot_nd);
    const SurfaceEntryHooks<RampShaderParameters> entry(callState, callParameters);
    // Has to come before the ramps are read: the transparency lookup and the sample's facing ratio
    // both use the changed dot_nd.
    entry.applyNormalCamera();
    const int hide = entry.hide();
    // Declared in the function's own scope because the sample below keeps a reference to it until
    // shading ends.
    const SampleRamp colorRamp(callState, &callParameters->colorRamp, true);
    miColor transparency{};
    {
        // The inner block releases this ramp before shading starts, since a single lookup is
        // needed from it.
        const SampleRamp transparencyRamp(callState, &callParameters->transparencyRamp, true);
        transparency = transparencyRamp.color(-callState->dot_nd);
    }
    // Leaves before any light or pass work. Hidden surfaces let the light through entirely.
    if (callState->type == miRAY_SHADOW) {
        room.record().transparency = hide != 0 ? opaqueWhite : transparency;
        return true;
    }
    // Fills a missing environment from the camera. Unlike the normal, this is not put back
    // afterwards.
    if (callState->environment == 0 && callState->camera != nullptr) {
        callState->environment = callState->camera->environment;
    }
    // A temporary that lives until shade() returns; the references it was given belong to this
    // call and outlast it.
    RampSample(*this, callState, callParameters, *base, room.record(), colorRamp, transparency, hide).shade();
    return true;
}

// A member added to the class would change the size and stop the build here; values of a single
// sample belong in RampSample.
static_assert(sizeof(RampShaderClass) == 40, "the ramp shader object holds the write triple only");

KELO_SHADER_EXPORTS(keloVornRampShader, RampShaderClass, SurfaceShaderReturnType)
