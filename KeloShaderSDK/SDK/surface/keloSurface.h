// Surface: the class template of the host application's surface materials
// (Lambert, Phong, PhongE, Blinn, anisotropic, hair tube, ocean). A material
// supplies its parameter block P, its result record R, its per-sample Helper
// (see keloSurfaceShaderHelper.h) and eleven component policies: class
// templates over (P, Helper), the custom one over (P, R, Helper); see
// keloDefaultComponents.h for their interfaces. The per-sample road, written
// once for all of them, is in keloSurfacePipeline.h.
#pragma once

#include "framework/keloUtilities.h"
#include "kelo/keloScatter.h"
#include "surface/keloSurfacePipeline.h"

template <typename P, typename R, typename Helper, template <typename, typename> class AmbientMaterialColor,
          template <typename, typename> class Ambient,
          template <typename, typename> class DiffuseMaterialColor,
          template <typename, typename> class Diffuse, template <typename, typename> class Specular,
          template <typename, typename> class Reflection, template <typename, typename> class Refraction,
          template <typename, typename> class Scatter, template <typename, typename> class Indirect,
          template <typename, typename> class Incandescence,
          template <typename, typename, typename> class Custom, int Version>
class Surface : public Material<P, Helper, Version> {
  public:
    using ResultType = R;
    using AmbientMaterialColorPolicy = AmbientMaterialColor<P, Helper>;
    using AmbientPolicy = Ambient<P, Helper>;
    using DiffuseMaterialColorPolicy = DiffuseMaterialColor<P, Helper>;
    using DiffusePolicy = Diffuse<P, Helper>;
    using SpecularPolicy = Specular<P, Helper>;
    using ReflectionPolicy = Reflection<P, Helper>;
    using RefractionPolicy = Refraction<P, Helper>;
    using ScatterPolicy = Scatter<P, Helper>;
    using IndirectPolicy = Indirect<P, Helper>;
    using IncandescencePolicy = Incandescence<P, Helper>;
    using CustomPolicy = Custom<P, R, Helper>;

    Surface(miState* initState, const P* initParameters)
        : Material<P, Helper, Version>(initState, initParameters) {}
    ~Surface() override { destroy_scatter(this->state, &scatterCacheList); }

    bool operator()(R* result, miState* callState, const P* callParameters) const {
        return kelo::shadeSurface(*this, result, callState, callParameters);
    }

    // This object's scatter caches, one per shaded instance; compute_scatter
    // extends the list under the shader's lock while rendering.
    mutable ScatterCache* scatterCacheList = nullptr;
};
