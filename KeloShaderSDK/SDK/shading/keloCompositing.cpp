/*
 * Turns the separately computed lighting components of a surface into its result record.
 * bc_construct translates a mode into light and shadow switches and a component mask, kept in the
 * context; bc_composite later reads that mask to decide which components enter the colour and glow
 * and which are copied to their own slots. The context must therefore be constructed before
 * compositing. The result is only partly written, so the caller has to initialise it, including
 * its transparency, beforehand.
 */
#include "shading/keloCompositing.h"

#include "kelo/keloVornBaseState.h"
#include "vorn/mi_shader_api.h"

namespace {

constexpr miColor black{0.0f, 0.0f, 0.0f, 0.0f};
constexpr miUint shadowRatioOnlyMode = 2;
constexpr miUint renderModeDependentMode = 6;
// The mask of mode 6 when the rendering mode (query 142) is 0.
constexpr miUint indirectOnlyMask = COMPONENT_IRRADIANCE | COMPONENT_REFLECTION | COMPONENT_REFRACTION;

struct ModeDecision {
    miInteger useLights;
    miInteger useShadows;
    miUint componentMask;
};

// Indexed by mode, so the order of rows is fixed; row 0 also supplies the full mask of mode 6. A
// seventh row would take mode 6 away from its branch in bc_construct, which tests the table size
// first.
constexpr ModeDecision modeDecisions[] = {
    {1, 1, 0x74F}, // full beauty
    {1, 0, 0x797}, // beauty without shadows
    {1, 1, 0x020}, // shadow ratio only
    {0, 0, 0x001}, // ambient only
    {1, 0, 0x617}, // diffuse without shadows
    {1, 0, 0x180}, // specular and reflection without shadows
};

// The components as bc_composite receives them, null colours resolved.
struct Components {
    miColor ambient;
    miColor incandescence;
    miColor irradiance;
    // Two sums, here and in specularSums: [0] with shadows, [1] without.
    const miColor* diffuseSums;
    miScalar shadowRatio;
    const miColor* specularSums;
    // Null here and in the next two means absent: nothing is added and the result slot keeps its
    // value.
    const miColor* reflection;
    const miColor* refraction;
    const miColor* scatter;
    miColor transparency;
};

miColor colourOr(const miColor* colour) {
    return colour != nullptr ? *colour : black;
}

bool selects(miUint mask, miUint bit) {
    return (mask & bit) != 0;
}

// Alpha is left alone, as in addRgb, so the colour's alpha stays that of the diffuse sum it began
// with.
void setRgb(miColor& target, miScalar value) {
    target.r = target.g = target.b = value;
}

void addRgb(miColor& target, const miColor& value, miScalar factor = 1.0f) {
    target.r += factor * value.r;
    target.g += factor * value.g;
    target.b += factor * value.b;
}

// The first of the two sums whose bit is set, or null.
const miColor* selectedSum(miUint mask, const miColor* sums, miUint shadowedBit, miUint unshadowedBit) {
    if (sums == nullptr) {
        return nullptr;
    }
    // The shadowed sum wins when both bits are set, so the same light is not added twice.
    if (selects(mask, shadowedBit)) {
        return &sums[0];
    }
    return selects(mask, unshadowedBit) ? &sums[1] : nullptr;
}

void setMatte(SurfaceShaderReturnType& result, int matteMode, miScalar matteOpacity) {
    if (matteMode == 1) {
        setRgb(result.matteOpacity, matteOpacity);
    } else if (matteMode == 2) {
        // Reads the record's transparency, not the bc_composite argument, so the caller must have
        // stored it. With transparency 0.25 and matteOpacity 0.8 the channel becomes 0.75 * 0.8 =
        // 0.6.
        const miColor& t = result.transparency;
        result.matteOpacity.r = (1.0f - t.r) * matteOpacity;
        result.matteOpacity.g = (1.0f - t.g) * matteOpacity;
        result.matteOpacity.b = (1.0f - t.b) * matteOpacity;
    }
}

// The colour's diffuse, indirect, scatter and ambient part, dimmed by the
// transparency, then the incandescence.
miColor lightedColour(miUint mask, const Components& in) {
    const miColor* diffuse =
        selectedSum(mask, in.diffuseSums, COMPONENT_DIFFUSE, COMPONENT_DIFFUSE_UNSHADOWED);
    miColor c = diffuse != nullptr ? *diffuse : black;
    if (selects(mask, COMPONENT_IRRADIANCE)) {
        addRgb(c, in.irradiance);
    }
    if (in.scatter != nullptr && selects(mask, COMPONENT_SCATTER)) {
        addRgb(c, *in.scatter);
    }
    if (selects(mask, COMPONENT_AMBIENT)) {
        addRgb(c, in.ambient);
    }
    // Must come before the incandescence, which a transparent surface keeps in full: with
    // transparency 0.25, a sum of 0.8 and incandescence 0.5 give 0.6 + 0.5 = 1.1.
    c.r *= 1.0f - in.transparency.r;
    c.g *= 1.0f - in.transparency.g;
    c.b *= 1.0f - in.transparency.b;
    if (selects(mask, COMPONENT_INCANDESCENCE)) {
        addRgb(c, in.incandescence);
    }
    return c;
}

void composeColourAndGlow(SurfaceShaderReturnType& result, miUint mask, const Components& in,
                          miScalar glowIntensity, miScalar specularGlow, int hide) {
    miColor& c = result.color;
    miColor& g = result.glow;
    c = lightedColour(mask, in);
    // Taken before the highlight joins the colour, because specular and reflection glow by their
    // own factor. With c.r 0.5, glowIntensity 0.2, a highlight of 1 and specularGlow 0.3, the glow
    // is 0.1 + 0.3 = 0.4 and the colour 1.5.
    g.r = c.r * glowIntensity;
    g.g = c.g * glowIntensity;
    g.b = c.b * glowIntensity;
    if (const miColor* s =
            selectedSum(mask, in.specularSums, COMPONENT_SPECULAR, COMPONENT_SPECULAR_UNSHADOWED)) {
        addRgb(c, *s);
        addRgb(g, *s, specularGlow);
    }
    if (in.reflection != nullptr && selects(mask, COMPONENT_REFLECTION)) {
        addRgb(c, *in.reflection);
        addRgb(g, *in.reflection, specularGlow);
    }
    // Hiding blackens the colour and leaves out the refraction, but the glow gathered above
    // remains. Refraction adds no glow in either case.
    if (hide != 0) {
        setRgb(c, 0.0f);
    } else if (in.refraction != nullptr && selects(mask, COMPONENT_REFRACTION)) {
        addRgb(c, *in.refraction);
    }
}

void copyIfSelected(miUint mask, miUint bit, const miColor* component, miColor& slot) {
    if (component != nullptr && selects(mask, bit)) {
        slot = *component;
    }
}

// The slots receive the components as passed in, not dimmed by the transparency, so with a
// transparent surface they do not add up to the composed colour. Unselected slots are left
// untouched.
void copyComponents(SurfaceShaderReturnType& result, miUint mask, const Components& in) {
    copyIfSelected(mask, COMPONENT_AMBIENT, &in.ambient, result.ambient);
    copyIfSelected(mask, COMPONENT_INCANDESCENCE, &in.incandescence, result.incandescence);
    copyIfSelected(mask, COMPONENT_IRRADIANCE, &in.irradiance, result.irradiance);
    // Tested here because the address of element 1 of a null array would not be null, and
    // copyIfSelected could not catch it.
    if (in.diffuseSums != nullptr) {
        copyIfSelected(mask, COMPONENT_DIFFUSE, &in.diffuseSums[0], result.diffuse);
        copyIfSelected(mask, COMPONENT_DIFFUSE_UNSHADOWED, &in.diffuseSums[1], result.diffuseUnshadowed);
    }
    if (selects(mask, COMPONENT_SHADOW_RATIO)) {
        setRgb(result.shadowRatio, in.shadowRatio);
    }
    if (in.specularSums != nullptr) {
        copyIfSelected(mask, COMPONENT_SPECULAR, &in.specularSums[0], result.specular);
        copyIfSelected(mask, COMPONENT_SPECULAR_UNSHADOWED, &in.specularSums[1], result.specularUnshadowed);
    }
    copyIfSelected(mask, COMPONENT_REFLECTION, in.reflection, result.reflection);
    copyIfSelected(mask, COMPONENT_REFRACTION, in.refraction, result.refraction);
    copyIfSelected(mask, COMPONENT_SCATTER, in.scatter, result.scatter);
}

} // namespace

void bc_construct(BcContext* context, miUint mode, miState* state) {
    if (context == nullptr) {
        return;
    }
    // Stored for every mode, since bc_composite tests it for mode 2. A mode above 6 sets nothing
    // else, leaving the switches and the mask as they were.
    context->mode = static_cast<miInteger>(mode);
    if (mode < sizeof modeDecisions / sizeof modeDecisions[0]) {
        const ModeDecision& decision = modeDecisions[mode];
        context->useLights = decision.useLights;
        context->useShadows = decision.useShadows;
        context->componentMask = decision.componentMask;
    } else if (mode == renderModeDependentMode) {
        miInteger renderMode = 0;
        // A failed query counts as rendering mode 0: lights off and the indirect components only.
        const bool full = mi_query(miQ_RENDER_MODE, state, 0, &renderMode) && renderMode != 0;
        context->useLights = full ? 1 : 0;
        context->useShadows = 1;
        context->componentMask = full ? modeDecisions[0].componentMask : indirectOnlyMask;
    }
}

void bc_composite(const BcContext* context, SurfaceShaderReturnType* result, const miColor* ambient,
                  const miColor* incandescence, const miColor* irradiance, const miColor* diffuseSums,
                  miScalar shadowRatio, const miColor* specularSums, const miColor* reflection,
                  const miColor* refraction, const miColor* scatter, const miColor* transparency,
                  miScalar glowIntensity, miScalar specularGlow, int hide, int matteMode,
                  miScalar matteOpacity) {
    if (context == nullptr || result == nullptr) {
        return;
    }
    // In this mode the ratio travels in the matte channel and no other field is written, whatever
    // the matte mode.
    if (static_cast<miUint>(context->mode) == shadowRatioOnlyMode) {
        setRgb(result->matteOpacity, shadowRatio);
        return;
    }
    if (matteMode == 0) {
        setRgb(result->matteOpacity, VORN_NO_MATTE);
        return;
    }
    setMatte(*result, matteMode, matteOpacity);
    const Components in{colourOr(ambient),
                        colourOr(incandescence),
                        colourOr(irradiance),
                        diffuseSums,
                        shadowRatio,
                        specularSums,
                        reflection,
                        refraction,
                        scatter,
                        colourOr(transparency)};
    const miUint mask = context->componentMask;
    composeColourAndGlow(*result, mask, in, glowIntensity, specularGlow, hide);
    copyComponents(*result, mask, in);
    result->opacity.r = 1.0f - in.transparency.r;
    result->opacity.g = 1.0f - in.transparency.g;
    result->opacity.b = 1.0f - in.transparency.b;
}

// bc_construct acquires nothing, so there is nothing to release.
void bc_destruct(BcContext*) {}
