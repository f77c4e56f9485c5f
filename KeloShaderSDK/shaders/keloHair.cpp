// keloVornHairShader: hair strands lit from both sides. The colour is the
// strand's first texture vector and the tangent its first surface derivative;
// every light is sampled once per side of the strand, the diffuse term weighted
// towards lights behind the eye, the highlight the hair tube's along the
// tangent. Indirect light comes from the renderer's average radiance. Shadow
// rays see the opacity; transparency rays beyond the depth budget see it opaque.
#include "shaders/keloHair.h"
#include "services/keloMessages.h"

#include "foundation/keloBaseStateAccess.h"
#include "foundation/keloVectorMath.h"
#include "kelo/keloShadingModels.h"
#include "kelo/keloVornState.h"
#include "lights/keloBackSide.h"
#include "lights/keloLightSample.h"
#include "lights/keloMaterialPasses.h"
#include "shading/keloDepthBudget.h"
#include "shading/keloTextureVector.h"
#include "surface/keloSurfaceResult.h"

#include <algorithm>
#include <cstring>

using kelo::operator*;
using kelo::operator+;

namespace {

// A floor for the exponent: a parameter of 0 is used as 3, while 20 stays 20.
constexpr miScalar lowestSpecularPower = 3.0f;
constexpr miUchar frontFace = 'f';

// What one call reads from its block and its state.
struct HairInputs {
    // Its alpha is set to 1, as a texture vector has only three components.
    miColor color;    // from the first texture vector
    miVector tangent; // derivative 0, unit
    miVector view;    // the ray direction
    miScalar opacity;
    miScalar power;
    miColor specular;
    // Holds the halved factor so that shadeSample can apply it to a cosine shifted to the range 0
    // to 2.
    miScalar backWeight; // (1 - backlightWeight) / 2
};

// Serves both as the sums over one side's samples and as the totals over all lights. Opacity is
// left out of it until compose applies it once.
struct HairTotals {
    miColor diffuse{};
    miColor specular{};
};

miScalar dotOf(const miVector& u, const miVector& v) {
    return u.x * v.x + u.y * v.y + u.z * v.z;
}

miVector tangentOf(const miState* state) {
    // A strand without derivatives gets a zero tangent in place of a read through a null or empty
    // array.
    if (state->derivs == nullptr || state->derivCount < 1) {
        return miVector{0.0f, 0.0f, 0.0f};
    }
    return kelo::normalised(state->derivs[0]);
}

// Keeps no data of its own: what a call needs is passed down in HairInputs and HairTotals, and the
// pass writer is built anew for each call.
class HairShaderClass
    : public Material<HairShaderParameters, ShaderHelper<HairShaderParameters>, kelo::shaderVersion> {
  public:
    using Material::Material;
    using Passes = kelo::MaterialPasses<HairShaderClass>;

    bool operator()(SurfaceShaderReturnType* room, miState* s, const HairShaderParameters* p) const {
        // Read ahead of the other inputs because shadow rays need nothing else from the block.
        const miScalar opacity = kelo::readParameter(s, p->opacity);
        VornBaseState* base = kelo::fetchVornBaseState(s);
        if (base == nullptr) {
            kelo::reportWarning("keloVornHairShader(): Internal state error.");
            return false;
        }
        kelo::ResultRoom<SurfaceShaderReturnType> roomed(room, s);
        SurfaceShaderReturnType& result = roomed.record();
        // Shadow rays leave here, before any light is sampled and before the state's normal is
        // changed, so there is nothing to restore. An opacity of 0.75 lets a quarter of the light
        // through.
        if (s->type == miRAY_SHADOW) {
            result.transparency.r = result.transparency.g = result.transparency.b = 1.0f - opacity;
            return true;
        }
        const Passes passes(*this, s);
        // Clears the whole record, since compose sets only colour, matte opacity and transparency.
        std::memset(static_cast<void*>(&result), 0, sizeof result);
        const miVector savedGeometricNormal = s->normalGeom;
        // The lights and the average radiance are evaluated with the shading normal in the
        // geometric normal's place. The state belongs to the caller, so a return added between
        // here and the restoring line below must put the old normal back too.
        s->normalGeom = s->normal;
        const HairInputs in = readInputs(s, p, opacity);
        // Written outside the light loop, as the material colour does not depend on a light.
        if (passes.writes()) {
            passes.opaque(PASS_DIFFUSE_MATERIAL_COLOR, in.color);
        }
        const HairTotals totals = shadeLights(s, *base, in, passes);
        compose(s, in, totals, passes, result);
        // Has to follow compose, which would overwrite both fields. The colour keeps its weighting
        // by opacity; only what lies behind the strand is cut off.
        if (s->type == miRAY_TRANSPARENT && kelo::transparencyBudgetSpent(s)) {
            result.transparency = miColor{0.0f, 0.0f, 0.0f, 0.0f};
            result.matteOpacity = miColor{1.0f, 1.0f, 1.0f, 1.0f};
        }
        s->normalGeom = savedGeometricNormal;
        return true;
    }

  private:
    static HairInputs readInputs(miState* s, const HairShaderParameters* p, miScalar opacity) {
        const miVector c = kelo::firstTextureVector(s);
        HairInputs in{};
        in.color = miColor{c.x, c.y, c.z, 1.0f};
        in.tangent = tangentOf(s);
        in.view = s->dir;
        in.opacity = opacity;
        in.power = std::max(kelo::readParameter(s, p->specularPower), lowestSpecularPower);
        in.specular = kelo::readParameter(s, p->specularColor);
        // A backlightWeight of 1 gives 0, which makes the diffuse term independent of direction; 0
        // gives 0.5, which fades it to nothing for a light straight behind the strand.
        in.backWeight = (1.0f - kelo::readParameter(s, p->backlightWeight)) * 0.5f;
        return in;
    }

    HairTotals shadeLights(miState* s, VornBaseState& base, const HairInputs& in,
                           const Passes& passes) const {
        HairTotals totals;
        miInteger lightCount = 0;
        miTag* lights = nullptr;
        mi_instance_lightlist(&lightCount, &lights, s);
        // A null list skips the loop, and the strand is then lit by the indirect term alone.
        for (miInteger i = 0; lights != nullptr && i < lightCount; ++i) {
            // Each light starts from the defaults, so nothing the previous light left in the
            // shared record carries over.
            base.lightData = defaultLightDataArray;
            shadeSide(s, base, in, passes, lights[i], totals);
            // The object needs its name: it lives to the end of the round and so spans the second
            // shadeSide call, where an unnamed temporary would already be gone.
            const kelo::BackSide back(*s, base.lightData);
            shadeSide(s, base, in, passes, lights[i], totals);
        }
        return totals;
    }

    // One side of one light: its samples, then their averages.
    void shadeSide(miState* s, VornBaseState& base, const HairInputs& in, const Passes& passes, miTag light,
                   HairTotals& totals) const {
        HairTotals sums;
        // k counts the rounds of the loop and averages lambert; n is filled in by the sampler and
        // averages the colours.
        miInteger k = 0;
        miScalar lambert = 0.0f;
        miInteger n = 0;
        // The pass writer expects its calls in step with the sampling: beginLight before the loop,
        // afterSample first in each round, endLight after it even if no sample came.
        passes.beginLight();
        miColor Lc{};
        miVector L{};
        miScalar dotNL = 0.0f;
        while (kelo::sampleLight(&Lc, &L, &dotNL, s, light, &n, base.lightData)) {
            passes.afterSample(Lc, light);
            // On the flipped side the cosine changes sign. It feeds only the passes, because the
            // strand's diffuse and highlight terms work from L itself.
            if (base.lightData.flipped != 0) {
                dotNL = -dotNL;
            }
            shadeSample(base.lightData, in, passes, Lc, L, dotNL, sums);
            ++k;
            // Shifts the cosine from -1..1 to 0..1, so 0.5 counts as 0.75 and a light behind the
            // surface still gives a value of at least 0.
            lambert += (dotNL + 1.0f) * 0.5f;
        }
        passes.endLight(n);
        if (k > 1) {
            lambert /= static_cast<miScalar>(k);
        }
        // Without samples the side adds nothing, and the division by zero is avoided.
        if (n > 0) {
            const miScalar perSample = 1.0f / static_cast<miScalar>(n);
            totals.diffuse = totals.diffuse + sums.diffuse * perSample;
            totals.specular = totals.specular + sums.specular * perSample;
            passes.scalar(PASS_LAMBERT_FACTOR, lambert);
        }
    }

    static void shadeSample(const LightData& light, const HairInputs& in, const Passes& passes,
                            const miColor& Lc, const miVector& L, miScalar dotNL, HairTotals& sums) {
        const miColor& U = light.unshadowedColour;
        if (light.emitDiffuse != 0) {
            const miColor irradiance{dotNL, dotNL, dotNL, 1.0f};
            passes.color(PASS_DIRECT_IRRADIANCE, irradiance, true);
            passes.opaque(PASS_DIRECT_IRRADIANCE_NO_SHADOW, U * dotNL);
            passes.color(PASS_IRRADIANCE_SHADOW, irradiance, true);
            passes.scalar(PASS_IRRADIANCE_SHADOW_LUMINANCE, dotNL, true);
        }
        // in.view runs from the eye to the strand, so a light behind the eye has a dot product of
        // -1 and weighs 1, and one straight behind the strand weighs backlightWeight. With
        // backlightWeight 0.5 a light from the side gives 1 - 1 * 0.25 = 0.75. An ambient light
        // gets 1 more.
        const miScalar w =
            (light.isAmbient != 0 ? 1.0f : 0.0f) + 1.0f - (dotOf(L, in.view) + 1.0f) * in.backWeight;
        miColor d{};
        if (w > 0.0f) {
            d = miColor{w * in.color.r, w * in.color.g, w * in.color.b, 0.0f};
            // Opacity goes into the pass value here, while the sum stays free of it; multiplying
            // both would apply it twice in the final colour.
            passes.opaque(PASS_DIFFUSE, d * in.opacity, true);
            sums.diffuse = sums.diffuse + Lc * d;
        }
        miColor h{};
        const miScalar highlight = compute_hairtubeshader_specular(in.power, &L, &in.view, &in.tangent);
        if (highlight > 0.0f) {
            h = in.specular * highlight;
            passes.opaque(PASS_SPECULAR, h * in.opacity, true);
            sums.specular = sums.specular + Lc * h;
        }
        // Either term may still be zero here if its test failed, so the combined passes are
        // written for each sample regardless.
        const miColor b = (d + h) * in.opacity;
        passes.opaque(PASS_SHADOW, b, true);
        // The usual luminance weights, which add up to 1.
        passes.scalar(PASS_SHADOW_LUMINANCE, 0.3f * b.r + 0.59f * b.g + 0.11f * b.b, true);
        passes.opaque(PASS_BEAUTY, b, true);
        passes.opaque(PASS_BEAUTY_NO_SHADOW, b * U);
    }

    static void compose(miState* s, const HairInputs& in, const HairTotals& totals, const Passes& passes,
                        SurfaceShaderReturnType& result) {
        // Asks for the light gathered on the front side only.
        const miColor irradiance = mi_compute_avg_radiance(s, frontFace, nullptr);
        const miColor indirect = irradiance * in.color;
        const miScalar o = in.opacity;
        // The colour is already multiplied by opacity: with o = 0.5 a sum of 0.8 becomes 0.4, and
        // the transparency of 0.5 leaves room for what lies behind.
        result.color = miColor{o * (indirect.r + totals.diffuse.r + totals.specular.r),
                               o * (indirect.g + totals.diffuse.g + totals.specular.g),
                               o * (indirect.b + totals.diffuse.b + totals.specular.b), o};
        result.matteOpacity = miColor{o, o, o, 0.0f};
        result.transparency = miColor{1.0f - o, 1.0f - o, 1.0f - o, 0.0f};
        // The passes take the gathered light's share of the colour.
        if (passes.writes()) {
            // Direct light reached these passes sample by sample in shadeSample; adding the full
            // result here would count it twice.
            const miColor share = indirect * o;
            passes.opaque(PASS_INDIRECT, share);
            passes.opaque(PASS_BEAUTY, share);
            passes.opaque(PASS_BEAUTY_NO_SHADOW, share);
        }
    }
};

} // namespace

KELO_SHADER_EXPORTS(keloVornHairShader, HairShaderClass, SurfaceShaderReturnType)
