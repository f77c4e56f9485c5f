#include "lights/keloSoftShadowSamplers.h"

#include "lights/keloSoftShadowSampling.h"

#include <algorithm>
#include <cmath>

namespace kelo {

namespace {

constexpr double twoPi = 6.2831855;
constexpr double degreesToRadians = 3.14159265358979323846 / 180.0;
constexpr miScalar smallestDiscRadius = 0.0001f;
// Wider angles would put the disc at or behind the shaded point.
constexpr double widestSoftShadowAngle = 89.0;

// Sample positions are worked out in double precision: a narrow angle puts the
// disc far away from the shaded point.
struct Vec {
    double x, y, z;
};

Vec operator+(const Vec& u, const Vec& v) {
    return {u.x + v.x, u.y + v.y, u.z + v.z};
}
Vec operator-(const Vec& u, const Vec& v) {
    return {u.x - v.x, u.y - v.y, u.z - v.z};
}
Vec operator*(const Vec& v, double s) {
    return {v.x * s, v.y * s, v.z * s};
}
double dot(const Vec& u, const Vec& v) {
    return u.x * v.x + u.y * v.y + u.z * v.z;
}
Vec cross(const Vec& u, const Vec& v) {
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}
// Unit length, or unchanged when the length is 0.
Vec normalisedOrSame(const Vec& v) {
    const double size = std::sqrt(dot(v, v));
    return size > 0.0 ? v * (1.0 / size) : v;
}
Vec toVec(const miVector& v) {
    return {v.x, v.y, v.z};
}
miVector toVector(const Vec& v) {
    return {static_cast<miScalar>(v.x), static_cast<miScalar>(v.y), static_cast<miScalar>(v.z)};
}

// Two vectors spanning the plane through `centre` perpendicular to the unit
// normal `n`, from the plane's crossing with a coordinate axis. A vector of
// length 0 stays as it is (the disc then shrinks to its centre).
struct PlaneBasis {
    Vec e1, e2;

    Vec onDisc(double s0, double s1, double radius) const {
        const double r = std::sqrt(s0) * radius;
        const double angle = twoPi * s1;
        return e1 * (r * std::cos(angle)) + e2 * (r * std::sin(angle));
    }
};

PlaneBasis planeBasis(const Vec& n, const Vec& centre) {
    const double k = dot(centre, n);
    Vec axisPoint = centre;
    if (n.x != 0.0) {
        axisPoint = {k / n.x, 0.0, 0.0};
    } else if (n.y != 0.0) {
        axisPoint = {0.0, k / n.y, 0.0};
    } else if (n.z != 0.0) {
        axisPoint = {0.0, 0.0, k / n.z};
    }
    const Vec e1 = axisPoint - centre;
    return {normalisedOrSame(e1), normalisedOrSame(cross(n, e1))};
}

// The state's ray as the light shader got it, restored when the sampler ends.
class SavedLightRay {
  public:
    explicit SavedLightRay(miState& state)
        : state_(state), origin_(state.org), direction_(state.dir), dotNd_(state.dot_nd) {}
    ~SavedLightRay() {
        state_.org = origin_;
        state_.dir = direction_;
        state_.dot_nd = dotNd_;
    }
    SavedLightRay(const SavedLightRay&) = delete;
    SavedLightRay& operator=(const SavedLightRay&) = delete;

  private:
    miState& state_;
    miVector origin_;
    miVector direction_;
    miScalar dotNd_;
};

// The light ray from `from` to the shaded point.
void aimFrom(miState* state, const Vec& from) {
    const Vec direction = normalisedOrSame(toVec(state->point) - from);
    state->dir = toVector(direction);
    state->dot_nd = -static_cast<miScalar>(dot(direction, toVec(state->normal)));
}

} // namespace

bool traceSoftShadowDisc(miColor* shadow, const miColor* light, const miColor* shadowColour, miScalar radius,
                         miUint samples, miState* state, miUint count, FrameBufferRecord* records) {
    if (state == nullptr) {
        return false;
    }
    const SavedLightRay saved(*state);
    const double r = radius > smallestDiscRadius ? radius : smallestDiscRadius;
    const Vec centre = toVec(state->org);
    const PlaneBasis basis = planeBasis(toVec(state->dir), centre);
    const auto place = [&](miState* placed, double s0, double s1) {
        const Vec origin = centre + basis.onDisc(s0, s1, r);
        placed->org = toVector(origin);
        aimFrom(placed, origin);
    };
    return traceSoftShadowSamples(shadow, light, shadowColour, samples, state, count, records, place);
}

bool traceSoftShadowAngle(miColor* shadow, const miColor* light, const miColor* shadowColour, miScalar angle,
                          miUint samples, miState* state, miUint count, FrameBufferRecord* records) {
    if (state == nullptr) {
        return false;
    }
    const SavedLightRay saved(*state);
    const double halfAngle = std::min<double>(angle, widestSoftShadowAngle) * degreesToRadians;
    const Vec towardsLight = toVec(state->dir) * -1.0;
    const Vec centre = toVec(state->point) + towardsLight * (1.0 / std::tan(halfAngle));
    const PlaneBasis basis = planeBasis(towardsLight, centre);
    const auto place = [&](miState* placed, double s0, double s1) {
        aimFrom(placed, centre + basis.onDisc(s0, s1, 1.0));
    };
    return traceSoftShadowSamples(shadow, light, shadowColour, samples, state, count, records, place);
}

bool traceSoftShadowRectangle(miColor* shadow, miUint samples, miState* state, miUint count,
                              FrameBufferRecord* records, const miColor* light, const miColor* shadowColour) {
    if (state == nullptr) {
        return false;
    }
    const SavedLightRay saved(*state);
    const auto place = [&](miState* placed, double s0, double s1) {
        const miVector onSquare{static_cast<miScalar>(2.0 * s0 - 1.0), static_cast<miScalar>(2.0 * s1 - 1.0),
                                0.0f};
        mi_point_from_light(placed, &placed->org, &onSquare);
        aimFrom(placed, toVec(placed->org));
    };
    return traceSoftShadowSamples(shadow, light, shadowColour, samples, state, count, records, place);
}

} // namespace kelo
