// Units of the volume engine built into this suite from their sources: the
// four shape clippers as tables of rays, and the integration of hand-made
// sample lists (a single step, overlapping volumes, an opaque layer, the
// shadow transmission and the sort).
#include "kelo/keloVornBaseState.h"
#include "volumes/keloVolumeClipping.h"
#include "volumes/keloVolumeIntegration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace kelo::volumes;

// As the end of an interval this stands for a ray without an end.
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float pi = 3.14159265f;
// Not constexpr like its neighbours, because the standard does not promise a constexpr std::sqrt.
const float root2 = std::sqrt(2.0f);

// Distances count in world units, because the direction is brought to unit length before the call.
// On a miss entry and exit are not looked at, and the tables put 0 there.
struct ClipCase {
    const char* what;
    miVector origin;
    miVector direction; // normalised by the test
    float t0, t1;       // the interval given
    bool hits;
    float entry, exit; // the interval expected on a hit
};

// Divides by the length without a check, so a case needs a direction other than the zero vector.
miVector unit(const miVector& v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}

// The callable binds the shape, so one loop serves all clippers. It receives the interval by
// reference and narrows it in place, hence the fresh copies of t0 and t1 for each case.
template <typename Clip> void checkCases(const std::vector<ClipCase>& cases, Clip clip) {
    for (const ClipCase& c : cases) {
        float t0 = c.t0;
        float t1 = c.t1;
        const bool hit = clip(t0, t1, c.origin, unit(c.direction));
        EXPECT_EQ(hit, c.hits) << c.what;
        if (hit) {
            EXPECT_NEAR(t0, c.entry, 1e-4f) << c.what;
            // The difference of two infinities is not a number, so an end that stays open is
            // checked by its kind and not by its distance.
            if (std::isinf(c.exit)) {
                EXPECT_TRUE(std::isinf(t1)) << c.what;
            } else {
                EXPECT_NEAR(t1, c.exit, 1e-4f) << c.what;
            }
        } else {
            // Compared exactly, since a caller may go on using its interval after a miss. A
            // clipper has to work on local values and store them only once it knows of a hit.
            EXPECT_EQ(t0, c.t0) << c.what << ": a miss leaves the interval";
            EXPECT_EQ(t1, c.t1) << c.what << ": a miss leaves the interval";
        }
    }
}

TEST(VolumeClipping, BoxAndSlab) {
    // The box reaches from -1 to 1 on each axis. The interval given limits the answer: ending at 5
    // it cuts the exit from 6 to 5, ending at 3 it stops before the entry at 4. A ray lying in a
    // face counts as a hit. The diagonal enters at (-1, -1) and leaves at (1, 1), at root2 and 3 *
    // root2 from its origin.
    const std::vector<ClipCase> box = {
        {"through the middle", {-5, 0, 0}, {1, 0, 0}, 0, inf, true, 4, 6},
        {"ends inside", {-5, 0, 0}, {1, 0, 0}, 0, 5, true, 4, 5},
        {"ends before", {-5, 0, 0}, {1, 0, 0}, 0, 3, false, 0, 0},
        {"parallel outside", {-5, 2, 0}, {1, 0, 0}, 0, inf, false, 0, 0},
        {"parallel on a face", {-5, 1, 0}, {1, 0, 0}, 0, inf, true, 4, 6},
        {"diagonal", {-2, -2, 0}, {1, 1, 0}, 0, inf, true, root2, 3 * root2},
    };
    checkCases(box, [](float& t0, float& t1, const miVector& o, const miVector& d) {
        return clipBox(t0, t1, o, d, {1, 1, 1}, {-1, -1, -1}); // corners in either order
    });
    // The slab lies between z = -1 and z = 2, so a ray from z = -5 needs 4 and 7 units. The
    // slanted ray gains only 1 / root2 in z per unit of length, which stretches both by root2. A
    // parallel ray inside has no crossing at all and must return the interval as it came.
    const std::vector<ClipCase> slab = {
        {"across", {0, 0, -5}, {0, 0, 1}, 0, inf, true, 4, 7},
        {"parallel outside", {0, 0, 3}, {1, 0, 0}, 0, inf, false, 0, 0},
        {"parallel inside keeps the interval", {0, 0, 0}, {1, 0, 0}, 0, inf, true, 0, inf},
        {"slanted", {0, 0, -5}, {1, 0, 1}, 0, inf, true, 4 * root2, 7 * root2},
    };
    checkCases(slab, [](float& t0, float& t1, const miVector& o, const miVector& d) {
        return clipZSlab(t0, t1, o, d, 2, -1);
    });
}

TEST(VolumeClipping, Sphere) {
    // For a ray at distance g from the centre of the unit sphere the discriminant is 1 - g * g,
    // and half the chord is its square root. The two values enclose the clipper's threshold:
    // 0.5e-5 is still a miss, 4e-5 is a hit with half a chord of 0.00632.
    const float grazing = std::sqrt(1.0f - 0.5e-5f); // discriminant 0.5e-5
    const float touching = std::sqrt(1.0f - 4e-5f);  // discriminant 4e-5
    // From inside, the entry is the start of the interval, 0, and not the crossing behind the
    // origin at -1. A sphere wholly behind the origin is a miss.
    const std::vector<ClipCase> sphere = {
        {"through the centre", {0, 0, -5}, {0, 0, 1}, 0, inf, true, 4, 6},
        {"from inside", {0, 0, 0}, {0, 0, 1}, 0, inf, true, 0, 1},
        {"grazing", {grazing, 0, -5}, {0, 0, 1}, 0, inf, false, 0, 0},
        {"barely through", {touching, 0, -5}, {0, 0, 1}, 0, inf, true, 5 - 0.00632f, 5 + 0.00632f},
        {"behind the origin", {0, 0, 5}, {0, 0, 1}, 0, inf, false, 0, 0},
        {"ends inside", {0, 0, -5}, {0, 0, 1}, 0, 4.5f, true, 4, 4.5f},
    };
    checkCases(sphere, [](float& t0, float& t1, const miVector& o, const miVector& d) {
        return clipSphere(t0, t1, o, d, 1);
    });
}

TEST(VolumeClipping, Cone) {
    // Half-angle 45 degrees, cap at z = -2 of radius 2.
    const std::vector<ClipCase> cone = {
        {"across the side at z = -1", {-5, 0, -1}, {1, 0, 0}, 0, inf, true, 4, 6},
        {"off the axis", {-5, 0.5f, -1}, {1, 0, 0}, 0, inf, true, 5 - std::sqrt(0.75f), 5 + std::sqrt(0.75f)},
        {"side in, cap out, parallel to a generator",
         {-3, 0, -0.5f},
         {1, 0, -1},
         0,
         inf,
         true,
         1.25f * root2,
         1.5f * root2},
        {"up the axis through the cap", {0, 0.5f, -5}, {0, 0, 1}, 0, inf, true, 3, 4.5f},
        {"beside the cone", {-5, 3, -1}, {1, 0, 0}, 0, inf, false, 0, 0},
        {"below the cap", {-5, 0, -3}, {1, 0, 0}, 0, inf, false, 0, 0},
        {"through the apex", {0, 0, 1}, {0, 0, -1}, 0, inf, false, 0, 0},
    };
    checkCases(cone, [](float& t0, float& t1, const miVector& o, const miVector& d) {
        // The angle passed is the full opening, twice the half-angle, and 2 is the distance from
        // the apex to the cap.
        return clipCone(t0, t1, o, d, pi / 2, 2);
    });
    // At an opening of pi the half-angle is 90 degrees, whose tangent has no finite value, so the
    // clipper must report a miss.
    const std::vector<ClipCase> flat = {{"opening of pi", {-5, 0, -1}, {1, 0, 0}, 0, inf, false, 0, 0}};
    checkCases(flat, [](float& t0, float& t1, const miVector& o, const miVector& d) {
        return clipCone(t0, t1, o, d, pi, 2);
    });
}

// Counts what reaches the passes.
class CountingSink final : public VolumePassSink {
  public:
    // The colours are ignored because the tests check them on the returned integral; here only the
    // number of calls matters.
    void write(const miColor&, const miColor&, const miColor&, const VolumePrimitive*) override { ++writes; }
    int writes = 0;
};

VolumeSample sample(miInteger kind, float t, float length, const miColor& colour, const miColor& transparency,
                    const VolumePrimitive* p) {
    // Fields not set below start at zero, so a test that needs one, such as the weight, has to
    // assign it afterwards.
    VolumeSample s{};
    s.kind = kind;
    s.t = t;
    s.segmentLength = length;
    s.color = colour;
    s.transparency = transparency;
    // The matte is set to the opacity, which lets the tests expect one minus the transmission for
    // it.
    s.matte = miColor{1 - transparency.r, 1 - transparency.g, 1 - transparency.b, 1};
    s.primitive = p;
    return s;
}

// A marched step of a fog of extinction sigma and colour k per unit of opacity.
void pushStep(std::vector<VolumeSample>& samples, float t0, float t1, float sigma, const miColor& k,
              const VolumePrimitive* p) {
    // For sigma 0.5 over 2 units T is exp(-1) = 0.368, and a k of 0.4 gives a colour of 0.4 *
    // 0.632 = 0.253. The step is a pair of samples, and both ends carry the same colour,
    // transparency and length.
    const float T = std::exp(-sigma * (t1 - t0));
    const miColor colour{k.r * (1 - T), k.g * (1 - T), k.b * (1 - T), 1};
    const miColor transparency{T, T, T, 1};
    samples.push_back(sample(VOLUME_ENGINE_ENTER, t0, t1 - t0, colour, transparency, p));
    samples.push_back(sample(VOLUME_ENGINE_LEAVE, t1, t1 - t0, colour, transparency, p));
}

// The samples are taken by value because integrateSamples works through a non-const pointer: a
// caller can use its own list again in the order it was pushed.
VolumeIntegral integrate(std::vector<VolumeSample> samples, int* writes = nullptr) {
    // Working space for the primitives open at one point of the ray. One slot per sample is ample,
    // since a primitive is opened by a sample.
    std::vector<const VolumePrimitive*> open(samples.size());
    CountingSink sink;
    const VolumeIntegral v =
        integrateSamples(samples.data(), static_cast<miUint>(samples.size()), open.data(), sink);
    if (writes != nullptr) {
        *writes = sink.writes;
    }
    return v;
}

// With a single step there is nothing to combine, so the material's numbers must come back to
// within float rounding, and the passes are written exactly once.
TEST(VolumeIntegration, OneStepIsTheMaterialsValues) {
    VolumePrimitive p{};
    std::vector<VolumeSample> samples;
    pushStep(samples, 1, 3, 0.5f, {0.2f, 0.4f, 0.6f, 1}, &p);
    int writes = 0;
    const VolumeIntegral v = integrate(samples, &writes);
    EXPECT_FLOAT_EQ(v.transparency.r, samples[0].transparency.r);
    EXPECT_FLOAT_EQ(v.color.g, samples[0].color.g);
    EXPECT_FLOAT_EQ(v.matte.b, samples[0].matte.b);
    EXPECT_EQ(writes, 1);
}

TEST(VolumeIntegration, StepsOfAHomogeneousFogGiveItsTransmission) {
    VolumePrimitive p{};
    std::vector<VolumeSample> samples;
    const float sigma = 0.7f;
    for (int i = 0; i < 8; ++i) {
        // Halves are exact in a float, so each step starts at precisely the distance where the
        // previous one ended. The eight steps cover 2 to 6 without gap or overlap, and the optical
        // depth is 0.7 * 4 = 2.8.
        pushStep(samples, 2 + 0.5f * i, 2.5f + 0.5f * i, sigma, {1, 0.5f, 0.25f, 1}, &p);
    }
    const VolumeIntegral v = integrate(samples);
    const float T = std::exp(-sigma * 4);
    EXPECT_NEAR(v.transparency.r, T, 1e-4f);
    EXPECT_NEAR(v.color.r, 1 - T, 1e-4f);
    EXPECT_NEAR(v.color.b, 0.25f * (1 - T), 1e-4f);
    EXPECT_NEAR(v.matte.g, 1 - T, 1e-4f) << "a matte that is the opacity stays the opacity";
}

// Volume a covers 0 to 2 with density 1 and b covers 1 to 3 with density 2, so the total optical
// depth is 2 + 4 = 6.
TEST(VolumeIntegration, OverlappingVolumesAddTheirDensities) {
    VolumePrimitive a{}, b{};
    std::vector<VolumeSample> samples;
    pushStep(samples, 0, 2, 1.0f, {1, 0, 0, 1}, &a);
    pushStep(samples, 1, 3, 2.0f, {0, 1, 0, 1}, &b);
    const VolumeIntegral v = integrate(samples);
    const float e1 = std::exp(-1.0f);
    EXPECT_NEAR(v.transparency.b, std::exp(-6.0f), 1e-5f);
    // Only a, then both (densities 1 + 2), then only b.
    EXPECT_NEAR(v.color.r, (1 - e1) + (1 - std::exp(-3.0f)) / 3 * e1, 1e-4f);
    // In the overlap b has 2 of the 3 parts of density and sits behind one unit of a, which gives
    // 0.950 * 2 / 3 * 0.368 = 0.233. Its last unit sits behind a depth of 1 + 3 = 4 and adds 0.865
    // * 0.018 = 0.016.
    EXPECT_NEAR(v.color.g, (1 - std::exp(-3.0f)) * 2 / 3 * e1 + (1 - std::exp(-2.0f)) * std::exp(-4.0f),
                1e-4f);
    std::vector<VolumeSample> shadow = samples;
    // In reverse each leave comes before its enter, so pairs can only be matched after sorting by
    // distance.
    std::vector<VolumeSample> reversed(samples.rbegin(), samples.rend());
    EXPECT_NEAR(shadowTransmittance(shadow.data(), static_cast<miUint>(shadow.size())).g, std::exp(-6.0f),
                1e-5f);
    EXPECT_NEAR(integrate(reversed).color.g, v.color.g, 1e-5f) << "the push order does not matter";
}

TEST(VolumeIntegration, AnOpaquePointHidesWhatLiesBehind) {
    VolumePrimitive p{};
    std::vector<VolumeSample> samples;
    pushStep(samples, 0, 1, 0.5f, {1, 1, 1, 1}, &p);
    pushStep(samples, 2, 3, 0.5f, {1, 1, 1, 1}, &p);
    // The wall stands at 1.5, between the two steps, yet is pushed last, so its place must come
    // from t. The light kept is 0.393 from the first step plus 0.1 * 0.607 from the wall.
    VolumeSample wall = sample(VOLUME_POINT, 1.5f, 0, {0.1f, 0.2f, 0.3f, 1}, {2e7f, 2e7f, 2e7f, 1}, &p);
    samples.push_back(wall);
    const VolumeIntegral v = integrate(samples);
    const float T = std::exp(-0.5f);
    EXPECT_EQ(v.transparency.r, 0.0f);
    EXPECT_NEAR(v.color.r, (1 - T) + 0.1f * T, 1e-5f) << "nothing behind the wall";
    std::vector<VolumeSample> shadow = samples;
    EXPECT_EQ(shadowTransmittance(shadow.data(), static_cast<miUint>(shadow.size())).r, 0.0f);
}

// The transparency of such a pair works as an extinction per unit: 0.5 over the 2 units from 1 to
// 3 gives exp(-1). The colour 0.4 is divided by the open weight of 2, so red ends at 0.2 * (1 -
// 0.368) = 0.126.
TEST(VolumeIntegration, MaterialPairsDivideTheirColourByTheOpenWeights) {
    VolumePrimitive p{};
    VolumeSample enter =
        sample(VOLUME_MATERIAL_ENTER, 1, 0, {0.4f, 0.4f, 0.4f, 1}, {0.5f, 0.5f, 0.5f, 1}, &p);
    enter.weight = 2;
    VolumeSample leave = enter;
    leave.kind = VOLUME_MATERIAL_LEAVE;
    leave.t = 3;
    // The leave is handed over first, so this call depends on the sort as well.
    const VolumeIntegral v = integrate({leave, enter});
    const float T = std::exp(-1.0f);
    EXPECT_NEAR(v.transparency.r, T, 1e-5f);
    EXPECT_NEAR(v.color.r, 0.2f * (1 - T), 1e-5f);
    std::vector<VolumeSample> shadow{enter, leave};
    EXPECT_NEAR(shadowTransmittance(shadow.data(), 2).r, T, 1e-5f);
}

TEST(VolumeIntegration, SortIsInPlaceAndShallow) {
    // Already sorted and all-equal keys are the worst cases of a pivot that is always the first element.
    for (const bool equal : {false, true}) {
        // Large enough that a sort recursing once per element would go 200000 calls deep and risk
        // the stack.
        std::vector<VolumeSample> samples(200000);
        for (size_t k = 0; k < samples.size(); ++k) {
            // The unequal keys fall from 200000 to 1. Whole numbers of this size are exact in a
            // float, so no two of them become equal by rounding.
            samples[k].t = equal ? 1.0f : static_cast<float>(samples.size() - k);
        }
        // The upper bound is inclusive, hence the minus 1.
        sortVolumeSamples(samples.data(), 0, static_cast<long>(samples.size()) - 1);
        for (size_t k = 1; k < samples.size(); ++k) {
            // An ASSERT ends the test at the first wrong pair, where an EXPECT could print a
            // message for each of almost 200000.
            ASSERT_LE(samples[k - 1].t, samples[k].t) << k;
        }
    }
}

} // namespace
