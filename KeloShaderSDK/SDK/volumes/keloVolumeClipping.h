// Clipping of a ray interval [t0, t1] against the four volume shapes, in
// object space with a unit direction. Each returns true and narrows the
// interval to its part inside the shape, or false and leaves it untouched.
#pragma once

#include "vorn/mi_types.h"

namespace kelo::volumes {

bool clipBox(miScalar& t0, miScalar& t1, const miVector& origin, const miVector& direction,
             const miVector& corner, const miVector& opposite);
// Centred at the origin; a ray that only grazes the sphere misses.
bool clipSphere(miScalar& t0, miScalar& t1, const miVector& origin, const miVector& direction,
                miScalar radius);
bool clipZSlab(miScalar& t0, miScalar& t1, const miVector& origin, const miVector& direction, miScalar z0,
               miScalar z1);
// Apex at the origin, axis along -z, full opening angle `angle`, closed by a
// cap at z = -size. Cones of angle >= pi and rays through the apex miss.
bool clipCone(miScalar& t0, miScalar& t1, const miVector& origin, const miVector& direction, miScalar angle,
              miScalar size);

} // namespace kelo::volumes
