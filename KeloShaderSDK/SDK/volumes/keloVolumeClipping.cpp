#include "volumes/keloVolumeClipping.h"

#include "foundation/keloVectorMath.h"

#include <cmath>

namespace kelo::volumes {

namespace {

constexpr miScalar grazing = 1e-5f;
constexpr miScalar parallel = 1e-5f;
constexpr miScalar pi = 3.14159265358979323846f;

// A candidate interval is taken over only when it is not empty.
bool narrowTo(miScalar& t0, miScalar& t1, miScalar entry, miScalar exit) {
    if (entry > t1 || t0 > exit) {
        return false;
    }
    t0 = entry > t0 ? entry : t0;
    t1 = exit < t1 ? exit : t1;
    return true;
}

// The interval narrowed by the planes `a` and `b` of one axis. A ray parallel
// to them stays inside or outside the slab for its whole length.
bool clipAxis(miScalar& t0, miScalar& t1, miScalar origin, miScalar direction, miScalar a, miScalar b) {
    const miScalar low = a < b ? a : b;
    const miScalar high = a < b ? b : a;
    if (direction == 0.0f) {
        return origin >= low && origin <= high;
    }
    const miScalar da = (low - origin) / direction;
    const miScalar db = (high - origin) / direction;
    const miScalar nearer = da < db ? da : db;
    const miScalar farther = da < db ? db : da;
    if (nearer > t0) {
        t0 = nearer;
    }
    if (farther < t1) {
        t1 = farther;
    }
    return t0 <= t1;
}

struct Point2 {
    miScalar u;
    miScalar w;
};

miScalar cross2(const Point2& a, const Point2& b) {
    return a.u * b.w - a.w * b.u;
}

// The ray distance where the 2-D ray (p, d) crosses the side from a to b
// strictly between its ends; false when it does not (or runs along it).
bool crossSide(const Point2& p, const Point2& d, const Point2& a, const Point2& b, miScalar& t) {
    const Point2 side{b.u - a.u, b.w - a.w};
    const miScalar denominator = cross2(side, d);
    if (std::fabs(denominator) < parallel) {
        return false;
    }
    const miScalar s = cross2(Point2{p.u - a.u, p.w - a.w}, d) / denominator;
    if (!(s > 0.0f && s < 1.0f)) {
        return false;
    }
    const Point2 at{a.u + s * side.u, a.w + s * side.w};
    t = std::fabs(d.w) < parallel ? (at.u - p.u) / d.u : (at.w - p.w) / d.w;
    return true;
}

} // namespace

bool clipBox(miScalar& t0, miScalar& t1, const miVector& origin, const miVector& direction,
             const miVector& corner, const miVector& opposite) {
    miScalar n0 = t0;
    miScalar n1 = t1;
    if (!clipAxis(n0, n1, origin.x, direction.x, corner.x, opposite.x) ||
        !clipAxis(n0, n1, origin.y, direction.y, corner.y, opposite.y) ||
        !clipAxis(n0, n1, origin.z, direction.z, corner.z, opposite.z)) {
        return false;
    }
    t0 = n0;
    t1 = n1;
    return true;
}

bool clipSphere(miScalar& t0, miScalar& t1, const miVector& origin, const miVector& direction,
                miScalar radius) {
    const miScalar b = dot(origin, direction);
    const miScalar c = dot(origin, origin) - radius * radius;
    const miScalar discriminant = b * b - c;
    if (!(discriminant >= grazing)) {
        return false;
    }
    const miScalar root = std::sqrt(discriminant);
    return narrowTo(t0, t1, -b - root, -b + root);
}

bool clipZSlab(miScalar& t0, miScalar& t1, const miVector& origin, const miVector& direction, miScalar z0,
               miScalar z1) {
    miScalar n0 = t0;
    miScalar n1 = t1;
    if (!clipAxis(n0, n1, origin.z, direction.z, z0, z1)) {
        return false;
    }
    t0 = n0;
    t1 = n1;
    return true;
}

// The plane of the ray and the apex cuts the solid cone in a triangle; the ray
// is clipped against it in that plane.
bool clipCone(miScalar& t0, miScalar& t1, const miVector& origin, const miVector& direction, miScalar angle,
              miScalar size) {
    if (!(angle > 0.0f && angle < pi) || !(size > 0.0f)) {
        return false;
    }
    miVector n = cross(origin, direction);
    const miScalar nLength = length(n);
    if (!(nLength > 0.0f)) {
        return false; // the ray runs through the apex: no plane
    }
    n = n * (1.0f / nLength);
    if (n.z < 0.0f) {
        n = -n;
    }
    const miScalar s = std::sqrt(kelo::max(0.0f, 1.0f - n.z * n.z));
    const miScalar cosHalf = std::cos(0.5f * angle);
    if (s - cosHalf < grazing) {
        return false;
    }
    const miVector u = normalised(n * n.z - miVector{0.0f, 0.0f, 1.0f});
    const miVector w = cross(u, n);
    const Point2 p{dot(origin, u), dot(origin, w)};
    const Point2 d{dot(direction, u), dot(direction, w)};
    const miScalar along = size / s;
    const miScalar across = size * std::sqrt(kelo::max(0.0f, 1.0f / (cosHalf * cosHalf) - 1.0f / (s * s)));
    const Point2 apex{0.0f, 0.0f};
    const Point2 low{along, -across};
    const Point2 high{along, across};
    const Point2 sides[3][2] = {{apex, low}, {apex, high}, {low, high}};
    miScalar crossings[3];
    int found = 0;
    for (const auto& side : sides) {
        if (crossSide(p, d, side[0], side[1], crossings[found])) {
            ++found;
        }
    }
    if (found != 2) {
        return false;
    }
    const miScalar tNear = crossings[0] < crossings[1] ? crossings[0] : crossings[1];
    const miScalar tFar = crossings[0] < crossings[1] ? crossings[1] : crossings[0];
    return narrowTo(t0, t1, tNear, tFar);
}

} // namespace kelo::volumes
