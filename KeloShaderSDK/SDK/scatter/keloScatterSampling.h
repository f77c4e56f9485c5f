// Points spread uniformly by area over an instance's surface.
#pragma once

#include "scatter/keloTriangleBoxes.h"
#include "vorn/mi_state.h"

namespace kelo {

// Most points one pass over a surface gives (64 MB of point blocks): a finer
// spacing is widened to keep to it.
constexpr long long MAX_SCATTER_POINTS = 1LL << 21;

struct SurfaceSample {
    miVector position; // world space
    miScalar b1, b2;   // barycentric weights of the triangle's second and third vertex
    miUint triangle;
};

// Walks the triangles in order, accumulating their world-space area; each
// triangle takes as many points as whole `areaPerPoint` areas have
// accumulated, and the remainder carries over to the next. Positions within a
// triangle come from the renderer's 2-D quasi-random samples, drawn from the
// start of the sequence whichever eye sample asks: a cache shared by all
// threads holds the same points however the work fell.
class SurfacePointSampler {
  public:
    SurfacePointSampler(miState* state, const InstanceSurface& surface, miScalar areaPerPoint);
    // The next point; false when the surface has no more.
    bool next(SurfaceSample& sample);

  private:
    // Moves on to the next triangle that takes points; false after the last.
    bool advance();

    miState sampling_; // the caller's state at sample 0
    const InstanceSurface& surface_;
    double spacing_ = 0.0; // 0: no points
    miUint nextTriangle_ = 0;
    miUint currentTriangle_ = 0;
    miVector vertices_[3]{};
    long long due_ = 0; // points still to draw on the current triangle
    long long left_ = MAX_SCATTER_POINTS;
    double carried_ = 0.0;
    miInteger sampleNumber_ = 0;
};

} // namespace kelo
