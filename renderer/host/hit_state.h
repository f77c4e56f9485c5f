// Fills a state from the hit of a traced ray: the ray, the hit point, the
// normals turned to face the ray (the state's invertedNormal records a turn),
// the instance, object and material, barycentrics, texture space 0, the
// surface derivatives and the motion vector, all backed by the depth's hit record.
#pragma once

#include "ray.h"
#include "ray_hit.h"
#include "traced_scene.h"
#include "vorn/mi_state.h"

namespace vorn::host {

void fillHitState(miState& state, const TracedScene& scene, const geometry::Ray& ray,
                  const geometry::Hit& hit, miRayHit& record);
// A ray that hit nothing: no instance, unbounded length, the point far along the ray.
void fillMissState(miState& state, const geometry::Ray& ray);
// Where a ray in `direction` from the state's point starts: off the surface of
// the state's hit to the side it leaves to, while the point is the hit's.
geometry::Vec3 leavingOrigin(const miState& state, geometry::Vec3 direction);

} // namespace vorn::host
