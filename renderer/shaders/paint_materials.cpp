// Stand-ins for the renderer's car-paint, metallic-paint and fast
// subsurface-scattering materials (standin_shaders.h): per light the averaged
// samples light the base colour and the highlight, and each material adds a
// term of its own. Alpha 1.
#include "standin_lighting.h"
#include "standin_shaders.h"

#include <algorithm>
#include <cmath>

namespace {

using vorn::standin::LightSampleSeen;

// Used for one light's sums and for the totals alike; `ambient` is set only in the totals, as it
// does not depend on the lights.
struct PaintOutputs {
    miColor ambient{};
    miColor diffuse{};
    miColor specular{};
    miColor extra{};
};

// The material's own term of one light sample, before the light colour.
using ExtraTerm = miScalar (*)(const miState* state, const LightSampleSeen& sample);

// The product of the sines lies between -1 and 1 and depends on the point alone, so a sparkle
// stays at its place when the light moves. Above 0.6 the term is half the cosine: 0.8 gives 0.4.
// Elsewhere, and for light from behind, it is 0.
miScalar flakeSparkle(const miState* state, const LightSampleSeen& sample) {
    // Flakes lie in cells of the surface; a cell sparkles where its tilt meets the light.
    const miScalar cell = std::sin(41.0f * state->point.x) * std::sin(37.0f * state->point.y) *
                          std::sin(43.0f * state->point.z);
    return sample.dotNL > 0.0f && cell > 0.6f ? 0.5f * sample.dotNL : 0.0f;
}

// The squared factor is 0 where the surface faces the ray and grows to 1 at the silhouette. With a
// facing of 0.5 and a cosine of 0.8 the term is 0.8 * 0.25 = 0.2.
miScalar grazingEdge(const miState* state, const LightSampleSeen& sample) {
    const miScalar facing = std::fabs(state->dot_nd);
    return std::max(sample.dotNL, 0.0f) * (1.0f - facing) * (1.0f - facing);
}

// The term is 1 for light straight from behind (dotNL -1), about 0.29 at the terminator (dotNL 0)
// and 0 from dotNL 0.4 upwards, so light slightly in front still counts. It is the only one of the
// three terms that is not 0 for a negative dotNL.
miScalar scatteredThrough(const miState*, const LightSampleSeen& sample) {
    // Light from behind the surface, wrapped around its terminator.
    return std::clamp((0.4f - sample.dotNL) / 1.4f, 0.0f, 1.0f);
}

// Leaves the alpha of the sum alone; shadePaint sets the final alpha.
void addScaled(miColor& sum, const miColor& colour, const miColor& light, miScalar weight) {
    sum.r += colour.r * light.r * weight;
    sum.g += colour.g * light.g * weight;
    sum.b += colour.b * light.b * weight;
}

// The ambient term is computed once, outside the light loop, so it is there even when the instance
// has no lights. `extra` is called for each sample and must not be null.
PaintOutputs lightPaint(miState* state, const StandinPaintParameters& p, ExtraTerm extra) {
    PaintOutputs out;
    out.ambient = {p.ambient.r * p.base.r, p.ambient.g * p.base.g, p.ambient.b * p.base.b, 0.0f};
    PaintOutputs light;
    vorn::standin::forEachLightSample(
        state, [&](miTag) { light = PaintOutputs{}; },
        [&](const LightSampleSeen& s) {
            addScaled(light.diffuse, p.base, s.color, std::max(s.dotNL, 0.0f));
            addScaled(light.specular, p.specular, s.color,
                      vorn::standin::highlight(state, s.direction, s.dotNL, p.shininess));
            addScaled(light.extra, p.extra, s.color, extra(state, s));
        },
        [&](miTag, int samples) {
            // The share goes in as a grey light colour with weight 1, so that addScaled also does
            // the averaging; a light without samples adds 0.
            const miScalar share = samples > 0 ? 1.0f / static_cast<miScalar>(samples) : 0.0f;
            addScaled(out.diffuse, light.diffuse, {share, share, share, 0}, 1.0f);
            addScaled(out.specular, light.specular, {share, share, share, 0}, 1.0f);
            addScaled(out.extra, light.extra, {share, share, share, 0}, 1.0f);
        });
    return out;
}

miBoolean shadePaint(miColor* result, miState* state, const StandinPaintParameters* paras, ExtraTerm extra) {
    if (result == nullptr || state == nullptr || paras == nullptr) {
        return miFALSE;
    }
    const PaintOutputs out = lightPaint(state, *paras, extra);
    // The order of this array is the meaning of the `output` parameter, 0 to 4, and must stay in
    // step with it. All five are computed whichever one is chosen.
    const miColor outputs[] = {{out.ambient.r + out.diffuse.r + out.specular.r + out.extra.r,
                                out.ambient.g + out.diffuse.g + out.specular.g + out.extra.g,
                                out.ambient.b + out.diffuse.b + out.specular.b + out.extra.b, 0.0f},
                               out.ambient,
                               out.diffuse,
                               out.specular,
                               out.extra};
    // Keeps the index inside the array: an output of -3 gives the whole colour, 9 gives the
    // material's own term.
    const miInteger choice = std::clamp(paras->output, miInteger{0}, miInteger{4});
    *result = outputs[choice];
    // The sums carry no useful alpha, so it is set here for each choice, single terms included.
    result->a = 1.0f;
    return miTRUE;
}

} // namespace

STANDIN_SHADER(standinCarPaint) {
    auto* result = static_cast<miColor*>(resultPointer);
    const auto* paras = static_cast<const StandinPaintParameters*>(parameterBlock);
    return shadePaint(result, state, paras, flakeSparkle);
}

STANDIN_SHADER(standinMetallicPaint) {
    auto* result = static_cast<miColor*>(resultPointer);
    const auto* paras = static_cast<const StandinPaintParameters*>(parameterBlock);
    return shadePaint(result, state, paras, grazingEdge);
}

STANDIN_SHADER(standinFastSubsurface) {
    auto* result = static_cast<miColor*>(resultPointer);
    const auto* paras = static_cast<const StandinPaintParameters*>(parameterBlock);
    return shadePaint(result, state, paras, scatteredThrough);
}
