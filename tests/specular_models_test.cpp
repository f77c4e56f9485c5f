// The PhongE lobe and the anisotropic reflectance model as pure functions:
// the lobe's shape, size and horizon fade; the error function, the Fresnel
// term, the diffraction series against its closed form, and the inputs that
// would otherwise give NaN or infinite highlights.
#include "shaders/keloAnisotropicReflectance.h"
#include "shaders/keloPhongELobe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using kelo::AnisotropicFrame;
using kelo::AnisotropicSurface;

constexpr double pi = 3.14159265358979323846;
constexpr double waveNumber = 2.0 * pi / 0.55;

TEST(PhongELobe, ShapeSizeAndHorizon) {
    EXPECT_FLOAT_EQ(kelo::phongERoughness(0.0f), 8.1e-7f);
    EXPECT_FLOAT_EQ(kelo::phongERoughness(1.0f), 0.999f * 0.999f);
    // A shape value of 1 makes the lobe 1 - d / size, d = 1 - cos(L, R); R need not be unit.
    const miVector R{0.0f, 0.0f, 2.0f};
    struct Case {
        miScalar cosine;
        miScalar dotNL;
        miScalar size;
        miScalar expected;
    };
    const Case cases[] = {
        {1.0f, 0.5f, 0.2f, 1.0f},        // on the mirror direction
        {0.9f, 0.5f, 0.2f, 0.5f},        // halfway out
        {0.9f, 0.05f, 0.2f, 0.25f},      // near the horizon: x dotNL x 10
        {0.8001f, 0.05f, 0.2f, 0.0005f}, // too faint to fade
        {0.8f, 0.5f, 0.2f, 0.0f},        // at the edge
        {1.0f, 0.5f, 0.0f, 0.0f},        // no size, no highlight
    };
    for (const Case& c : cases) {
        const miVector L{std::sqrt(1.0f - c.cosine * c.cosine), 0.0f, c.cosine};
        EXPECT_NEAR(kelo::phongELobe(L, c.dotNL, 1.0f, c.size, R), c.expected, 2e-5f)
            << c.cosine << " " << c.dotNL;
    }
    EXPECT_EQ(kelo::phongELobe({0, 0, 1}, 0.5f, 1.0f, 0.2f, {0, 0, 0}), 0.0f) << "a zero mirror direction";
}

TEST(AnisotropicReflectance, ErrorFunctionFresnelAndAzimuth) {
    for (double x = 0.0; x < 4.0; x += 0.125) {
        EXPECT_NEAR(kelo::erfcApprox(static_cast<miScalar>(x)), std::erfc(x), 3e-7) << x;
    }
    EXPECT_NEAR(kelo::fresnelReflectance(1.0f, 1.5f * 1.5f), 0.04f, 1e-6f) << "normal incidence";
    EXPECT_EQ(kelo::fresnelReflectance(0.5f, 1.0f), 0.0f) << "no change of index";
    EXPECT_TRUE(std::isnan(kelo::fresnelReflectance(0.1f, 0.25f))) << "total internal reflection";
    const miVector U{1, 0, 0};
    const miVector V{0, 1, 0};
    EXPECT_NEAR(kelo::azimuth({0, 1, 0}, U, V), pi / 2, 1e-6);
    EXPECT_NEAR(kelo::azimuth({0, -1, 0}, U, V), 3 * pi / 2, 1e-6);
    EXPECT_NEAR(kelo::azimuth({1, 0, 0}, {0, 0, 0}, {0, 0, 0}), pi / 2, 1e-6) << "a zero frame";
}

// At normal light and view the diffraction term is the Poisson-weighted sum
// of pi tau_u tau_v / m over m, and pi tau_u tau_v / g once g exceeds 20.
TEST(AnisotropicReflectance, TheDiffractionSeriesGivesWayToItsClosedFormAboveTwenty) {
    const double tauU = 0.5;
    const double tauV = 0.8;
    for (double g : {0.5, 5.0, 19.99, 20.01, 30.0}) {
        AnisotropicSurface s;
        s.tauU = static_cast<miScalar>(tauU);
        s.tauV = static_cast<miScalar>(tauV);
        s.sigma2 = static_cast<miScalar>(g / (4.0 * waveNumber * waveNumber));
        double expected = pi * tauU * tauV / g;
        if (g <= 20.0) {
            expected = 0.0;
            double weight = std::exp(-g);
            for (int m = 1; m < 200; ++m) {
                weight *= g / m;
                expected += weight * pi * tauU * tauV / m;
            }
        }
        EXPECT_NEAR(kelo::anisotropicDiffraction(0.0f, 0.0f, 0.0f, 0.0f, s), expected / (0.55 * 0.55),
                    2e-4 * expected)
            << "g " << g;
    }
}

TEST(AnisotropicReflectance, DegenerateInputsGiveNoHighlightRatherThanNaN) {
    const miVector N{0, 0, 1};
    AnisotropicFrame frame;
    frame.U = {1, 0, 0};
    frame.V = {0, 1, 0};
    frame.cosThetaR = 0.8f;
    frame.thetaR = std::acos(0.8f);
    frame.phiR = 0.3f;
    const AnisotropicSurface plain{0.5f, 0.8f, 0.01f, 2.25f};
    const miVector L{0.6f, 0.0f, 0.8f};
    EXPECT_GT(kelo::anisotropicHighlight(0.8f, L, N, frame, plain), 0.0f);

    struct Case {
        const char* what;
        AnisotropicSurface surface;
        miScalar dotNL;
        miVector L;
        AnisotropicFrame frame;
    };
    AnisotropicFrame grazing = frame;
    grazing.cosThetaR = 1e-9f;
    grazing.thetaR = std::acos(1e-9f);
    const Case cases[] = {
        {"zero correlation length", {0.0f, 0.8f, 0.01f, 2.25f}, 0.8f, L, frame},
        {"both correlation lengths zero", {0.0f, 0.0f, 0.01f, 2.25f}, 0.8f, L, frame},
        {"index below 1 with grazing light", {0.5f, 0.8f, 0.01f, 0.25f}, 0.05f, {0.9987f, 0, 0.05f}, frame},
        {"grazing light and view", plain, 1e-9f, {1, 0, 1e-9f}, grazing},
    };
    for (const Case& c : cases) {
        const miScalar v = kelo::anisotropicHighlight(c.dotNL, c.L, N, c.frame, c.surface);
        EXPECT_TRUE(std::isfinite(v) && v >= 0.0f) << c.what << ": " << v;
        if (c.surface.tauU == 0.0f || c.surface.n2 < 1.0f) {
            EXPECT_EQ(v, 0.0f) << c.what;
        }
        const miScalar w =
            kelo::anisotropicReflectionWeight(c.frame.cosThetaR, c.frame.phiR, c.frame.thetaR, c.surface);
        EXPECT_TRUE(std::isfinite(w) && w >= 0.0f) << c.what << ": " << w;
    }
}

// The correlation lengths enter squared (slope terms, diffraction exponent) or
// as their product (the diffraction area): flipping both signs changes
// nothing, flipping one makes the diffraction term negative and so no highlight.
TEST(AnisotropicReflectance, NegativeCorrelationLengthsActThroughTheirSquaresAndProduct) {
    const miVector N{0, 0, 1};
    AnisotropicFrame frame;
    frame.U = {1, 0, 0};
    frame.V = {0, 1, 0};
    frame.cosThetaR = 0.8f;
    frame.thetaR = std::acos(0.8f);
    frame.phiR = 0.3f;
    const miVector L{0.6f, 0.0f, 0.8f};
    const AnisotropicSurface positive{0.5f, 0.8f, 0.01f, 2.25f};
    const AnisotropicSurface bothNegative{-0.5f, -0.8f, 0.01f, 2.25f};
    const AnisotropicSurface oneNegative{-0.5f, 0.8f, 0.01f, 2.25f};
    const miScalar highlight = kelo::anisotropicHighlight(0.8f, L, N, frame, positive);
    ASSERT_GT(highlight, 0.0f);
    EXPECT_EQ(kelo::anisotropicHighlight(0.8f, L, N, frame, bothNegative), highlight);
    EXPECT_EQ(kelo::anisotropicHighlight(0.8f, L, N, frame, oneNegative), 0.0f);
    const miScalar weight = kelo::anisotropicReflectionWeight(0.8f, 0.3f, frame.thetaR, positive);
    ASSERT_GT(weight, 0.0f);
    for (const AnisotropicSurface& s : {bothNegative, oneNegative}) {
        EXPECT_EQ(kelo::anisotropicReflectionWeight(0.8f, 0.3f, frame.thetaR, s), weight)
            << s.tauU << ", " << s.tauV;
    }
}

// With equal correlation lengths the reflection weight's slope term vanishes at
// 45 degrees, so its shadowing is 1; beyond 90 degrees there is no weight.
TEST(AnisotropicReflectance, TheReflectionWeightAtFortyFiveDegreesIsUnshadowed) {
    const AnisotropicSurface s{0.6f, 0.6f, 0.0004f, 2.25f};
    const miScalar c = 0.7f;
    const double k = 4.0 * pi / 0.55 * c;
    const double expected = std::exp(-k * k * s.sigma2) * kelo::fresnelReflectance(c, s.n2);
    EXPECT_NEAR(kelo::anisotropicReflectionWeight(c, static_cast<miScalar>(pi / 4), std::acos(c), s),
                expected, 1e-5);
    EXPECT_LT(kelo::anisotropicReflectionWeight(c, 0.0f, std::acos(c), s), expected);
    EXPECT_EQ(kelo::anisotropicReflectionWeight(-0.2f, 0.0f, std::acos(-0.2f), s), 0.0f);
}

} // namespace
