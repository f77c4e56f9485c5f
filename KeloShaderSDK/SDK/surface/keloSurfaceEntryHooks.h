// The first hooks of the Surface pipeline, run before the per-sample helper is
// built: the hide switch, the answer to shadow rays and the normal input. A
// helper names its entry hooks as Helper::EntryHooks; a material whose block
// lacks these fields, or that shades its normal otherwise, brings its own.
#pragma once

#include "foundation/keloParameters.h"
#include "foundation/keloVectorMath.h"
#include "framework/keloUtilities.h"

template <typename P> class SurfaceEntryHooks : public ShaderHelper<P> {
  public:
    using ShaderHelper<P>::ShaderHelper;

    int hide() const { return kelo::readParameter(this->state, this->paras->hide); }

    // A shadow ray sees the surface's transparency, or passes fully when hidden.
    void shadowRayResult(miColor* transparencySlot, int hidden) const {
        *transparencySlot = hidden != 0 ? miColor{1.0f, 1.0f, 1.0f, 1.0f}
                                        : kelo::readParameter(this->state, this->paras->transparency);
    }

    // A connected normal input becomes the shading normal, pushed back above the
    // geometric surface when it points below it; an unconnected one is ignored.
    void applyNormalCamera() const {
        using kelo::operator*;
        using kelo::operator+;
        miState* shaded = this->state;
        if (!kelo::isParameterConnected(shaded, &this->paras->normalInput)) {
            return;
        }
        miVector normal = kelo::readParameter(shaded, this->paras->normalInput);
        const miScalar below = kelo::dot(normal, shaded->normalGeom);
        if (below < 0.0f) {
            normal = kelo::normalised(normal + shaded->normalGeom * (pushAboveSurface - below));
        }
        shaded->normal = normal;
        shaded->dot_nd = kelo::dot(normal, shaded->dir);
    }

  private:
    // How far above the geometric surface a pushed-back normal ends.
    static constexpr miScalar pushAboveSurface = 0.0015f;
};
