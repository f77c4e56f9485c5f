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

// World-space area of the triangle; 0 when it is not finite.
double scatterTriangleArea(const miVector vertices[3]);

// The area each point stands for over a surface of that total area: at least
// areaPerPoint, widened to keep to the point budget; 0 for no points.
double scatterPointSpacing(miScalar areaPerPoint, double surfaceArea);

// Shares the points out over the triangles in order: each triangle takes as
// many points as whole spacings have accumulated, and the remainder carries
// over to the next, until the budget is spent.
class ScatterPointShare {
  public:
    explicit ScatterPointShare(double spacing) : spacing_(spacing) {}
    // The points of the next triangle, of that area.
    long long take(double area);
    // True once no triangle can take another point.
    bool isSpent() const { return spacing_ <= 0.0 || left_ <= 0; }

  private:
    double spacing_;
    double carried_ = 0.0;
    long long left_ = MAX_SCATTER_POINTS;
};

// Draws the point of the given number of the renderer's 2-D quasi-random
// sequence on the triangle; the sampling state is at sample 0, so that the
// point is the same whichever eye sample asks. False when the renderer gives
// no sample.
bool drawSurfacePoint(miState& sampling, miInteger number, const miVector vertices[3], miUint triangle,
                      SurfaceSample& sample);

// Walks the triangles in order, each taking its share of points, and draws the
// points with consecutive numbers of the sequence from its start: a cache
// shared by all threads holds the same points however the work fell.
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
    ScatterPointShare share_;
    miUint nextTriangle_ = 0;
    miUint currentTriangle_ = 0;
    miVector vertices_[3]{};
    long long due_ = 0; // points still to draw on the current triangle
    miInteger sampleNumber_ = 0;
};

} // namespace kelo
