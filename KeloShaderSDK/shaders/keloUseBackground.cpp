// keloVornUseBackground: the matte material of objects that stand in for the
// background. It shows what lies behind the object (an image source along the
// ray, else the environment), darkened where the lights are shadowed and where
// the surface is occluded, adds mirror or blurred reflections, and reports a
// matte opacity so that the object composites as a shadow and reflection
// catcher. Its own light loop only measures the shadows.
#include "shaders/keloUseBackground.h"
#include "services/keloMessages.h"

#include "foundation/keloBaseStateAccess.h"
#include "foundation/keloSavedValue.h"
#include "foundation/keloVectorMath.h"
#include "kelo/keloVornState.h"
#include "lights/keloBackSide.h"
#include "lights/keloLightSample.h"
#include "lights/keloMaterialPasses.h"
#include "shading/keloImageSourceLookup.h"
#include "shading/keloObjectIrradianceOptions.h"
#include "surface/keloSurfaceResult.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using kelo::operator*;
using kelo::operator+;
using kelo::operator-;

namespace {

// Finds the background colour behind the surface, multiplies it by a shade made from shadows and
// occlusion, and adds a traced reflection. The call operator fixes the order: the normal input
// comes first because the mirror direction depends on it, the shade must be known before the
// matte, and the reflection may still raise the matte and the colour before the passes are
// written. The steps communicate through the shader state and the base state, whose ray weight is
// scaled down around each group of rays and whose accumulators are reset for each reflection ray.
constexpr miScalar pi = 3.14159265358979f;
// How far above the geometric surface a connected normal is lifted when it points below it.
constexpr miScalar normalPush = 0.0015f;
// At or below this summed luminance no ratio is formed, which avoids dividing by a value near
// zero.
constexpr miScalar smallestLight = 0.00001f;
constexpr miUchar frontFace = 'f';

// The ray weight is compared with the importance cut-offs by its strongest channel, so a pure red
// weight of 0.5 counts as 0.5. Alpha is ignored.
miScalar largestChannel(const miColor& c) {
    return std::max({c.r, c.g, c.b});
}

void scaleRgb(miColor& c, const miColor& s) {
    c.r *= s.r;
    c.g *= s.g;
    c.b *= s.b;
}

void scaleRgb(miColor& c, miScalar s) {
    scaleRgb(c, miColor{s, s, s, 1.0f});
}

// A ray type the object shows the background for, all the way up the chain.
bool seenByPrimaryRays(const miState* s) {
    // A state with a scanline is accepted at once, whatever its type; the chain is not walked.
    if (s->scanline != 0) {
        return true;
    }
    // One ancestor of another type is enough to refuse: a transparency ray below a reflection ray
    // is refused although its own type is allowed.
    for (const miState* up = s; up != nullptr; up = up->parent) {
        if (up->type != miRAY_EYE && up->type != miRAY_TRANSPARENT && up->type != miRAY_DERIVED) {
            return false;
        }
    }
    return true;
}

// The base state's accumulators that reflection rays change.
struct SavedAccumulators {
    // Has to be built before the first ray is traced, since the trace loop overwrites these three
    // values for each ray.
    explicit SavedAccumulators(VornBaseState& base)
        : glow(base.glowSum), matte(base.matte), transparency(base.transparency) {}
    kelo::SavedValue<miColor> glow;
    kelo::SavedValue<miColor> matte;
    kelo::SavedValue<miColor> transparency;
};

// The reflection and what it does to the matte.
struct Reflection {
    // The mean over the rays after tracing; reflect then multiplies it by the specular weight, and
    // that product goes to the reflection pass.
    miColor color{0.0f, 0.0f, 0.0f, 0.0f};
    miColor transparency{0.0f, 0.0f, 0.0f, 0.0f}; // summed over the rays, mode 2
    bool traced = false;
};

// The cone of a blurred reflection around R.
struct ReflectionCone {
    miVector axis;
    // These axes are used when R runs along z: the side vector would then have length zero and
    // could not be normalised, while x and y are already perpendicular to R.
    miVector t1{1.0f, 0.0f, 0.0f};
    miVector t2{0.0f, 1.0f, 0.0f};
    miScalar spread; // 1 - cos of the half-angle

    // A blur of 1 gives a half-angle of 90 degrees and a spread of 1; 0.5 gives 45 degrees and
    // about 0.293; 0 gives a spread of 0, which collapses the cone to R.
    ReflectionCone(const miVector& R, miScalar blur) : axis(R), spread(1.0f - std::cos(blur * pi * 0.5f)) {
        if (R.x != 0.0f || R.y != 0.0f) {
            // The dot product with R is R.x * R.y - R.y * R.x = 0, so side is perpendicular to R,
            // and the cross product supplies the third axis.
            const miVector side{R.y, -R.x, 0.0f};
            t1 = kelo::normalised(side);
            t2 = kelo::normalised(kelo::cross(R, side));
        }
    }

    // Maps two numbers from 0 to 1 to a direction in the cone: xi[0] turns around the axis, xi[1]
    // moves away from it. Taking the cosine, not the angle, evenly between 1 and 1 - spread
    // spreads the directions evenly over the solid angle. With a spread of 0.293 and xi[1] = 0.5
    // the cosine is about 0.854. The axis must have unit length for the result to have it too.
    miVector direction(const double* xi) const {
        const miScalar cosTheta = 1.0f - static_cast<miScalar>(xi[1]) * spread;
        // The lower bound keeps the root defined should the cosine leave the range -1 to 1.
        const miScalar sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
        const miScalar phi = 2.0f * pi * static_cast<miScalar>(xi[0]);
        return t1 * (sinTheta * std::cos(phi)) + t2 * (sinTheta * std::sin(phi)) + axis * cosTheta;
    }
};

class UseBackgroundClass
    : public Material<UseBackgroundParameters, ShaderHelper<UseBackgroundParameters>, kelo::shaderVersion> {
  public:
    using Material::Material;
    using Passes = kelo::MaterialPasses<UseBackgroundClass>;
    using P = UseBackgroundParameters;

    // Fails only without a base state, before the shader state is touched. Rays that are not shown
    // the background succeed with a zeroed record.
    bool operator()(SurfaceShaderReturnType* room, miState* s, const P* p) const {
        VornBaseState* base = kelo::fetchVornBaseState(s);
        if (base == nullptr) {
            kelo::reportWarning("vorn_usebackground(): Internal state error.");
            return false;
        }
        // The normal input overwrites both values in the caller's state, so they are saved before
        // it is applied.
        const kelo::SavedValue<miVector> savedNormal(s->normal);
        const kelo::SavedValue<miScalar> savedDotNd(s->dot_nd);
        applyNormalInput(s, p);
        kelo::ResultRoom<SurfaceShaderReturnType> roomed(room, s);
        SurfaceShaderReturnType& result = roomed.record();
        // Slots that are not set below have to read as zero, and the early return hands out this
        // record as it is.
        std::memset(static_cast<void*>(&result), 0, sizeof result);
        // Shadow rays need their own test, because seenByPrimaryRays accepts any type once the
        // scanline is set.
        if (s->type == miRAY_SHADOW || !seenByPrimaryRays(s)) {
            return true;
        }
        const miColor background = backgroundOf(s, p);
        // With a mask of 1 and a quarter of the light shadowed the shade is 0.75; a mask of 0
        // leaves it at 1.
        miScalar shade = 1.0f - kelo::readParameter(s, p->shadowMask) * shadowRatio(s, *base, p);
        shade = occluded(s, *base, p, shade);
        result.color = miColor{background.r * shade, background.g * shade, background.b * shade, 0.0f};
        const miInteger mode = kelo::readParameter(s, p->matteOpacityMode);
        const miScalar matte = kelo::readParameter(s, p->matteOpacity);
        // Outside mode 1 the matte follows the darkening: a shade of 0.75 and a matte opacity of 1
        // give 0.25, and an unshaded point gives 0. Mode 2 starts from the same value.
        const miScalar m = mode == 1 ? matte : (1.0f - shade) * matte;
        result.matteOpacity = miColor{m, m, m, 0.0f};
        // Adds to the colour and may raise the matte in result, so it has to run before the beauty
        // passes are written.
        const Reflection reflection = reflect(s, *base, p, mode, matte, result);
        const Passes passes(*this, s);
        if (passes.writes()) {
            passes.opaque(PASS_REFLECTION, reflection.color);
            passes.opaque(PASS_BEAUTY, result.color);
            passes.opaque(PASS_BEAUTY_NO_SHADOW, result.color);
        }
        return true;
    }

  private:
    static void applyNormalInput(miState* s, const P* p) {
        if (!kelo::isParameterConnected(s, &p->normalCamera)) {
            return;
        }
        miVector N = kelo::readParameter(s, p->normalCamera);
        const miScalar below = kelo::dot(N, s->normalGeom);
        // A normal below the geometric surface is lifted just above it. For a unit normalGeom and
        // a dot product of -0.2, adding 0.2015 of it makes the dot product 0.0015 before
        // normalising.
        if (below < 0.0f) {
            N = kelo::normalised(N + s->normalGeom * (normalPush - below));
        }
        s->normal = N;
        // Must follow the new normal: traceReflection combines dot_nd and normal, and a stale
        // value would bend the mirror direction.
        s->dot_nd = kelo::dot(s->dir, N);
    }

    // The image source along the ray, else the environment, else black.
    static miColor backgroundOf(miState* s, const P* p) {
        miColor background{0.0f, 0.0f, 0.0f, 0.0f};
        miTag source = 0;
        // The count is tested before element 0 is read. A failed read or lookup falls through to
        // the environment.
        if (p->imagePlanes.count >= 1 && kelo::readParameterElement(s, p->imagePlanes, 0, source) &&
            kelo::lookUpImageSource(&background, s, source)) {
            return background;
        }
        // The state's own environment takes precedence over the camera's; 0 means there is none.
        const miTag environment = s->environment != 0    ? s->environment
                                  : s->camera != nullptr ? s->camera->environment
                                                         : 0;
        if (environment == 0 ||
            !mi_call_shader_x(&background, miSHADER_ENVIRONMENT, s, environment, nullptr)) {
            // Resets the colour, as a failing environment shader may already have written to it.
            background = miColor{0.0f, 0.0f, 0.0f, 0.0f};
        }
        return background;
    }

    // The share of the lights' luminance that shadows take, over both sides of
    // a two-sided surface.
    static miScalar shadowRatio(miState* s, VornBaseState& base, const P* p) {
        const kelo::SavedValue<miColor> weight(base.rayWeight);
        scaleRgb(base.rayWeight, kelo::readParameter(s, p->shadowMask));
        miScalar total = 0.0f;
        miScalar shadowed = 0.0f;
        miInteger lightCount = 0;
        miTag* lights = nullptr;
        mi_instance_lightlist(&lightCount, &lights, s);
        for (miInteger i = 0; lights != nullptr && i < lightCount; ++i) {
            // Starts each light from the defaults, so that nothing set while sampling the previous
            // light carries over.
            base.lightData = defaultLightDataArray;
            measureSide(s, base.lightData, lights[i], total, shadowed);
            if (s->primitive != nullptr) {
                // The second measurement runs while this object holds the state turned to the back
                // side; its scope must therefore enclose the call.
                const kelo::BackSide back(*s, base.lightData);
                measureSide(s, base.lightData, lights[i], total, shadowed);
            }
        }
        // Shadowed light of 0.5 out of a total of 2 gives 0.25. Without lights both sums are 0 and
        // so is the result, which leaves the shade at 1.
        return total > smallestLight ? shadowed / total : shadowed;
    }

    // Adds one light's mean over its samples to the running sums, so a light with many samples
    // weighs no more than one with few. Two samples of luminance 1, one of them fully shadowed and
    // both facing the light, add 1 to total and 0.5 to shadowed.
    static void measureSide(miState* s, LightData& light, miTag tag, miScalar& total, miScalar& shadowed) {
        miScalar sideTotal = 0.0f;
        miScalar sideShadowed = 0.0f;
        miInteger n = 0;
        miColor color{};
        miVector direction{};
        miScalar dotNL = 0.0f;
        while (kelo::sampleLight(&color, &direction, &dotNL, s, tag, &n, light)) {
            if (light.flipped != 0) {
                dotNL = -dotNL;
            }
            const miScalar lum = kelo::luminance(light.unshadowedColour);
            sideTotal += lum;
            // Light from behind this side still counts in the total but not as shadowed, so it
            // lowers the ratio.
            if (dotNL > 0.0f) {
                sideShadowed += lum * light.shadowFraction;
            }
        }
        // A light that yields no sample adds nothing, and the division by n is avoided.
        if (n > 0) {
            total += sideTotal / static_cast<miScalar>(n);
            shadowed += sideShadowed / static_cast<miScalar>(n);
        }
    }

    // The shade after occlusion: shade x (1 - o) x occlusionAmount.
    static miScalar occluded(miState* s, VornBaseState& base, const P* p, miScalar shade) {
        const miScalar amount = kelo::readParameter(s, p->occlusionAmount);
        // The negated comparison also turns away an amount that is not a number.
        if (s->options == nullptr || s->options->finalGather == 0 || !(amount > 0.0f)) {
            return shade;
        }
        const kelo::SavedValue<miColor> weight(base.rayWeight);
        scaleRgb(base.rayWeight, amount);
        const miScalar m = largestChannel(base.rayWeight);
        if (!(m > base.importanceLow)) {
            return shade;
        }
        IrradianceOptions options{};
        getObjectUserData(&options, s);
        // Here the weight lies strictly between the two cut-offs, so the divisor is positive and
        // the share is between 0 and 1. Cut-offs of 0.1 and 0.3 with a weight of 0.2 halve 64 rays
        // to 32.
        if (m < base.importanceHigh) {
            // An object without options of its own takes the renderer's, so that there is a ray
            // count to scale.
            if (options.size == 0) {
                options = kelo::irradianceOptionsFromRenderer(*s->options);
            }
            const miScalar share = (m - base.importanceLow) / (base.importanceHigh - base.importanceLow);
            options.finalGatherRays =
                static_cast<miInteger>(static_cast<miScalar>(options.finalGatherRays) * share);
        }
        // At least one ray: a count cut to 0 would divide the weight by zero.
        const miInteger rays = std::max(options.size > 0 ? options.finalGatherRays : s->options->fgRays, 1);
        if (options.size > 0) {
            options.finalGatherRays = rays;
        }
        // Each final gather ray carries its part of the weight, so the count has to be settled
        // first.
        scaleRgb(base.rayWeight, 1.0f / static_cast<miScalar>(rays));
        const miColor radiance = mi_compute_avg_radiance(s, frontFace, options.size > 0 ? &options : nullptr);
        // The alpha of the gathered radiance serves as the occlusion. With a shade of 0.8, an
        // alpha of 0.25 and an amount of 1 the new shade is 0.6.
        const miScalar o = std::clamp(radiance.a, 0.0f, 1.0f);
        return shade * (1.0f - o) * amount;
    }

    static Reflection reflect(miState* s, VornBaseState& base, const P* p, miInteger mode, miScalar matte,
                              SurfaceShaderReturnType& result) {
        Reflection reflection;
        // Refractions count as well: with a limit of 1 only a state at level 0 for both traces a
        // reflection.
        const miInteger depth = s->reflectionLevel + s->refractionLevel;
        if (s->options == nullptr || s->options->reflectionsOnly == 0 ||
            depth >= kelo::readParameter(s, p->reflectionLimit)) {
            return reflection;
        }
        const miColor S = kelo::readParameter(s, p->specularColor) * kelo::readParameter(s, p->reflectivity);
        const kelo::SavedValue<miColor> weight(base.rayWeight);
        // In mode 2 the rays also determine the matte, so the weight must not fall below it: a
        // specular weight of 0.1 with a matte of 1 is traced at 1, where the other modes use 0.1.
        const miColor scale =
            mode == 2 ? miColor{std::max(S.r, matte), std::max(S.g, matte), std::max(S.b, matte), 1.0f}
                      : miColor{S.r, S.g, S.b, 1.0f};
        scaleRgb(base.rayWeight, scale);
        const miScalar m = largestChannel(base.rayWeight);
        if (!(m > base.importanceLow)) {
            return reflection;
        }
        traceReflection(s, base, p, mode, m, reflection);
        // The rays come back without the specular weight, which so far only scaled their
        // importance; it is applied here once.
        reflection.color =
            miColor{reflection.color.r * S.r, reflection.color.g * S.g, reflection.color.b * S.b, 0.0f};
        result.color = result.color + reflection.color;
        result.color.a = 0.0f;
        if (mode == 2) {
            const miColor& t = reflection.transparency;
            // The reflection can only raise the matte. A mean transparency of 0.3 and a matte of 1
            // lift 0.25 to 0.7; rays that leave the transparency at 1 contribute 0.
            result.matteOpacity.r = std::max(result.matteOpacity.r, (1.0f - t.r) * matte);
            result.matteOpacity.g = std::max(result.matteOpacity.g, (1.0f - t.g) * matte);
            result.matteOpacity.b = std::max(result.matteOpacity.b, (1.0f - t.b) * matte);
        }
        return reflection;
    }

    static bool mirrorOnly(miState* s, const VornBaseState& base, const P* p) {
        const miInteger depth = s->reflectionLevel + s->refractionLevel;
        // The stricter of the material's limit and the base state's limit applies.
        const miInteger blurLimit =
            std::min(kelo::readParameter(s, p->reflectionBlurLimit), base.reflectionBlurDepthLimit);
        miInteger renderMode = 0;
        const bool simplified = mi_query(miQ_RENDER_MODE, s, 0, &renderMode) && renderMode != 0;
        return !(kelo::readParameter(s, p->reflectionBlur) > 0.0f) || depth >= blurLimit || simplified;
    }

    // The number of blurred rays, fewer for a weight below the upper cut-off.
    static miInteger blurredRays(miState* s, const VornBaseState& base, const P* p, miScalar m) {
        miInteger n = std::max(kelo::readParameter(s, p->reflectionRays), 1);
        const miScalar low = base.importanceLow;
        const miScalar high = base.importanceHigh;
        if (m < high && high > low) {
            // Runs linearly from 1 ray at the lower cut-off to n at the upper one. For n = 16,
            // cut-offs 0 and 1 and a weight of 0.5 this gives 8.5, cut to 8 rays.
            const miScalar scaled = (static_cast<miScalar>(n) * (m - low) + (high - m)) / (high - low);
            n = std::max(static_cast<miInteger>(scaled), 1);
        }
        return n;
    }

    static void traceReflection(miState* s, VornBaseState& base, const P* p, miInteger mode, miScalar m,
                                Reflection& reflection) {
        const SavedAccumulators saved(base);
        // The mirror formula d - 2(d.N)N; it needs a unit normal and a dot_nd that belongs to it.
        const miVector R = s->dir - s->normal * (2.0f * s->dot_nd);
        const bool mirror = mirrorOnly(s, base, p);
        const miInteger n = mirror ? 1 : blurredRays(s, base, p, m);
        if (!mirror) {
            // The rays share the weight, so that a blurred reflection as a whole counts as much as
            // one mirror ray.
            scaleRgb(base.rayWeight, 1.0f / static_cast<miScalar>(n));
        }
        const ReflectionCone cone(R, mirror ? 0.0f : kelo::readParameter(s, p->reflectionBlur));
        miColor sum{0.0f, 0.0f, 0.0f, 0.0f};
        for (miInteger i = 0; i < n; ++i) {
            miVector direction = mirror ? R : blurredDirection(s, cone, i);
            // Cleared for each ray, otherwise the glow, matte and transparency of one ray would
            // leak into the next. Transparency starts at 1, meaning nothing has been hit yet.
            base.glowSum = miColor{0.0f, 0.0f, 0.0f, 0.0f};
            base.matte = miColor{0.0f, 0.0f, 0.0f, 0.0f};
            base.transparency = miColor{1.0f, 1.0f, 1.0f, 1.0f};
            miColor color{0.0f, 0.0f, 0.0f, 0.0f};
            (void)mi_trace_reflection(&color, s, &direction);
            sum = sum + miColor{color.r, color.g, color.b, 0.0f};
            if (mode == 2) {
                reflection.transparency =
                    reflection.transparency +
                    miColor{base.transparency.r, base.transparency.g, base.transparency.b, 0.0f};
            }
        }
        // Turns the sums into means, so brightness and matte do not grow with the number of rays.
        if (n > 1) {
            const miScalar perRay = 1.0f / static_cast<miScalar>(n);
            sum = sum * perRay;
            reflection.transparency = reflection.transparency * perRay;
        }
        reflection.color = sum;
        reflection.traced = true;
    }

    // A direction of the cone, kept above the geometric surface.
    static miVector blurredDirection(miState* s, const ReflectionCone& cone, miInteger i) {
        double xi[2] = {0.0, 0.0};
        miInteger instance = i;
        (void)mi_sample(xi, &instance, s, 2, nullptr);
        miVector direction = cone.direction(xi);
        const miScalar below = kelo::dot(direction, s->normalGeom);
        // The part below the surface is taken out and a little more added: for a unit normalGeom a
        // dot product of -0.2 becomes 0.01 before normalising.
        if (below < 0.0f) {
            direction = kelo::normalised(direction - s->normalGeom * (below - 0.01f));
        }
        return direction;
    }
};

} // namespace

KELO_SHADER_EXPORTS(keloVornUseBackground, UseBackgroundClass, SurfaceShaderReturnType)
