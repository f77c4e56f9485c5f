// The Default component policies of the Surface pipeline: each fills one
// component of a sample from named fields of the material's parameter block
// (read through the parameter rule at the moment of the call), so it serves
// any block that has those fields. Every compute takes the output colour, the
// state, the block and the helper before its own arguments and returns the
// output colour. The policies hold no data.
#pragma once

#include "foundation/keloParameters.h"
#include "kelo/keloIrradiance.h"
#include "kelo/keloReflection.h"
#include "kelo/keloRefraction.h"
#include "kelo/keloScatter.h"
#include "kelo/keloVornBaseState.h"

namespace kelo {

constexpr miColor noComponent{0.0f, 0.0f, 0.0f, 0.0f};

// A highlight of strength s in colour c, every channel scaled; none unless s > 0.
inline miColor* highlightComponent(miColor* out, miScalar s, const miColor& c) {
    *out = s > 0.0f ? miColor{c.r * s, c.g * s, c.b * s, c.a * s} : noComponent;
    return out;
}

} // namespace kelo

template <typename P, typename Helper> class DefaultAmbientMaterialColorComponent {
  public:
    miColor* compute(miColor* out, miState* state, const P* paras, const Helper&) const {
        *out = kelo::readParameter(state, paras->ambientColor);
        return out;
    }
};

// The ambient light's term: the colour it is given (the diffuse material colour).
template <typename P, typename Helper> class DefaultAmbientComponent {
  public:
    miColor* compute(miColor* out, miState*, const P*, const Helper&, const miColor* c) const {
        *out = *c;
        return out;
    }
};

template <typename P, typename Helper> class DefaultDiffuseMaterialColorComponent {
  public:
    miColor* compute(miColor* out, miState* state, const P* paras, const Helper&) const {
        *out = kelo::readParameter(state, paras->color);
        return out;
    }
};

// c x N.L x diffuse weight in every channel; nothing from behind the surface.
template <typename P, typename Helper> class DefaultDiffuseComponent {
  public:
    miColor* compute(miColor* out, miState* state, const P* paras, const Helper&, const miColor* c,
                     const miVector*, miScalar dotNL, const AreaLightData*) const {
        if (dotNL < 0.0f) {
            *out = kelo::noComponent;
            return out;
        }
        const miScalar w = dotNL * kelo::readParameter(state, paras->diffuse);
        *out = {c->r * w, c->g * w, c->b * w, c->a * w};
        return out;
    }
};

// No highlight.
template <typename P, typename Helper> class DefaultSpecularComponent {
  public:
    miColor* compute(miColor* out, miState*, const P*, const Helper&, const miVector*, const miVector*,
                     miScalar, const miVector*) const {
        *out = kelo::noComponent;
        return out;
    }
};

// No reflection.
template <typename P, typename Helper> class DefaultReflectionComponent {
  public:
    miColor* compute(miColor* out, miState*, const P*, const Helper&, const miVector*, int, const miScalar*,
                     miUint, FrameBufferRecord*, const PassTypeTable*, const miScalar*) const {
        *out = kelo::noComponent;
        return out;
    }
};

namespace kelo {

// The reflection of a material with a specular tail at weight w in colour S:
// compute_reflection over the tail's fields, its rgb scaled by S x w.
template <typename P>
miColor* weightedReflection(miColor* out, miState* state, const P* paras, const miColor& S, miScalar w,
                            int hide, const miScalar* glowIntensity, miUint count, FrameBufferRecord* records,
                            const PassTypeTable* table, const miScalar* writeFactor) {
    compute_reflection(out, w, &S, *glowIntensity, &paras->reflectedColor, &paras->reflectionLimit,
                       &paras->reflectionBlur, &paras->reflectionBlurLimit, &paras->reflectionRays, hide,
                       &state->normal, state->dot_nd, state, static_cast<int>(count), records, table,
                       writeFactor);
    *out = {S.r * w * out->r, S.g * w * out->g, S.b * w * out->b, out->a};
    return out;
}

} // namespace kelo

// The reflection of a material with a specular tail, weighted by its specular
// colour and reflectivity; black for a black specular colour or no reflectivity.
template <typename P, typename Helper> class DefaultSpecularReflectionComponent {
  public:
    miColor* compute(miColor* out, miState* state, const P* paras, const Helper& helper, const miVector*,
                     int hide, const miScalar* glowIntensity, miUint count, FrameBufferRecord* records,
                     const PassTypeTable* table, const miScalar* writeFactor) const {
        *out = kelo::noComponent;
        const miColor S = kelo::readParameter(state, paras->specularColor);
        if (helper.isBlack(S)) {
            return out;
        }
        const miScalar w = kelo::readParameter(state, paras->reflectivity);
        if (!(w > 0.0f)) {
            return out;
        }
        return kelo::weightedReflection(out, state, paras, S, w, hide, glowIntensity, count, records, table,
                                        writeFactor);
    }
};

// The reflection of a material whose helper holds its specular colour, at the
// weight `Weight::of` gives (state, block, helper); black for a black specular
// colour or no weight.
template <typename P, typename Helper, typename Weight> class SpecularReflectionByWeight {
  public:
    miColor* compute(miColor* out, miState* state, const P* paras, const Helper& helper, const miVector*,
                     int hide, const miScalar* glowIntensity, miUint count, FrameBufferRecord* records,
                     const PassTypeTable* table, const miScalar* writeFactor) const {
        *out = kelo::noComponent;
        const miColor& S = helper.specularColor();
        if (helper.isBlack(S)) {
            return out;
        }
        const miScalar w = Weight::of(state, paras, helper);
        if (!(w > 0.0f)) {
            return out;
        }
        return kelo::weightedReflection(out, state, paras, S, w, hide, glowIntensity, count, records, table,
                                        writeFactor);
    }
};

// Refraction through compute_refraction, which also decides the transparency
// the surface reports; both start cleared, so a surface whose refraction ends
// early is opaque.
template <typename P, typename Helper> class DefaultRefractionComponent {
  public:
    miColor* compute(miColor* out, miState* state, const P* paras, const Helper&, miColor* resultTransparency,
                     const miColor* transparency, int hide, int traceRequest, miUint count,
                     FrameBufferRecord* records, const PassTypeTable* table,
                     const miScalar* writeFactor) const {
        *out = kelo::noComponent;
        *resultTransparency = kelo::noComponent;
        compute_refraction(out, resultTransparency, &paras->refractionLimit, &paras->refractiveIndex,
                           traceRequest, transparency, hide, &paras->refractionBlur,
                           &paras->refractionBlurLimit, &paras->refractionRays, &paras->thickness,
                           &paras->fadeDistance, &paras->absorption, &paras->dispersion, &state->normal,
                           state->dot_nd, state, static_cast<int>(count), records, table, writeFactor);
        return out;
    }
};

// Subsurface scatter from the material object's scatter caches.
template <typename P, typename Helper> class DefaultScatterComponent {
  public:
    miColor* compute(miColor* out, miState* state, const P* paras, const Helper&,
                     ScatterCache** cacheList) const {
        *out = kelo::noComponent;
        compute_scatter(out, &paras->scatterColor, &paras->scatterRadius, &paras->scatterDensity,
                        &paras->scatterFalloff, &paras->scatterLimit, &paras->scatterBuckets, &paras->diffuse,
                        &paras->color, &paras->translucence, &paras->translucenceFocus,
                        &paras->translucenceDepth, &paras->normalInput, &paras->indirectInput,
                        &paras->indirectTint, state, cacheList);
        return out;
    }
};

// Indirect light through compute_irradiance.
template <typename P, typename Helper> class DefaultIndirectComponent {
  public:
    miColor* compute(miColor* out, miState* state, const P* paras, const Helper&, const miColor* diffuseColor,
                     const miColor* transparency) const {
        const miScalar d = kelo::readParameter(state, paras->diffuse);
        const miScalar g = kelo::readParameter(state, paras->glowIntensity);
        compute_irradiance(out, &paras->indirectTint, d, diffuseColor, transparency, g, &paras->indirectInput,
                           state);
        return out;
    }
};

template <typename P, typename Helper> class DefaultIncandescenceComponent {
  public:
    miColor* compute(miColor* out, miState* state, const P* paras, const Helper&) const {
        *out = kelo::readParameter(state, paras->incandescence);
        return out;
    }
};

// The custom hooks, for a material that needs none.
template <typename P, typename R, typename Helper> class DefaultCustomComponent {
  public:
    DefaultCustomComponent(miState*, const P*) {}

    // Non-zero ends the sample at once with *ret as the shader's answer.
    int earlyExit(miState*, const P*, R*, int* ret) const {
        if (ret != nullptr) {
            *ret = 1;
        }
        return 0;
    }
    // After each light sample.
    void accumulateLight(miState*, const P*, const Helper&, const miColor&, const miVector&, miScalar) {}
    // After a light side's samples, with their count.
    void averageLightSamples(miState*, const P*, const Helper&, miInteger) {}
    // After the result is composed.
    void finishResult(miState*, const P*, const Helper&, R*) {}
    // Before the final beauty writes, with the colour they write.
    void finalColor(miState*, const P*, const Helper&, miColor*) {}
};
