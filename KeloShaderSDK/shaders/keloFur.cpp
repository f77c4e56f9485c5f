// keloVornFur: fur hairs lit by the angle between the hair and the light. The
// diffuse term is the sine of that angle, the highlight a cone around the
// tangent; the shading normal plays no part. Every input blends from the
// hair's root to its tip (the hair coordinate), may come from a texture vector
// and may be jittered per hair by the fur noise. A light's fur shadow block
// dims it towards the root and on the hair's far side. The lighting level picks
// ambient only, diffuse, highlight, or a highlight layer over other fur.
#include "shaders/keloFur.h"
#include "services/keloMessages.h"

#include "foundation/keloBaseStateAccess.h"
#include "foundation/keloVectorMath.h"
#include "kelo/keloConstants.h"
#include "kelo/keloUserData.h"
#include "kelo/keloVornState.h"
#include "lights/keloLightSample.h"
#include "lights/keloMaterialPasses.h"
#include "services/keloUserDataSize.h"
#include "shaders/keloFurNoise.h"
#include "shading/keloDepthBudget.h"
#include "shading/keloTextureVector.h"
#include "surface/keloSurfaceResult.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using kelo::operator*;
using kelo::operator+;

namespace {

// Shades one hit on a hair and fills the surface record with colour, matte opacity and
// transparency. FurClass::operator() reads the opacity first, since shadow rays are answered from
// it alone. Other rays gather their inputs into FurInputs, sum the lights into FurTotals, compose
// the colour by lighting level, add indirect light and derive matte and transparency from the
// alpha. Pass values are written along the way with the same opacity shares as the colour, so both
// must change together. The renderer's state is borrowed: its normals are replaced around the
// light loop and the irradiance call and put back afterwards.
constexpr miScalar halfPi = 1.5707964f;
constexpr miScalar inversePi = 0.31830987f;
// Used twice: against the root dimming in lightWeightAt and against the final weight in
// shadeLights. With start 0.5 and amount 1, a light is therefore skipped up to about t = 0.505,
// not just 0.5.
constexpr miScalar smallestLightWeight = 0.01f;
// exp(23) is about 9.7e9, close to largestHighlight, so the upper cut joins the curve almost
// without a step.
constexpr miScalar exponentLimit = 23.0f;
constexpr miScalar largestHighlight = 1e10f;

// ---- The parameter sets.
struct ColorSet {
    // The members are references into the parameter block, so readSet is handed the block's own
    // fields and not copies. A set must not outlive the block it was built from.
    const miColor& value;
    const miInteger& index;
    const miScalar& jitter;
    const miScalar& jitterScale;
};
struct ScalarSet {
    const miScalar& value;
    const miInteger& index;
    const miScalar& jitter;
    const miScalar& jitterScale;
};
// Pastes the four field names of a set from one stem: opacityStart gives opacityStart,
// opacityStartIndex, opacityStartJitter and opacityStartJitterScale. The order must match the
// members of ColorSet and ScalarSet; value, jitter and scale of a ScalarSet have the same type, so
// a swap there would compile unnoticed.
#define KELO_FUR_SET(Set, p, name)                                                                           \
    Set {                                                                                                    \
        (p)->name, (p)->name##Index, (p)->name##Jitter, (p)->name##JitterScale                               \
    }

// Picks which part of a texture vector a scalar input takes. Opacity at the root uses y, opacity
// at the tip z and the specular power x, so one vector can feed all three.
enum class Component { x, y, z };

miScalar componentOf(const miVector& v, Component c) {
    return c == Component::x ? v.x : c == Component::y ? v.y : v.z;
}

// The set's value, or the texture vector it names (an index outside the
// state's list keeps the value).
std::optional<miVector> namedTextureVector(miState* s, miInteger index) {
    // Index 0 means that no vector is named, so it is tested before the lookup and the set's own
    // value stands.
    return index != 0 ? kelo::textureVector(s, index) : std::nullopt;
}

// Reads the plain value, lets a named texture vector replace it, then adds jitter. The order
// matters: jitter also applies to textured colours.
miColor readSet(miState* s, const ColorSet& set) {
    miColor c = kelo::readParameter(s, set.value);
    if (const std::optional<miVector> v = namedTextureVector(s, kelo::readParameter(s, set.index))) {
        // A texture vector has three components, so the alpha still comes from the set's value.
        c = miColor{v->x, v->y, v->z, c.a};
    }
    const miScalar amount = kelo::readParameter(s, set.jitter);
    if (amount > 0.0f) {
        const miScalar scale = kelo::readParameter(s, set.jitterScale);
        const miVector uv = kelo::firstTextureVector(s);
        // The same noise value is added to the three channels, which shifts brightness more than
        // hue. For example, (0.9, 0.5, 0.1) with n = 0.2 becomes (1, 0.7, 0.3). The fixed offsets
        // make colours sample the noise at another point than scalars do for the same scale and
        // coordinates. Without jitter the clamp is skipped too, so colours above 1 pass unchanged.
        const miScalar n = kelo::furNoise(scale * uv.x + 0.1234f, scale * uv.y + 0.434343f, 0.555f) * amount;
        c.r = std::clamp(c.r + n, 0.0f, 1.0f);
        c.g = std::clamp(c.g + n, 0.0f, 1.0f);
        c.b = std::clamp(c.b + n, 0.0f, 1.0f);
    }
    return c;
}

// Works like the colour version but does not clamp the result. It also reads the specular power,
// which a limit of 1 would cut off.
miScalar readSet(miState* s, const ScalarSet& set, Component component) {
    miScalar value = kelo::readParameter(s, set.value);
    if (const std::optional<miVector> v = namedTextureVector(s, kelo::readParameter(s, set.index))) {
        value = componentOf(*v, component);
    }
    const miScalar amount = kelo::readParameter(s, set.jitter);
    if (amount > 0.0f) {
        const miScalar scale = kelo::readParameter(s, set.jitterScale);
        const miVector uv = kelo::firstTextureVector(s);
        value += kelo::furNoise(scale * uv.x, scale * uv.y, 0.0f) * amount;
    }
    return value;
}

// Blends linearly from root to tip and sets alpha to 1 whatever the inputs hold: 0.2 to 0.6 at t =
// 0.25 gives 0.3.
miColor blend(const miColor& start, const miColor& end, miScalar t) {
    return miColor{start.r + (end.r - start.r) * t, start.g + (end.g - start.g) * t,
                   start.b + (end.b - start.b) * t, 1.0f};
}

miScalar dotOf(const miVector& u, const miVector& v) {
    return u.x * v.x + u.y * v.y + u.z * v.z;
}

miScalar sineOf(miScalar cosine) {
    // Rounding can push a dot product of unit vectors slightly past 1, where acos returns NaN; the
    // clamp prevents that. A cosine of 0.6 gives 0.8.
    return std::sin(std::acos(std::clamp(cosine, -1.0f, 1.0f)));
}

// c raised to p, held within the range exp(+-23) reaches.
miScalar raised(miScalar c, miScalar p) {
    // The caller must pass c above 0, since the power is computed through the logarithm. An
    // exponent of 0 or less returns c itself, not 1, which leaves a broad highlight. With c = 0.5,
    // p = 10 gives about 0.001, while p = 40 gives an exponent of -27.7 and is cut to 0.
    if (p <= 0.0f) {
        return c;
    }
    const miScalar e = std::log(c) * p;
    return e < -exponentLimit ? 0.0f : e > exponentLimit ? largestHighlight : std::exp(e);
}

// ---- A light's fur shadow block, with the defaults for what it lacks.
struct FurLightShadow {
    // These defaults leave a light without a block undimmed: enabled is false, which switches off
    // both falloffs, and the weight is 1.
    bool enabled = false;
    miScalar attenuationStart = 0.5f;
    miScalar attenuationAmount = 1.0f;
    miScalar backFalloffExponent = 2.0f;
    miScalar backAttenuation = 1.0f;
    miScalar lightWeight = 1.0f;
};

// Only the words the block holds are read.
void takeBlock(const FurLightShadowData& block, miInteger size, FurLightShadow& shadow) {
    // A field may be read when the block reaches the offset where the next field begins, which is
    // why the tests name the following member.
    const auto holds = [size](size_t end) { return static_cast<size_t>(size) >= end; };
    if (holds(offsetof(FurLightShadowData, attenuationStart))) {
        shadow.enabled = block.enabled != 0;
    }
    // The four falloff values are taken together or not at all. A block that ends before
    // lightWeight turns the falloff off, so no mix of given and default values arises.
    if (shadow.enabled && holds(offsetof(FurLightShadowData, lightWeight))) {
        shadow.attenuationStart = block.attenuationStart;
        shadow.attenuationAmount = block.attenuationAmount;
        shadow.backFalloffExponent = block.backFalloffExponent;
        shadow.backAttenuation = block.backAttenuation;
    } else {
        shadow.enabled = false;
    }
    // The weight is read independently of enabled, so a light can be scaled without any falloff
    // along the hair.
    if (holds(sizeof(FurLightShadowData))) {
        shadow.lightWeight = block.lightWeight;
    }
}

// Goes from the light instance to its light and from there to the attached user data. A failure at
// any step returns the defaults, so an ordinary light shades at full weight.
FurLightShadow lightShadowOf(miState* s, miTag light) {
    FurLightShadow shadow;
    miTag item = 0;
    miTag head = 0;
    if (!mi_query(miQ_INST_ITEM, s, light, &item) || item == 0 ||
        !mi_query(miQ_LIGHT_USERDATA, s, item, &head) || head == 0) {
        return shadow;
    }
    miTag element = 0;
    const void* data = get_userdata(VORN_MAGIC, miDB_USERDATA, head, &element, nullptr);
    if (data == nullptr) {
        return shadow;
    }
    mi_debug("%s", "vorn_fur(): Found light fur shadow data.");
    takeBlock(*static_cast<const FurLightShadowData*>(data), kelo::userDataSize(data), shadow);
    // The pointer is good while the element is pinned, so takeBlock copies the values first. The
    // early return above has no data and nothing to unpin.
    mi_db_unpin(element);
    return shadow;
}

// The light's weight at hair coordinate t; below the smallest weight the light is skipped.
miScalar lightWeightAt(const FurLightShadow& shadow, miScalar t) {
    // Combines the light's own weight with a ramp that grows from the attenuation start to the
    // tip. With start 0.5, amount 1 and t = 0.75, f and g are both 0.5, so the weight is halved. A
    // start of 0 or less leaves out the ramp.
    miScalar s = shadow.lightWeight;
    const miScalar a = shadow.attenuationStart;
    if (shadow.enabled && s > 0.0f && a > 0.0f) {
        // A start at or beyond the tip rises only there.
        const miScalar f = t < a ? 0.0f : a >= 1.0f ? 1.0f : (t - a) / (1.0f - a);
        // The amount sets how dark the root gets: 0.6 leaves g = 0.4 below the start, and 0 leaves
        // g at 1 or more, which has no effect.
        const miScalar g = f + 1.0f - shadow.attenuationAmount;
        if (g < smallestLightWeight) {
            return 0.0f;
        }
        // A negative amount would make g exceed 1; this test keeps the ramp from brightening the
        // light.
        if (g < 1.0f) {
            s *= g;
        }
    }
    return s;
}

// The far-side dimming of a light at cosine cl to the tangent.
miScalar farSideWeight(const FurLightShadow& shadow, miScalar cl) {
    if (!shadow.enabled || cl >= 0.0f) {
        return 1.0f;
    }
    // For cl from 0 down to -1, acos(cl + 1) runs from 0 to half pi, so the base of the power runs
    // from 0 to 1. With a positive exponent the dimming thus starts smoothly at cl = 0. At cl =
    // -0.5 the base is 0.667; exponent 2 gives e = 0.444, and full back attenuation leaves a
    // weight of 0.556. The caller clamps cl to [-1, 1], which keeps acos in its domain. A negative
    // exponent means no dimming.
    const miScalar e =
        shadow.backFalloffExponent < 0.0f
            ? 0.0f
            : std::clamp(std::pow(std::acos(cl + 1.0f) / halfPi, shadow.backFalloffExponent), 0.0f, 1.0f);
    return 1.0f - e * shadow.backAttenuation;
}

// What the colour keeps of the diffuse and highlight terms at a lighting
// level, which the passes keep too: both through the opacity at levels 1 and
// 2, the highlight alone and whole in the highlight layer, nothing at other
// levels.
struct FurShares {
    miScalar diffuse = 0.0f;
    miScalar highlight = 0.0f;
};

FurShares sharesAt(miInteger level, miScalar opacity) {
    if (level == 3) {
        return {0.0f, 1.0f};
    }
    // Level 0 gets the opacity as well, though no light is shaded there to use it.
    if (level >= 0 && level <= 2) {
        return {opacity, opacity};
    }
    return {};
}

// ---- One call.
struct FurInputs {
    // Holds what one call has read, so the light loop does not evaluate the parameters again for
    // each sample. Fields a lower level does not need stay at zero: specular and power below level
    // 2, the diffuse colour channels below level 1.
    miScalar t;       // the hair coordinate
    miVector tangent; // unit
    miVector view;    // the ray direction
    miScalar opacity;
    FurShares shares;
    miColor ambient;
    miColor diffuse;
    miColor specular;
    miScalar power;
    miInteger level;
    miScalar viewCosine = 0.0f; // -(T . D), with the highlight
    miScalar viewSine = 0.0f;
};

// Sums of light only. The material's colours and the opacity are applied once, in composeByLevel.
struct FurTotals {
    miColor diffuse{};
    miColor specular{};
};

// The first derivative is taken as the hair's direction; it is not yet unit length, so readInputs
// normalises it.
miVector tangentOf(const miState* s) {
    return s->derivs != nullptr && s->derivCount > 0 ? s->derivs[0] : miVector{0.0f, 0.0f, 0.0f};
}

// Adds no data members of its own. What belongs to one call travels through arguments and locals,
// so concurrent calls do not share it here.
class FurClass : public Material<FurParameters, ShaderHelper<FurParameters>, kelo::shaderVersion> {
  public:
    using Material::Material;
    using Passes = kelo::MaterialPasses<FurClass>;

    // Returns false, with the record untouched, when the base state is missing, because the light
    // loop needs its light data.
    bool operator()(SurfaceShaderReturnType* room, miState* s, const FurParameters* p) const {
        VornBaseState* base = kelo::fetchVornBaseState(s);
        if (base == nullptr) {
            kelo::reportWarning("keloVornFur(): Internal state error.");
            return false;
        }
        const miVector savedNormal = s->normal;
        const miVector savedGeometricNormal = s->normalGeom;
        const miScalar t = s->bary[1];
        const miScalar opacityStart = readSet(s, KELO_FUR_SET(ScalarSet, p, opacityStart), Component::y);
        const miScalar opacityEnd = readSet(s, KELO_FUR_SET(ScalarSet, p, opacityEnd), Component::z);
        const miScalar opacity = opacityStart + (opacityEnd - opacityStart) * t;
        kelo::ResultRoom<SurfaceShaderReturnType> roomed(room, s);
        SurfaceShaderReturnType& result = roomed.record();
        // Leaves before the record is cleared, so for shadow rays the other fields stay as they
        // came in. It also skips the passes and the lights.
        if (s->type == miRAY_SHADOW) {
            answerShadowRay(s, opacity, result);
            return true;
        }
        const Passes passes(*this, s);
        // The clearing is needed later: levels outside 0 to 3 write no colour, and finishResult
        // adds to whatever is there.
        std::memset(static_cast<void*>(&result), 0, sizeof result);
        // The inputs are read while the real normal is still in the state, before it is zeroed for
        // the lights.
        FurInputs in = readInputs(s, p, t, opacity);
        if (passes.writes()) {
            passes.opaque(PASS_AMBIENT_MATERIAL_COLOR, in.ambient);
            passes.opaque(PASS_DIFFUSE_MATERIAL_COLOR, in.diffuse);
        }
        // A hair has no facing side, and the terms below use the tangent. A zero normal keeps
        // light sampling from judging a light to be behind the surface.
        s->normal = miVector{0.0f, 0.0f, 0.0f};
        FurTotals totals;
        if (in.level > 0) {
            shadeLights(s, *base, in, passes, totals);
        }
        s->normal = savedNormal;
        composeByLevel(in, totals, passes, result);
        // The irradiance call runs with the geometric normal equal to the shading normal, and the
        // real one is put back right after it. The shading normal must already be restored at this
        // point.
        s->normalGeom = savedNormal;
        const miColor indirect = indirectLight(s, in);
        s->normalGeom = savedGeometricNormal;
        finishResult(indirect, passes, result);
        // Once the transparency budget is spent the hair counts as opaque, so no ray needs to go
        // on behind it. This has to follow finishResult, which writes the same two fields.
        if (s->type == miRAY_TRANSPARENT && kelo::transparencyBudgetSpent(s)) {
            result.transparency = miColor{0.0f, 0.0f, 0.0f, 0.0f};
            result.matteOpacity = miColor{1.0f, 1.0f, 1.0f, 1.0f};
        }
        return true;
    }

  private:
    // A spent budget answers with full blocking. Otherwise an opacity of 0.3 lets 0.7 of the light
    // through in each channel.
    static void answerShadowRay(miState* s, miScalar opacity, SurfaceShaderReturnType& result) {
        if (kelo::shadowBudgetSpent(s)) {
            result.transparency = miColor{0.0f, 0.0f, 0.0f, 0.0f};
            return;
        }
        result.transparency.r = result.transparency.g = result.transparency.b = 1.0f - opacity;
    }

    // Reads by level, so inputs that the level does not use are not evaluated. Ambient and diffuse
    // blend a start and an end set over t; specular colour and power have a single set for the
    // whole hair.
    static FurInputs readInputs(miState* s, const FurParameters* p, miScalar t, miScalar opacity) {
        FurInputs in{};
        in.t = t;
        in.opacity = opacity;
        const miColor ambientEnd = readSet(s, KELO_FUR_SET(ColorSet, p, ambientColorEnd));
        in.ambient = blend(readSet(s, KELO_FUR_SET(ColorSet, p, ambientColorStart)), ambientEnd, t);
        in.level = kelo::readParameter(s, p->lightingLevel);
        in.shares = sharesAt(in.level, opacity);
        in.diffuse = miColor{0.0f, 0.0f, 0.0f, 1.0f};
        if (in.level >= 1) {
            const miColor diffuseEnd = readSet(s, KELO_FUR_SET(ColorSet, p, diffuseColorEnd));
            in.diffuse = blend(readSet(s, KELO_FUR_SET(ColorSet, p, diffuseColorStart)), diffuseEnd, t);
        }
        if (in.level >= 2) {
            in.specular = readSet(s, KELO_FUR_SET(ColorSet, p, specularColor));
            in.power = readSet(s, KELO_FUR_SET(ScalarSet, p, specularPower), Component::x);
        }
        in.tangent = kelo::normalised(tangentOf(s));
        in.view = s->dir;
        if (in.level > 1) {
            // The ray direction points towards the hair, so the minus sign gives the cosine
            // between the tangent and the direction to the viewer.
            in.viewCosine = -dotOf(in.tangent, in.view);
            in.viewSine = sineOf(in.viewCosine);
        }
        return in;
    }

    void shadeLights(miState* s, VornBaseState& base, const FurInputs& in, const Passes& passes,
                     FurTotals& totals) const {
        miInteger lightCount = 0;
        miTag* lights = nullptr;
        mi_instance_lightlist(&lightCount, &lights, s);
        for (miInteger i = 0; lights != nullptr && i < lightCount; ++i) {
            // The light data is shared through the base state. Resetting it for each light keeps
            // one that does not fill it from inheriting the values of the light before.
            base.lightData = defaultLightDataArray;
            const FurLightShadow shadow = lightShadowOf(s, lights[i]);
            const miScalar weight = lightWeightAt(shadow, in.t);
            // The weight depends on the light and t alone, so a faint light is dropped before it
            // is sampled at all.
            if (weight >= smallestLightWeight) {
                shadeLight(s, base.lightData, in, passes, lights[i], shadow, weight, totals);
            }
        }
    }

    // Sums the samples of one light, then adds their average to the totals. The average divides by
    // n, the count that sampleLight maintains, while k counts the samples delivered: with n = 4
    // and three samples of 0.8, the light adds 2.4 / 4 = 0.6.
    void shadeLight(miState* s, LightData& light, const FurInputs& in, const Passes& passes, miTag lightTag,
                    const FurLightShadow& shadow, miScalar weight, FurTotals& totals) const {
        FurTotals sums;
        miInteger k = 0;
        miScalar lambert = 0.0f;
        miInteger n = 0;
        passes.beginLight();
        miColor Lc{};
        miVector L{};
        while (kelo::sampleLight(&Lc, &L, nullptr, s, lightTag, &n, light)) {
            passes.afterSample(Lc, lightTag);
            lambert += shadeSample(light, in, passes, shadow, weight, Lc, L, sums);
            ++k;
        }
        // Closes what beginLight opened, so it must come before the early return for a light
        // without samples.
        passes.endLight(n);
        if (n <= 0) {
            return;
        }
        const miScalar perSample = n > 1 ? 1.0f / static_cast<miScalar>(n) : 1.0f;
        totals.diffuse = totals.diffuse + sums.diffuse * perSample;
        if (in.level > 1) {
            totals.specular = totals.specular + sums.specular * perSample;
        }
        // The lambert pass averages over k, the samples that were really shaded, unlike the colour
        // totals.
        passes.scalar(PASS_LAMBERT_FACTOR, k > 1 ? lambert / static_cast<miScalar>(k) : lambert);
    }

    // One sample's terms and passes; returns its sine for the lambert pass.
    static miScalar shadeSample(const LightData& light, const FurInputs& in, const Passes& passes,
                                const FurLightShadow& shadow, miScalar weight, miColor Lc, const miVector& L,
                                FurTotals& sums) {
        const miColor& U = light.unshadowedColour;
        const miScalar cl = std::clamp(dotOf(in.tangent, L), -1.0f, 1.0f);
        const miScalar sl = sineOf(cl);
        // Lc is a copy, so the caller's colour stays unscaled; the passes have already received
        // that one in afterSample.
        Lc = miColor{Lc.r * weight, Lc.g * weight, Lc.b * weight, Lc.a};
        const miScalar w = farSideWeight(shadow, cl);
        if (w < 1.0f) {
            Lc = miColor{Lc.r * w, Lc.g * w, Lc.b * w, Lc.a};
        }
        // Gathers the sine and both dimming weights in one factor for the passes, matching what Lc
        // and sl apply to the colour below. A change to one side must be made on the other.
        const miScalar x = sl * weight * w;
        const miColor irradiance{x, x, x, 1.0f};
        passes.color(PASS_DIRECT_IRRADIANCE, irradiance, true);
        passes.opaque(PASS_DIRECT_IRRADIANCE_NO_SHADOW, U * x);
        passes.color(PASS_IRRADIANCE_SHADOW, irradiance, true);
        passes.scalar(PASS_IRRADIANCE_SHADOW_LUMINANCE, kelo::luminance(irradiance), true);
        const miColor d = in.diffuse * (x * in.shares.diffuse);
        passes.opaque(PASS_DIFFUSE, d, true);
        passes.opaque(PASS_DIFFUSE_NO_SHADOW, d * U);
        sums.diffuse = sums.diffuse + Lc * sl;
        miColor h{};
        if (in.level > 1) {
            // This is the cosine of the difference between the light's and the viewer's angles to
            // the tangent. It is 1 when they are equal, wherever the two stand around the hair,
            // which forms the cone. With both cosines 0.6 and both sines 0.8, c = 0.64 + 0.36 = 1.
            const miScalar c = sl * in.viewSine + cl * in.viewCosine;
            // raised() takes a logarithm, so zero and negative cosines must stop here; they give
            // no highlight.
            if (c > 0.0f) {
                const miScalar highlight = raised(c, in.power);
                sums.specular = sums.specular + Lc * highlight;
                h = in.specular * (highlight * weight * w * in.shares.highlight);
                passes.opaque(PASS_SPECULAR, h, true);
                passes.opaque(PASS_SPECULAR_NO_SHADOW, h * U);
            }
        }
        // At level 1, h is still zero and at level 3 the diffuse share is zero, so this sum fits
        // each level.
        const miColor b = d + h;
        passes.opaque(PASS_BEAUTY, b, true);
        passes.opaque(PASS_BEAUTY_NO_SHADOW, b * U);
        passes.opaque(PASS_SHADOW, b, true);
        passes.scalar(PASS_SHADOW_LUMINANCE, 0.3f * b.r + 0.59f * b.g + 0.11f * b.b, true);
        // The plain sine is returned, without the fur shadow weights.
        return sl;
    }

    // Applies material colours and opacity to the summed light. At level 2 with opacity 0.5,
    // ambient 0.1, diffuse 0.4 and highlight 0.2, a channel becomes 0.35.
    static void composeByLevel(const FurInputs& in, const FurTotals& totals, const Passes& passes,
                               SurfaceShaderReturnType& result) {
        const miScalar o = in.opacity;
        const miColor& Ca = in.ambient;
        const miColor lit = totals.diffuse * in.diffuse;
        const miColor highlight = totals.specular * in.specular;
        switch (in.level) {
        case 0:
            result.color = miColor{o * Ca.r, o * Ca.g, o * Ca.b, o};
            break;
        case 1:
            result.color = miColor{o * (Ca.r + lit.r), o * (Ca.g + lit.g), o * (Ca.b + lit.b), o};
            break;
        case 2:
            result.color = miColor{o * (Ca.r + lit.r + highlight.r), o * (Ca.g + lit.g + highlight.g),
                                   o * (Ca.b + lit.b + highlight.b), o};
            break;
        case 3:
            // The layer's colour is not scaled by opacity. Its alpha follows the average highlight
            // light before the specular colour: totals of 0.6 per channel at opacity 0.5 give
            // about 0.3, so the fur below shows where there is no highlight.
            result.color = miColor{highlight.r, highlight.g, highlight.b,
                                   o * (totals.specular.r + totals.specular.g + totals.specular.b) * 0.3333f};
            break;
        default:
            break;
        }
        // Ambient goes to the passes at the levels whose colour contains it, which leaves out the
        // highlight layer.
        if (in.level >= 0 && in.level <= 2 && passes.writes()) {
            const miColor ambient = Ca * o;
            passes.opaque(PASS_AMBIENT, ambient);
            passes.opaque(PASS_BEAUTY, ambient);
            passes.opaque(PASS_BEAUTY_NO_SHADOW, ambient);
        }
    }

    // The diffuse share of the irradiance, with indirect illumination on.
    static miColor indirectLight(miState* s, const FurInputs& in) {
        const miOptions* options = s->options;
        const bool indirectOn = options != nullptr && (options->globalIllumination != 0 ||
                                                       options->caustics != 0 || options->finalGather != 0);
        // Indirect light is a diffuse term, so it is limited to the levels with a diffuse colour
        // and no highlight layer. The test also avoids the irradiance call when the options have
        // all three sources off.
        if ((in.level != 1 && in.level != 2) || !indirectOn) {
            return miColor{0.0f, 0.0f, 0.0f, 0.0f};
        }
        const miColor irradiance = mi_compute_irradiance(s);
        // Dividing by pi turns irradiance into the light a diffuse surface sends out: an
        // irradiance of pi returns the diffuse colour itself.
        return irradiance * in.diffuse * inversePi;
    }

    // Indirect light brightens the colour but leaves the alpha alone, so it does not make the hair
    // denser. An alpha of 0.3 gives matte opacity 0.3 and transparency 0.7.
    static void finishResult(const miColor& indirect, const Passes& passes, SurfaceShaderReturnType& result) {
        result.color.r += indirect.r;
        result.color.g += indirect.g;
        result.color.b += indirect.b;
        const miScalar alpha = result.color.a;
        result.glow = miColor{0.0f, 0.0f, 0.0f, 0.0f};
        result.matteOpacity = miColor{alpha, alpha, alpha, 0.0f};
        result.transparency = miColor{1.0f - alpha, 1.0f - alpha, 1.0f - alpha, 0.0f};
        if (passes.writes()) {
            passes.opaque(PASS_INDIRECT, indirect);
            passes.opaque(PASS_BEAUTY, indirect);
            passes.opaque(PASS_BEAUTY_NO_SHADOW, indirect);
        }
    }
};

} // namespace

// Sets up the noise that both readSet versions draw on. The specialisation must stand before the
// export line, since using the general template first would make it ill-formed.
template <> struct kelo::ShaderLevelHooks<FurClass> {
    static void init(miState* state) { kelo::furNoiseInit(state); }
    static void exit(miState*) {}
};

KELO_SHADER_EXPORTS(keloVornFur, FurClass, SurfaceShaderReturnType)
