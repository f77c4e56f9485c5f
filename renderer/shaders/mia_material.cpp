// Stand-in for the renderer's "mia_material" (standin_shaders.h). Per light
// it reports each sample to the callbacks of "miAMCB" (begin, one report per
// sample with the diffuse and highlight sums so far, end), averages the
// light's samples, and adds its indirect and incandescent colours and a
// mirror reflection. The outputs go into the slots of "miXMST" when the
// record is there, which is then marked filled. A shadow ray sees it opaque.
#include "standin_lighting.h"
#include "standin_shaders.h"
#include "vorn/mi_mia_records.h"

#include <algorithm>
#include <cstring>

namespace {

using vorn::standin::LightSampleSeen;

// Keeps the alpha of the sum and ignores that of the addend, so the final colour keeps the alpha
// of 1 it starts with.
void add(miColor& sum, const miColor& c) {
    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a};
}

// Passing white as the light turns this into a plain scaling by w, which the averaging and the
// mirror use.
miColor scaled(const miColor& c, const miColor& light, miScalar w) {
    return {c.r * light.r * w, c.g * light.g * w, c.b * light.b * w, 0.0f};
}

// The callbacks the adapter installed, or none.
MiaCallbackRecord installedCallbacks(miState* state) {
    // Starts zeroed, so a missing or too short record leaves every callback null, and the callers
    // test each one before the call. The copy also keeps the same callbacks in use for the whole
    // light loop.
    MiaCallbackRecord callbacks{};
    miInteger size = 0;
    const void* record = mi_shaderstate_get(state, MIA_CALLBACK_RECORD_KEY, &size);
    if (record != nullptr && size >= static_cast<miInteger>(sizeof callbacks)) {
        std::memcpy(&callbacks, record, sizeof callbacks);
    }
    return callbacks;
}

// Serves both as the running sums of one light and as the totals over the lights. `reflected` is
// the mirror colour as traced, `reflection` the same colour times the reflectivity.
struct MiaOutputs {
    miColor diffuse{};
    miColor specular{};
    miColor irradiance{};
    miColor reflected{};
    miColor reflection{};
};

// Sums each light's samples in `light` and adds their mean to `out` when the light ends. The two
// reflection members stay zero here; traceMirror fills them afterwards.
MiaOutputs lightMaterial(miState* state, const StandinMiaMaterialParameters& p) {
    const MiaCallbackRecord callbacks = installedCallbacks(state);
    MiaOutputs out;
    MiaLightSample report{};
    MiaOutputs light;
    vorn::standin::forEachLightSample(
        state,
        [&](miTag) {
            // The sums must start over for each light, or the next light's reports and mean would
            // include the previous one.
            light = MiaOutputs{};
            if (callbacks.begin != nullptr) {
                callbacks.begin(callbacks.data);
            }
        },
        [&](const LightSampleSeen& s) {
            // Light from behind the surface adds nothing to diffuse and irradiance, while the
            // report below passes on the unclamped cosine.
            const miScalar cosine = std::max(s.dotNL, 0.0f);
            add(light.diffuse, scaled(p.diffuse, s.color, cosine));
            add(light.specular, scaled(p.specular, s.color,
                                       vorn::standin::highlight(state, s.direction, s.dotNL, p.shininess)));
            add(light.irradiance, scaled({1, 1, 1, 1}, s.color, cosine));
            if (callbacks.sample != nullptr) {
                // Built afresh for each sample, so nothing a callback writes into it reaches the
                // next report or the sums. It carries the sums so far, not the single sample:
                // diffuse samples of 0.2 and 0.3 are reported as 0.2 and then 0.5, and the light
                // finally adds their mean, 0.25.
                report = MiaLightSample{};
                report.diffuse = light.diffuse;
                report.specular = light.specular;
                std::fill(std::begin(report.diffuseWeight), std::end(report.diffuseWeight), 1.0f);
                std::fill(std::begin(report.specularWeight), std::end(report.specularWeight), 1.0f);
                report.lightColor = s.color;
                report.cosine = s.dotNL;
                report.light = s.light;
                callbacks.sample(&report, callbacks.data);
            }
        },
        [&](miTag, int samples) {
            // A light without samples still gets its begin and end calls; its share is then 0,
            // which avoids a division by zero.
            if (callbacks.end != nullptr) {
                callbacks.end(callbacks.data);
            }
            const miScalar share = samples > 0 ? 1.0f / static_cast<miScalar>(samples) : 0.0f;
            add(out.diffuse, scaled(light.diffuse, {1, 1, 1, 1}, share));
            add(out.specular, scaled(light.specular, {1, 1, 1, 1}, share));
            add(out.irradiance, scaled(light.irradiance, {1, 1, 1, 1}, share));
        });
    return out;
}

void traceMirror(miState* state, miScalar reflectivity, MiaOutputs& out) {
    // Without reflectivity no ray is traced, and both reflection outputs stay black.
    if (reflectivity <= 0.0f) {
        return;
    }
    miVector direction{};
    mi_reflection_dir(&direction, state);
    mi_trace_reflection(&out.reflected, state, &direction);
    out.reflection = scaled(out.reflected, {1, 1, 1, 1}, reflectivity);
}

void fillOutputRecord(miState* state, const StandinMiaMaterialParameters& p, const MiaOutputs& out,
                      const miColor& colour) {
    miInteger size = 0;
    void* record = mi_shaderstate_get(state, MIA_OUTPUT_RECORD_KEY, &size);
    // Without a record of full size the outputs are dropped, and the shader still returns its
    // colour.
    if (record == nullptr || size < static_cast<miInteger>(sizeof(MiaOutputRecord))) {
        return;
    }
    auto* output = static_cast<MiaOutputRecord*>(record);
    // Only the slots named here are written; the others keep what they held. Slot 3 takes the
    // unlit diffuse parameter, while slot 1 takes the lit result.
    output->slots[0] = colour;
    output->slots[1] = out.diffuse;
    output->slots[2] = out.irradiance;
    output->slots[3] = p.diffuse;
    output->slots[4] = out.specular;
    output->slots[7] = out.reflection;
    output->slots[9] = out.reflected;
    output->slots[16] = p.indirect;
    output->slots[20] = p.incandescence;
    output->filled = 1;
}

} // namespace

STANDIN_SHADER(standinMiaMaterial) {
    auto* result = static_cast<miColor*>(resultPointer);
    const auto* paras = static_cast<const StandinMiaMaterialParameters*>(parameterBlock);
    if (result == nullptr || state == nullptr || paras == nullptr) {
        return miFALSE;
    }
    // Answered before any light is sampled, so a shadow ray runs no callbacks and leaves the
    // output record alone.
    if (state->type == miRAY_SHADOW) {
        *result = miColor{0.0f, 0.0f, 0.0f, 0.0f};
        return miTRUE;
    }
    MiaOutputs out = lightMaterial(state, *paras);
    traceMirror(state, paras->reflectivity, out);
    miColor colour{0.0f, 0.0f, 0.0f, 1.0f};
    // Irradiance and the unweighted `reflected` are left out because diffuse and reflection
    // already contain them; adding them would count that light twice.
    for (const miColor& part :
         {out.diffuse, out.specular, paras->indirect, out.reflection, paras->incandescence}) {
        add(colour, part);
    }
    fillOutputRecord(state, *paras, out, colour);
    *result = colour;
    return miTRUE;
}
