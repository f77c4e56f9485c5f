// The colour-transform cache over the colour-management stand-in: transforms
// found by name give what OpenColorIO gives when applied directly; missing
// names mean no transform; failures are reported with the library's text,
// leave no handle and no half-converted colour, and never keep the global lock.
#include "host_test.h"

#include <OpenColorIO/OpenColorIO.h>
#include <tintaris/tintaris.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace OCIO = OCIO_NAMESPACE;
using vorn::test::Channel;
using vorn::test::HostTest;

// Exercises a shader library's init, render and release entry points from outside, through
// function pointers looked up once and shared by the tests. A test puts a name tag into a fresh
// shader instance, lets init turn it into a handle, passes that handle to render, which rewrites a
// colour in place, and gives it to release last. The host fixture's state carries what the tests
// check afterwards: error messages, pin counts and the global lock. The final test needs no host
// and calls the tintaris functions directly.
struct Probe {
    using Init = bool (*)(miState*, const miTag*, tintaris::TransformPtr**);
    using Render = bool (*)(miState*, miColor*, const tintaris::TransformPtr*);
    using Release = bool (*)(tintaris::TransformPtr*);

    Probe() {
        std::string error;
        library = vorn::host::ShaderLibrary::open(VORN_PROBE_SHADERS_PATH, error);
        EXPECT_NE(library, nullptr) << error;
        // Symbols are cast to the aliases above without any check by compiler or linker, so a
        // changed signature in the probe library must be repeated in those aliases or the calls
        // are undefined.
        init = reinterpret_cast<Init>(library->symbol("probeInitTransform"));
        render = reinterpret_cast<Render>(library->symbol("probeRenderTransform"));
        release = reinterpret_cast<Release>(library->symbol("probeReleaseTransform"));
    }

    // The three pointers are symbols of this library, so it is held beside them for as long as
    // they may be called.
    std::unique_ptr<vorn::host::ShaderLibrary> library;
    Init init = nullptr;
    Render render = nullptr;
    Release release = nullptr;
};

// What OpenColorIO itself makes of the pixel under the built-in transform.
miColor directly(const char* style, miColor c) {
    OCIO::BuiltinTransformRcPtr builtin = OCIO::BuiltinTransform::Create();
    builtin->setStyle(style);
    // applyRGBA works in place on four packed floats, so the colour goes through an array and the
    // caller's value stays as it was.
    float pixel[4] = {c.r, c.g, c.b, c.a};
    OCIO::Config::CreateRaw()->getProcessor(builtin)->getDefaultCPUProcessor()->applyRGBA(pixel);
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

// Gives the text of the exception setStyle throws for an unknown style, or an empty string when
// the style is accepted. Expected messages are thus read from the library and need no edit when
// its wording changes.
std::string directError(const char* style) {
    try {
        OCIO::BuiltinTransform::Create()->setStyle(style);
    } catch (const OCIO::Exception& error) {
        return error.what();
    }
    return {};
}

class FailingTransform : public tintaris::Transform {
  public:
    tintaris::TintStatus apply(const float*, const tintaris::ROI&, float* dst) const noexcept override {
        // Writing before failing is the point: a caller that handed over its live colour as dst
        // would be left with red 123 and alpha -5.
        dst[0] = 123.0f; // half converted
        dst[3] = -5.0f;
        return tintaris::TintStatus::failure("pixel format lost");
    }
};

class ColorTransformTest : public HostTest {
  protected:
    static Probe& probe() {
        // A local static opens the library on first use, and its initialisation is thread-safe,
        // which matters because render threads call this too.
        static Probe loaded;
        return loaded;
    }

    // The transform-name parameter of a host instance running on state().
    miTag* nameParameter(miTag name) {
        vorn::host::ShaderInstance& instance = host().shaders().create(holder, &name, sizeof name);
        // Init reads its parameter for the state's current shader, so the two are set together.
        // Used as a call argument this still works, since all arguments are evaluated before init
        // starts.
        state()->shader = &instance.function;
        return static_cast<miTag*>(instance.function.parameters);
    }

    // Tries the lock instead of waiting for it, so a lock left held becomes a failed expectation
    // and not a hanging test. A successful try is undone at once.
    bool globalLockIsFree() {
        if (!state()->globalLock->mutex.try_lock()) {
            return false;
        }
        state()->globalLock->mutex.unlock();
        return true;
    }

  private:
    static inline vorn::host::ShaderExports holder{"imagePlaneHolder"};
};

TEST_F(ColorTransformTest, KnownTransformsMatchOpenColorIOAppliedDirectly) {
    const char* styles[] = {"IDENTITY", "DISPLAY - CIE-XYZ-D65_to_sRGB", "ACEScg_to_ACES2065-1",
                            "UTILITY - ACES-AP1_to_LINEAR-REC709_BFD"};
    const miColor colours[] = {
        {0.18f, 0.18f, 0.18f, 0.5f}, {1.0f, 0.25f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
    for (const char* style : styles) {
        const miTag name = addString(style);
        tintaris::TransformPtr* transform = nullptr;
        ASSERT_TRUE(probe().init(state(), nameParameter(name), &transform)) << style;
        ASSERT_NE(transform, nullptr) << style;
        for (const miColor& colour : colours) {
            const miColor expected = directly(style, colour);
            miColor c = colour;
            EXPECT_TRUE(probe().render(state(), &c, transform));
            EXPECT_NEAR(c.r, expected.r, 1e-5f) << style;
            EXPECT_NEAR(c.g, expected.g, 1e-5f) << style;
            EXPECT_NEAR(c.b, expected.b, 1e-5f) << style;
            EXPECT_EQ(c.a, expected.a) << style;
        }
        EXPECT_TRUE(probe().release(transform));
        // Checked after release, so a pin on the name string taken anywhere between init and
        // release must have been given back.
        EXPECT_EQ(pins(name), 0) << style;
    }
    miColor c{0.18f, 0.18f, 0.18f, 0.5f};
    EXPECT_NE(directly("DISPLAY - CIE-XYZ-D65_to_sRGB", c).r, c.r); // the check can tell a change
    EXPECT_TRUE(messages(Channel::error).empty());
    EXPECT_TRUE(globalLockIsFree());
}

// Covers three separate kinds of absence: no parameter at all, a parameter holding the null tag,
// and a real string item with no characters. Each must succeed, and rendering or releasing the
// resulting null handle must succeed too, with the colour unchanged.
TEST_F(ColorTransformTest, MissingOrEmptyNamesGiveNoTransformAndNoMessage) {
    tintaris::TransformPtr* transform = nullptr;
    EXPECT_TRUE(probe().init(state(), nullptr, &transform));
    EXPECT_TRUE(probe().init(state(), nameParameter(0), &transform));
    const miTag empty = addString("");
    EXPECT_TRUE(probe().init(state(), nameParameter(empty), &transform));
    EXPECT_EQ(transform, nullptr);
    EXPECT_EQ(pins(empty), 0);

    miColor c{0.3f, 0.6f, 0.9f, 0.5f};
    EXPECT_TRUE(probe().render(state(), &c, nullptr));
    EXPECT_EQ(c.r, 0.3f);
    EXPECT_EQ(c.a, 0.5f);
    EXPECT_TRUE(probe().release(nullptr));
    EXPECT_TRUE(messages(Channel::error).empty());
    EXPECT_TRUE(globalLockIsFree());
}

TEST_F(ColorTransformTest, ANameThatFillsItsStringWithoutAnEndIsRefusedWithinIt) {
    const char text[] = "IDENTITY--------"; // sixteen characters: the item's whole size
    // The array is 17 bytes with its terminator; taking one off creates and fills an item of 16
    // bytes, none of them zero. A plain string read would run past the item's end.
    const miTag name = host().database().create(miDB_STRING, sizeof text - 1);
    std::memcpy(host().database().data(name), text, sizeof text - 1);
    tintaris::TransformPtr* transform = nullptr;
    EXPECT_FALSE(probe().init(state(), nameParameter(name), &transform));
    EXPECT_EQ(transform, nullptr);
    EXPECT_EQ(
        messages(Channel::error),
        std::vector<std::string>{
            "KeloColorTransformCache::initTransform: the transform name does not end inside its string"});
    EXPECT_EQ(pins(name), 0);
    EXPECT_TRUE(globalLockIsFree());
}

TEST_F(ColorTransformTest, UnknownNameReportsTheLibrarysTextAndLeavesNoTransform) {
    const miTag name = addString("no such transform");
    tintaris::TransformPtr* transform = nullptr;
    EXPECT_FALSE(probe().init(state(), nameParameter(name), &transform));
    EXPECT_EQ(transform, nullptr);
    const std::string libraryText = directError("no such transform");
    // An empty library text would reduce the comparison below to the bare prefix, so the test
    // stops here.
    ASSERT_FALSE(libraryText.empty());
    EXPECT_EQ(messages(Channel::error),
              std::vector<std::string>{"KeloColorTransformCache::initTransform: " + libraryText});
    EXPECT_EQ(pins(name), 0);
    EXPECT_TRUE(globalLockIsFree());
}

// The stored name would be refused and the connected one is accepted, so success alone proves that
// the connection was followed. The count of 1 also rules out a repeated evaluation.
TEST_F(ColorTransformTest, ConnectedNameIsEvaluated) {
    const miTag stored = addString("no such transform");
    const miTag driven = addString("IDENTITY");
    miTag* parameter = nameParameter(stored);
    const miTag instance = state()->shader->tag;
    host().shaders().connectValue(instance, 0, &driven, sizeof driven);
    tintaris::TransformPtr* transform = nullptr;
    EXPECT_TRUE(probe().init(state(), parameter, &transform));
    EXPECT_NE(transform, nullptr);
    EXPECT_EQ(host().shaders().evaluations(instance, 0), 1);
    EXPECT_TRUE(probe().release(transform));
    EXPECT_TRUE(messages(Channel::error).empty());
}

TEST_F(ColorTransformTest, FailedApplyKeepsTheColourAndReports) {
    // Built here and not by init, so it must not be passed to release.
    const tintaris::TransformPtr failing(std::make_shared<FailingTransform>());
    miColor c{0.3f, 0.6f, 0.9f, 0.5f};
    EXPECT_FALSE(probe().render(state(), &c, &failing));
    EXPECT_EQ(c.r, 0.3f);
    EXPECT_EQ(c.g, 0.6f);
    EXPECT_EQ(c.b, 0.9f);
    EXPECT_EQ(c.a, 0.5f);
    EXPECT_EQ(messages(Channel::error),
              std::vector<std::string>{"KeloColorTransformCache::renderTransform: pixel format lost"});
}

TEST_F(ColorTransformTest, OneTransformServesConcurrentRenderThreads) {
    tintaris::TransformPtr* transform = nullptr;
    ASSERT_TRUE(probe().init(state(), nameParameter(addString("DISPLAY - CIE-XYZ-D65_to_sRGB")), &transform));
    // Sized before any thread starts: each thread writes only its own element, and the storage
    // never moves under them.
    std::vector<miColor> results(8);
    std::vector<std::thread> threads;
    for (size_t k = 0; k < results.size(); ++k) {
        // The index is captured by value because the loop changes it while threads run.
        threads.emplace_back([this, k, transform, &results] {
            for (int repeat = 0; repeat < 200; ++repeat) {
                miColor c{0.18f, 0.5f, 0.9f, 1.0f};
                probe().render(state(), &c, transform);
                results[k] = c;
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (const miColor& c : results) {
        // Exact equality is fair, as every call has the same input. Threads are compared with the
        // first one, not with a reference colour.
        EXPECT_EQ(c.r, results.front().r);
        EXPECT_EQ(c.b, results.front().b);
    }
    EXPECT_TRUE(probe().release(transform));
}

TEST(ColourStandInTest, RefusesWhatItCannotPrepareOrApply) {
    tintaris::TransformPtr lookedUp;
    ASSERT_TRUE(tintaris::TransformCache::getTransform("IDENTITY", lookedUp));
    float pixel[4] = {1, 2, 3, 4};
    const tintaris::ROI one(1, 1);
    EXPECT_FALSE(lookedUp->apply(pixel, one, pixel)) << "a transform applies only once finalised";

    struct Case {
        unsigned source, destination, optimizer, resolve;
    };
    // Each row spoils one argument, in the order source, destination, optimizer, resolve, and
    // keeps the rest usable, so a refusal points to that argument.
    const Case refused[] = {
        {0x1234, tintaris::PIXEL_FORMAT_RGBA_F32, tintaris::OPTIMIZE_DEFAULT, 0},
        {tintaris::PIXEL_FORMAT_RGBA_F32, 0, tintaris::OPTIMIZE_DEFAULT, 0},
        {tintaris::PIXEL_FORMAT_RGBA_F32, tintaris::PIXEL_FORMAT_RGBA_F32, 7, 0},
        {tintaris::PIXEL_FORMAT_RGBA_F32, tintaris::PIXEL_FORMAT_RGBA_F32, tintaris::OPTIMIZE_DEFAULT, 1}};
    for (const Case& c : refused) {
        tintaris::TransformPtr result;
        const tintaris::TintStatus status =
            tintaris::finalize(lookedUp, c.source, c.destination, c.optimizer, c.resolve, result);
        EXPECT_FALSE(status);
        EXPECT_NE(std::string(status.getErrorMessage()), "");
        EXPECT_FALSE(result);
    }

    tintaris::TransformPtr empty;
    EXPECT_FALSE(tintaris::finalize(empty, tintaris::PIXEL_FORMAT_RGBA_F32, tintaris::PIXEL_FORMAT_RGBA_F32,
                                    tintaris::OPTIMIZE_DEFAULT, tintaris::RESOLVE_NONE, empty));
    EXPECT_FALSE(tintaris::TransformCache::getTransform(nullptr, empty));

    const std::string longText(1000, 'x');
    // A thousand characters go in and 255 come back, so long messages are cut. The std::string
    // copies the text before the temporary status is destroyed.
    EXPECT_EQ(std::string(tintaris::TintStatus::failure(longText.c_str()).getErrorMessage()).size(), 255U);
}

} // namespace
