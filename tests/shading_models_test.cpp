// The shading models of the toolkit, checked against independent references:
// the closed-form HSV formula, the classical Blinn terms in their eccentricity
// form, and the polygon form factor of a square light.
#include "host_test.h"
#include "kelo/keloAreaLightTerms.h"
#include "kelo/keloColorConversion.h"
#include "kelo/keloShadingModels.h"
#include "library_export.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

using ShadingModelsTest = vorn::test::HostTest;

// HSV to RGB by the closed form f(n) = v - v s max(0, min(k, 4 - k, 1)),
// k = (n + 6h) mod 6, with r = f(5), g = f(3), b = f(1).
miColor referenceRgb(double h, double s, double v) {
    auto f = [&](double n) {
        const double k = std::fmod(n + 6.0 * h, 6.0);
        return static_cast<miScalar>(v - v * s * std::max(0.0, std::min({k, 4.0 - k, 1.0})));
    };
    return {f(5.0), f(3.0), f(1.0), 0.0f};
}

TEST_F(ShadingModelsTest, HsvToRgbAgreesWithTheClosedFormOverAGrid) {
    const auto hsvToRgb = LIBRARY_EXPORT(hsv_to_rgb);
    for (int hi = 0; hi < 24; ++hi) {
        for (int si = 0; si <= 4; ++si) {
            for (int vi = 0; vi <= 4; ++vi) {
                const double h = hi / 24.0 + 0.01;
                const miColor hsv{static_cast<miScalar>(h), si / 4.0f, vi / 4.0f, 0.5f};
                miColor rgb{};
                hsvToRgb(&hsv, &rgb);
                const miColor expected = referenceRgb(hsv.r, hsv.g, hsv.b);
                EXPECT_NEAR(rgb.r, expected.r, 1e-5f) << h << " " << hsv.g << " " << hsv.b;
                EXPECT_NEAR(rgb.g, expected.g, 1e-5f) << h << " " << hsv.g << " " << hsv.b;
                EXPECT_NEAR(rgb.b, expected.b, 1e-5f) << h << " " << hsv.g << " " << hsv.b;
                EXPECT_EQ(rgb.a, 0.5f);
            }
        }
    }
}

TEST_F(ShadingModelsTest, RgbToHsvInvertsTheClosedFormOverAGrid) {
    const auto rgbToHsv = LIBRARY_EXPORT(rgb_to_hsv);
    for (int ri = 0; ri <= 5; ++ri) {
        for (int gi = 0; gi <= 5; ++gi) {
            for (int bi = 0; bi <= 5; ++bi) {
                const miColor rgb{ri / 5.0f, gi / 5.0f, bi / 5.0f, 0.25f};
                miColor hsv{};
                rgbToHsv(&rgb, &hsv);
                EXPECT_GE(hsv.r, 0.0f);
                EXPECT_LT(hsv.r, 1.0f);
                EXPECT_EQ(hsv.b, std::max({rgb.r, rgb.g, rgb.b}));
                EXPECT_EQ(hsv.a, 0.25f);
                const miColor back = referenceRgb(hsv.r, hsv.g, hsv.b);
                EXPECT_NEAR(back.r, rgb.r, 1e-5f) << ri << gi << bi;
                EXPECT_NEAR(back.g, rgb.g, 1e-5f) << ri << gi << bi;
                EXPECT_NEAR(back.b, rgb.b, 1e-5f) << ri << gi << bi;
            }
        }
    }
}

TEST_F(ShadingModelsTest, HsvConversionsAtTheirEdges) {
    const miColor untouched{7.0f, 7.0f, 7.0f, 7.0f};
    struct ToRgb {
        miColor hsv;
        miColor rgb;
    };
    const ToRgb toRgb[] = {
        {{0.7f, 0.0f, 0.3f, 1.0f}, {0.3f, 0.3f, 0.3f, 1.0f}},      // no saturation: grey whatever the hue
        {{1.25f, 1.0f, 1.0f, 1.0f}, referenceRgb(0.25, 1.0, 1.0)}, // wraps like 0.25
        {{-0.1f, 1.0f, 1.0f, 0.5f}, {7.0f, 7.0f, 7.0f, 0.5f}},     // a negative hue writes only alpha
        {{NAN, 1.0f, 1.0f, 0.5f}, {7.0f, 7.0f, 7.0f, 0.5f}},       // so does a NaN hue
    };
    for (const ToRgb& c : toRgb) {
        miColor rgb = untouched;
        LIBRARY_EXPORT(hsv_to_rgb)(&c.hsv, &rgb);
        EXPECT_NEAR(rgb.r, c.rgb.r, 1e-6f) << c.hsv.r;
        EXPECT_NEAR(rgb.g, c.rgb.g, 1e-6f) << c.hsv.r;
        EXPECT_NEAR(rgb.b, c.rgb.b, 1e-6f) << c.hsv.r;
        EXPECT_EQ(rgb.a, c.hsv.a);
    }
    struct ToHsv {
        miColor rgb;
        miScalar h, s, v;
    };
    const ToHsv toHsv[] = {
        {{1, 0, 0, 1}, 0.0f, 1.0f, 1.0f},
        {{0, 0, 1, 1}, 2.0f / 3.0f, 1.0f, 1.0f},
        {{1, 0, 0.5f, 1}, 11.0f / 12.0f, 1.0f, 1.0f}, // negative raw hue wrapped
        {{0.000001f, 0, 0, 1}, 0.0f, 0.0f, 0.000001f},
    };
    for (const ToHsv& c : toHsv) {
        miColor hsv{};
        LIBRARY_EXPORT(rgb_to_hsv)(&c.rgb, &hsv);
        EXPECT_NEAR(hsv.r, c.h, 1e-6f);
        EXPECT_NEAR(hsv.g, c.s, 1e-6f);
        EXPECT_FLOAT_EQ(hsv.b, c.v);
    }
}

TEST_F(ShadingModelsTest, TranslucenceRampsInOverTheFadeBand) {
    const auto translucence = LIBRARY_EXPORT(compute_lambert_translucence);
    const miVector L{0.0f, 0.0f, 1.0f};
    struct Case {
        miScalar depth, dotNL, expected;
    };
    const Case cases[] = {
        {0.0f, -0.5f, 0.0f}, {0.0f, 0.0f, 0.0f},  {0.0f, 0.075f, 0.4f}, {0.0f, 0.15f, 0.8f},
        {0.0f, 0.9f, 0.8f},  {0.5f, -1.0f, 0.8f}, {0.5f, 0.0f, 0.8f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(translucence(state(), c.dotNL, &L, 0.8f, 0.0f, c.depth, nullptr), c.expected, 1e-6f)
            << "depth " << c.depth << " dotNL " << c.dotNL;
    }
}

TEST_F(ShadingModelsTest, TranslucenceFocusFollowsTheViewDirection) {
    const auto translucence = LIBRARY_EXPORT(compute_lambert_translucence);
    state()->dir = {0.0f, 0.0f, -1.0f};
    const miVector alongView{0.0f, 0.0f, -1.0f};
    const miVector across{1.0f, 0.0f, 0.0f};
    const miVector against{0.0f, 0.0f, 1.0f};
    EXPECT_NEAR(translucence(state(), 0.5f, &alongView, 1.0f, 0.5f, 0.0f, nullptr), 1.0f, 1e-6f);
    EXPECT_NEAR(translucence(state(), 0.5f, &across, 1.0f, 0.5f, 0.0f, nullptr), std::pow(0.5, 0.5 / 0.50001),
                1e-5f);
    EXPECT_NEAR(translucence(state(), 0.5f, &against, 1.0f, 0.0f, 0.0f, nullptr), 1.0f, 1e-6f) << "focus 0";
    // A negative focus weighs the view direction the other way.
    EXPECT_NEAR(translucence(state(), 0.5f, &across, 1.0f, -0.5f, 0.0f, nullptr),
                std::pow(0.5, -0.5 / 1.50001), 1e-5f);
    EXPECT_NEAR(translucence(state(), 0.5f, &against, 1.0f, -0.5f, 0.0f, nullptr), 1.0f, 1e-6f)
        << "where its power of zero is infinite the term is left out";
    // A focus of 1 or more would divide by zero or raise 0 to a negative power.
    for (miScalar focus : {1.00001f, 2.0f}) {
        const miScalar w = translucence(state(), 0.5f, &against, 1.0f, focus, 0.0f, nullptr);
        EXPECT_TRUE(std::isfinite(w) && w >= 0.0f && w <= 1.0f) << focus << " gives " << w;
    }
}

miVector atAngle(double degrees) {
    const double r = degrees * pi / 180.0;
    return {static_cast<miScalar>(std::sin(r)), 0.0f, static_cast<miScalar>(std::cos(r))};
}

TEST_F(ShadingModelsTest, PhongIsThePowerOfTheCosineToTheMirrorDirection) {
    const auto phong = LIBRARY_EXPORT(compute_phong_specular);
    const miVector R{0.0f, 0.0f, 3.0f}; // not normalised
    struct Case {
        double angle;
        miScalar power;
        miInteger rayType;
        miScalar nonEyeFactor;
        miScalar expected;
    };
    const Case cases[] = {
        {60.0, 2.0f, miRAY_EYE, 0.0f, 0.25f},      {0.0, 50.0f, miRAY_EYE, 0.0f, 1.0f},
        {60.0, 100.0f, miRAY_EYE, 0.0f, 4.54e-5f}, // held at about exp(-10)
        {60.0, 2.0f, miRAY_REFLECT, 0.0f, 0.0f},   {60.0, 2.0f, miRAY_REFLECT, 0.5f, 0.125f},
    };
    for (const Case& c : cases) {
        state()->type = c.rayType;
        const miVector L = atAngle(c.angle);
        EXPECT_NEAR(phong(&L, c.power, c.nonEyeFactor, &R, state()), c.expected, 1e-6f) << c.angle;
    }
    const miVector zero{0.0f, 0.0f, 0.0f};
    const miVector L = atAngle(10.0);
    state()->type = miRAY_EYE;
    EXPECT_EQ(phong(&L, 2.0f, 0.0f, &zero, state()), 0.0f) << "a zero mirror direction";
}

// Blinn's model in the form of its original terms: D = (e^2 / (cos^2(a) (e^2 - 1) + 1))^2,
// G = min(1, 2 NH NV / VH, 2 NH NL / VH) / NV, F = rollOff + (1 - rollOff) (1 - VH)^3.
double referenceBlinn(const miVector& L, const miVector& V, const miVector& N, double e, double rollOff) {
    const double hx = L.x + V.x, hy = L.y + V.y, hz = L.z + V.z;
    const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    const double NH = (hx * N.x + hy * N.y + hz * N.z) / hl;
    const double VH = (hx * V.x + hy * V.y + hz * V.z) / hl;
    const double NL = L.x * N.x + L.y * N.y + L.z * N.z;
    const double NV = V.x * N.x + V.y * N.y + V.z * N.z;
    const double D = std::pow(e * e / (NH * NH * (e * e - 1.0) + 1.0), 2.0);
    const double G = std::min({1.0, 2.0 * NH * NV / VH, 2.0 * NH * NL / VH}) / NV;
    const double F = rollOff + (1.0 - rollOff) * std::pow(1.0 - VH, 3.0);
    return D * G * F;
}

TEST_F(ShadingModelsTest, BlinnMatchesItsClassicalTermsAtHandPickedAngles) {
    const auto blinn = LIBRARY_EXPORT(compute_blinn_specular);
    const miVector N{0.0f, 0.0f, 1.0f};
    struct Case {
        double lightAngle, viewAngle, eccentricity, rollOff;
    };
    const Case cases[] = {{30, -30, 0.3, 0.7}, {45, -10, 0.5, 0.2}, {10, 60, 0.2, 0.9},
                          {80, -80, 0.4, 0.5}, {0, 0, 0.6, 0.3},    {70, 20, 0.9, 0.0}};
    for (const Case& c : cases) {
        const miVector L = atAngle(c.lightAngle);
        const miVector V = atAngle(c.viewAngle);
        state()->dir = {-V.x, -V.y, -V.z};
        const double expected = referenceBlinn(L, V, N, c.eccentricity, c.rollOff);
        const miScalar got = blinn(L.z, V.z, &L, static_cast<miScalar>(c.eccentricity),
                                   static_cast<miScalar>(c.rollOff), 0.0f, &N, state());
        EXPECT_NEAR(got, expected, 1e-4 * std::max(1.0, expected)) << c.lightAngle << " " << c.viewAngle;
    }
}

TEST_F(ShadingModelsTest, BlinnStaysFiniteWhereItsTermsDivideByZero) {
    const auto blinn = LIBRARY_EXPORT(compute_blinn_specular);
    const miVector N{0.0f, 0.0f, 1.0f};
    const miVector L = atAngle(20.0);
    // Eccentricity 1 takes the floor of e^2 - 1: D is then about 1.
    const miVector V = atAngle(-20.0);
    state()->dir = {-V.x, -V.y, -V.z};
    const miScalar flat = blinn(L.z, V.z, &L, 1.0f, 0.5f, 0.0f, &N, state());
    EXPECT_NEAR(flat, referenceBlinn(L, V, N, 1.0 - 1e-6, 0.5), 1e-3);
    // Eccentricity 0 with the half vector on the normal is 0 / 0 in D.
    state()->dir = {-N.x, -N.y, -N.z};
    EXPECT_EQ(blinn(1.0f, 1.0f, &N, 0.0f, 0.5f, 0.0f, &N, state()), 0.0f);
    // A grazing view (N . V = 0) divides the geometric term by zero.
    const miVector grazing{1.0f, 0.0f, 0.0f};
    state()->dir = {-grazing.x, -grazing.y, -grazing.z};
    EXPECT_EQ(blinn(L.z, 0.0f, &L, 0.3f, 0.5f, 0.0f, &N, state()), 0.0f);
    // Other rays than eye rays take the factor.
    state()->dir = {-V.x, -V.y, -V.z};
    state()->type = miRAY_REFRACT;
    const miScalar eye = static_cast<miScalar>(referenceBlinn(L, V, N, 0.3, 0.5));
    EXPECT_NEAR(blinn(L.z, V.z, &L, 0.3f, 0.5f, 0.5f, &N, state()), 0.5f * eye, 1e-4f * eye);
    EXPECT_EQ(blinn(L.z, V.z, &L, 0.3f, 0.5f, -1.0f, &N, state()), 0.0f);
}

TEST_F(ShadingModelsTest, TheHairHighlightFallsOffAsOneMinusSmoothstep) {
    const auto hair = LIBRARY_EXPORT(compute_hairtubeshader_specular);
    const miVector T{1.0f, 0.0f, 0.0f};
    const miVector D{0.0f, 0.0f, -1.0f};
    struct Case {
        miVector L;
        miScalar power;
        double x; // |T.L - T.D| / 2
    };
    const Case cases[] = {{{0, 0, 1}, 3.0f, 0.0},
                          {{1, 0, 0}, 2.0f, 0.5},
                          {{0.6f, 0, 0.8f}, 4.0f, 0.3},
                          {{-1, 0, 0}, 2.0f, 0.5},
                          {{4, 0, 0}, 2.0f, 1.0}}; // beyond unit length: held at 1
    for (const Case& c : cases) {
        const double smoothstep = 3.0 * c.x * c.x - 2.0 * c.x * c.x * c.x;
        EXPECT_NEAR(hair(c.power, &c.L, &D, &T), std::pow(1.0 - smoothstep, c.power), 1e-5) << c.x;
    }
}

// Corners of a square of side 2s centred on the z axis at z = 0, in the order
// of the area light's record.
std::array<miVector, 4> squareLight(miScalar s, miScalar cx = 0.0f) {
    return {{{cx + s, s, 0.0f}, {cx - s, s, 0.0f}, {cx - s, -s, 0.0f}, {cx + s, -s, 0.0f}}};
}

// The form factor from a point to a parallel rectangle of a x b seen from
// under one corner at distance c; a centred square is four of them.
double cornerFormFactor(double a, double b, double c) {
    const double A = a / c;
    const double B = b / c;
    return (A / std::sqrt(1 + A * A) * std::atan(B / std::sqrt(1 + A * A)) +
            B / std::sqrt(1 + B * B) * std::atan(A / std::sqrt(1 + B * B))) /
           (2.0 * pi);
}

TEST_F(ShadingModelsTest, TheAreaLightTermIsTenPiTimesTheFormFactor) {
    const auto lambert = LIBRARY_EXPORT(arealight_lambertian_reflect);
    const miVector facing{0.0f, 0.0f, 1.0f};
    struct Case {
        miScalar halfSide, distance;
    };
    for (const Case& c : {Case{1.0f, 1.0f}, Case{1.0f, 2.0f}, Case{0.25f, 3.0f}, Case{3.0f, 0.5f}}) {
        const auto quad = squareLight(c.halfSide);
        const miVector P{0.0f, 0.0f, -c.distance};
        const double F = 4.0 * cornerFormFactor(c.halfSide, c.halfSide, c.distance);
        EXPECT_NEAR(lambert(&P, &facing, quad.data()), 10.0 * pi * F, 1e-4)
            << c.halfSide << " " << c.distance;
        const miVector away{0.0f, 0.0f, -1.0f};
        EXPECT_NEAR(lambert(&P, &away, quad.data()), -10.0 * pi * F, 1e-4);
    }
    const auto huge = squareLight(1e4f);
    const miVector P{0.0f, 0.0f, -1.0f};
    EXPECT_NEAR(lambert(&P, &facing, huge.data()), 10.0 * pi, 1e-2);
    // A point on a corner: the edges through it have no direction and add nothing.
    const auto quad = squareLight(1.0f);
    const miScalar onCorner = lambert(&quad[0], &facing, quad.data());
    EXPECT_TRUE(std::isfinite(onCorner)) << onCorner;
}

TEST_F(ShadingModelsTest, TheBrightestDirectionOfAnAreaLight) {
    // The light's square spans -1..1 around (5, 0, 0) in its own space.
    const miTag light = addInstance(addItem<miLight>(miDB_LIGHT));
    item<miInstance>(light).toObject[12] = -5.0f;
    const auto quad = squareLight(1.0f, 5.0f);
    const auto brightest = LIBRARY_EXPORT(arealight_max_phong_spec_dir);

    const miVector P{5.0f, 0.0f, -1.0f};
    const miVector hits{0.6f, 0.3f, 3.0f};
    miVector out{};
    brightest(&P, &hits, quad.data(), light, &out);
    const double hitLength = std::sqrt(0.36 + 0.09 + 9.0);
    EXPECT_NEAR(out.x, 0.6 / hitLength, 1e-6);
    EXPECT_NEAR(out.y, 0.3 / hitLength, 1e-6);
    EXPECT_NEAR(out.z, 3.0 / hitLength, 1e-6);

    // Mirror rays towards the light's plane that miss it: the best point on the
    // edges, found by sampling them densely.
    for (const miVector R : {miVector{1.0f, 0.2f, 0.5f}, miVector{-0.3f, -2.0f, 0.4f},
                             miVector{2.0f, 0.0f, 0.1f}, miVector{0.3f, 1.0f, 0.1f}}) {
        brightest(&P, &R, quad.data(), light, &out);
        const double rl = std::sqrt(R.x * R.x + R.y * R.y + R.z * R.z);
        double best = -2.0;
        for (int edge = 0; edge < 4; ++edge) {
            const miVector& a = quad[edge];
            const miVector& b = quad[(edge + 1) % 4];
            for (int i = 0; i <= 20000; ++i) {
                const double t = i / 20000.0;
                const double dx = a.x + t * (b.x - a.x) - P.x, dy = a.y + t * (b.y - a.y) - P.y,
                             dz = a.z + t * (b.z - a.z) - P.z;
                best = std::max(best, (dx * R.x + dy * R.y + dz * R.z) /
                                          (std::sqrt(dx * dx + dy * dy + dz * dz) * rl));
            }
        }
        const double got = (out.x * R.x + out.y * R.y + out.z * R.z) / rl;
        EXPECT_NEAR(std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z), 1.0, 1e-5);
        EXPECT_NEAR(got, best, 1e-5) << R.x << " " << R.y << " " << R.z;
    }
}

} // namespace
