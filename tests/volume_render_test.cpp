// The volume engine rendered end to end by vornrender, read back from the EXR
// file: the transmission of a homogeneous fog box, overlapping volumes adding
// their extinctions, samples pushed by a volume material, the shadow of a light
// through fog, the volume passes against the beauty, and renders with one and
// eight threads.
#include "foundation/keloCountLimits.h"
#include "render_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using vorn::test::ExrReadback;
using vorn::test::runVornrender;
using vorn::test::ScratchDirectory;

// Must agree with the 9 by 9 resolution written in fogView. The number is odd so that one pixel,
// index 9 / 2 = 4, has its centre on the camera axis. With the aperture of 4 a pixel is 4 / 9 =
// 0.444 units wide, from which the tests work out where a pixel's ray passes.
constexpr int size = 9;
constexpr int centre = size / 2;

// An orthographic view down -z onto the origin, 4 units wide, in front of a white sky.
json fogView() {
    // The base scene has no volumes: addVolume fills in the empty materials, volumes and
    // primitiveInstances. The shader name "engine" is fixed, because the camera refers to it and
    // addVolume searches for it. The sky is exactly 1 in each channel, so a pixel behind purely
    // absorbing fog reads directly as the transmission.
    return json::parse(R"({
  "options": {"samplesPerPixel": 1, "threads": 2, "stateShaders": ["frameBufferState"]},
  "camera": {
    "resolution": [9, 9], "projection": "orthographic", "aperture": 4, "clip": [0.001, 100],
    "transform": {"translate": [0, 0, 10]}, "environment": "sky", "volume": "engine",
    "frameBuffers": [{"frameBuffer": "beauty", "passType": 0}, {"frameBuffer": "volume", "passType": 17},
                     {"frameBuffer": "volumeMode3", "passType": 18}]
  },
  "shaders": [
    {"name": "frameBufferState", "shader": "keloFrameBufferState"},
    {"name": "sky", "shader": "foreignEnvironment", "parameters": {"color": [1, 1, 1]}},
    {"name": "engine", "shader": "keloVornVolumeEngine", "parameters": {"primitiveInstances": []}}
  ],
  "materials": [],
  "volumes": []
})");
}

// A volume of the scene: its primitive shader, a fog material of its own and the engine's list.
void addVolume(json& scene, const std::string& name, const std::string& primitive, const json& shape,
               const std::string& fog, const json& fogParameters, const json& transform = json::object()) {
    // The names of the shape, fog and material are derived from the volume's name, so two volumes
    // of one scene need different names. The fog shader is entered once and serves the material
    // both as its surface shader and as its volume shader.
    scene["shaders"].push_back({{"name", name + "Shape"}, {"shader", primitive}, {"parameters", shape}});
    scene["shaders"].push_back({{"name", name + "Fog"}, {"shader", fog}, {"parameters", fogParameters}});
    scene["materials"].push_back(
        {{"name", name + "Material"}, {"shader", name + "Fog"}, {"volume", name + "Fog"}});
    json volume = {{"name", name}, {"primitive", name + "Shape"}, {"material", name + "Material"}};
    // The key is left out altogether when the caller gives no transform, so the scene then holds
    // no empty transform object.
    if (!transform.empty()) {
        volume["transform"] = transform;
    }
    scene["volumes"].push_back(volume);
    // Describing a volume is not enough, the engine must list it too. The entry is found by name,
    // and a scene without a shader called "engine" would leave the volume unlisted with no error
    // from here.
    for (json& shader : scene["shaders"]) {
        if (shader["name"] == "engine") {
            shader["parameters"]["primitiveInstances"].push_back(name);
        }
    }
}

json box(int mode, int steps, const json& corner, const json& opposite) {
    // A braced list whose elements are all pairs starting with a string becomes a JSON object,
    // while one of plain numbers, such as the corners passed in by the tests, becomes an array.
    return {{"integrationMode", mode}, {"steps", steps}, {"corner", corner}, {"opposite", opposite}};
}

json blackFog(double density) {
    // With a black colour the fog adds no light of its own, so only what it lets through remains
    // and a pixel can be compared with exp(-density * length).
    return {{"color", {0, 0, 0}}, {"density", density}};
}

// The image may be used only when ok is true, which is why the tests assert it before they read a
// pixel. The text joins standard output and the error stream, so a search finds a message in
// either.
struct Rendered {
    ExrReadback image;
    bool ok = false;
    std::string out;
};

Rendered render(const json& scene, const std::string& options = "") {
    // The picture is read into memory before this directory goes out of scope, so the returned
    // value does not depend on the files in it.
    ScratchDirectory scratch;
    const std::string file = scratch.write("scene.json", scene.dump(2));
    // The options are appended unquoted after the two quoted paths, so one string such as
    // "--threads 8" can carry several arguments.
    const vorn::test::RenderRun run =
        runVornrender(scratch, "'" + file + "' -o '" + scratch.file("out") + "' " + options);
    Rendered rendered;
    std::string error;
    // An EXPECT and not an ASSERT, since the fatal macros can be used only in functions that
    // return void. A failed run is therefore reported here, and the caller stops on ok.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    rendered.out = run.out + run.err;
    // The && keeps the reader from looking for a picture after a failed run. The error text then
    // stays empty, and only the exit code is reported.
    rendered.ok =
        run.exitCode == 0 && vorn::test::readExr(scratch.file("out/scene.exr"), rendered.image, error);
    EXPECT_TRUE(error.empty()) << error;
    return rendered;
}

// The dot is made a std::string first, because adding a char to a string literal would move a
// pointer instead of joining text. Without coordinates the pixel on the camera axis is read.
float at(const Rendered& r, const std::string& layer, char c, int x = centre, int y = centre) {
    return r.image.at(vorn::test::channelOf(layer, std::string(".") + c), x, y);
}

// The expected value is exp(-0.8 * 2) = 0.202. One step and eight steps must agree, because the
// transmissions of the steps multiply: eight steps of 0.25 units give exp(-0.2) to the eighth
// power, which is again exp(-1.6).
TEST(VolumeRender, AHomogeneousBoxTransmitsExpOfMinusSigmaTimesItsDepth) {
    struct Case {
        int steps;
        bool jitter;
    };
    const double sigma = 0.8;
    const double depth = 2.0;
    for (const Case c : {Case{1, false}, Case{8, false}, Case{8, true}}) {
        json scene = fogView();
        json shape = box(0, c.steps, {-1, -1, -1}, {1, 1, 1});
        shape["jitter"] = c.jitter;
        addVolume(scene, "fogBox", "foreignVolumeBox", shape, "foreignFog", blackFog(sigma));
        const Rendered r = render(scene);
        ASSERT_TRUE(r.ok);
        const double expected = std::exp(-sigma * depth);
        const double tolerance = c.jitter ? 0.05 : 1e-3; // a jittered march leaves out a start and an end
        EXPECT_NEAR(at(r, "rgba", 'R'), expected, tolerance) << c.steps << " steps";
        EXPECT_NEAR(at(r, "beauty", 'G'), expected, tolerance) << "the sky shows through in the beauty";
        // The centre of pixel 0 lies at -2 + 0.222 = -1.78, outside the box that ends at -1.
        EXPECT_NEAR(at(r, "rgba", 'R', 0, 0), 1.0, 1e-6) << "outside the box the sky is untouched";
        // The padding in front of the number is part of the text searched for, so a change to the
        // width of that column in the program's output fails this test.
        EXPECT_NE(r.out.find("Processing     1 volume primitives."), std::string::npos) << r.out;
    }
}

} // namespace

namespace {

// The central ray crosses 2 units of box at 0.4 and the ball's diameter of 1 unit at 1.5. The
// optical depths add to 0.8 + 1.5 = 2.3 and leave exp(-2.3) = 0.100. The two primitives also use
// different integration modes and step counts, so the sum must hold across both.
TEST(VolumeRender, OverlappingVolumesAddTheirExtinctions) {
    json scene = fogView();
    addVolume(scene, "fogBox", "foreignVolumeBox", box(0, 6, {-1, -1, -1}, {1, 1, 1}), "foreignFog",
              blackFog(0.4));
    addVolume(scene, "fogBall", "foreignVolumeSphere",
              {{"integrationMode", 3}, {"steps", 5}, {"radius", 0.5}}, "foreignFog", blackFog(1.5));
    const Rendered r = render(scene);
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(at(r, "rgba", 'R'), std::exp(-0.4 * 2 - 1.5 * 1), 1e-3);
    // Row 2 is two pixels from the centre, 0.889 units off the axis: beyond the ball's radius of
    // 0.5 but still within the box, so exp(-0.8) = 0.449 remains.
    EXPECT_NEAR(at(r, "rgba", 'R', centre, 2), std::exp(-0.4 * 2), 1e-3) << "the box alone";
    EXPECT_NE(r.out.find("Processing     2 volume primitives."), std::string::npos) << r.out;
}

// The whole box has an optical depth of 0.5 * 2 = 1 and the layer passes 0.6, so the sky
// contributes 0.368 * 0.6 = 0.221. The layer's colour is dimmed only by the one unit of fog in
// front of it, which adds 0.1 * 0.607 = 0.061 in red, together 0.281.
TEST(VolumeRender, AVolumeMaterialPushesItsOwnSamples) {
    json scene = fogView();
    const json layers = {{"color", {0, 0, 0}},
                         {"density", 0.5},
                         {"layerColor", {0.1, 0.2, 0.3}},
                         {"layerTransparency", {0.6, 0.6, 0.6}}};
    addVolume(scene, "layered", "foreignVolumeBox", box(1, 0, {-1, -1, -1}, {1, 1, 1}), "foreignFogLayers",
              layers);
    const Rendered r = render(scene);
    ASSERT_TRUE(r.ok);
    const double inFront = std::exp(-0.5); // fog in front of the layer in the middle
    EXPECT_NEAR(at(r, "rgba", 'R'), std::exp(-1.0) * 0.6 + 0.1 * inFront, 1e-3);
    EXPECT_NEAR(at(r, "rgba", 'B'), std::exp(-1.0) * 0.6 + 0.3 * inFront, 1e-3);
    // This pass holds only the light the volume gives, 0.3 * 0.607 = 0.182, without the sky that
    // is part of the beauty.
    EXPECT_NEAR(at(r, "volume", 'B'), 0.3 * inFront, 1e-3)
        << "a single-call primitive writes the volume pass";
    EXPECT_NEAR(at(r, "volumeMode3", 'B'), 0.0, 1e-6);
}

// A Lambert ground seen from above, lit by a sun straight above; a fog box
// that the eye does not see hangs over its left half.
json fogShadowScene(double density) {
    // The camera looks down with -z as its up direction, so columns run along world x from -2 to 2
    // and each of the 16 pixels is 0.25 units wide.
    json scene = json::parse(R"({
  "options": {"samplesPerPixel": 1, "threads": 2, "stateShaders": ["frameBufferState"]},
  "camera": {
    "resolution": [16, 4], "projection": "orthographic", "aperture": 4, "volume": "engine",
    "transform": {"lookAt": {"from": [0, 5, 0], "to": [0, 0, 0], "up": [0, 0, -1]}},
    "frameBuffers": [
      {"frameBuffer": "beauty", "passType": 0, "includeShadows": true},
      {"frameBuffer": "diffuse", "passType": 5, "includeShadows": true},
      {"frameBuffer": "shadow", "passType": 12, "includeShadows": true},
      {"frameBuffer": "beautyNoShadow", "passType": 34}
    ]
  },
  "shaders": [
    {"name": "frameBufferState", "shader": "keloFrameBufferState"},
    {"name": "ground", "shader": "keloVornLambert",
     "parameters": {"writeOperation": 1, "color": [0.8, 0.7, 0.6], "matteOpacityMode": 1, "matteOpacity": 1,
                    "diffuse": 1, "refractiveIndex": 1}},
    {"name": "groundEngine", "shader": "keloVornShadingEngine", "parameters": {"surfaceShader": {"connect": "ground"}}},
    {"name": "sunLight", "shader": "keloVornDirectionalLight",
     "parameters": {"colour": [1, 1, 1], "intensity": 1, "emitDiffuse": true, "useRayTraceShadows": true,
                    "shadowColour": [0, 0, 0], "shadowRays": 1, "rayDepthLimit": 4}},
    {"name": "engine", "shader": "keloVornVolumeEngine", "parameters": {"primitiveInstances": []}}
  ],
  "materials": [{"name": "groundMaterial", "shader": "groundEngine"}],
  "lights": [{"name": "sun", "shader": "sunLight", "kind": "directional", "transform": {"rotate": [-90, 0, 0]}}],
  "volumes": [],
  "objects": [{"name": "floor", "plane": {"point": [0, 0, 0], "normal": [0, 1, 0]}, "material": "groundMaterial"}]
})");
    // The box spans x from -3 to 0 and is one unit thick in y, so a sun ray falling straight down
    // onto the left half crosses exactly one unit of fog.
    addVolume(scene, "cloud", "foreignVolumeBox", box(0, 4, {-3, 1, -1}, {0, 2, 1}), "foreignFog",
              blackFog(density));
    // Index 0 is right only because this scene has a single volume. Were the box visible to the
    // eye, the fog would also dim the view of the ground, and the pixel would no longer show the
    // shadow alone.
    scene["volumes"][0]["visible"] = {{"eye", false}};
    return scene;
}

// Column 3 has its centre at x = -1.125 under the box, column 12 at x = 1.125 in the open.
// Dividing one by the other cancels the ground's colour and the light's strength and leaves
// exp(-0.9) = 0.407.
TEST(VolumeRender, TheShadowOfAFogBoxIsItsTransmission) {
    const double density = 0.9;
    const Rendered r = render(fogShadowScene(density));
    ASSERT_TRUE(r.ok);
    const int shadowed = 3;
    const int open = 12;
    const float lit = at(r, "rgba", 'R', open, 2);
    // Guards the division below: a black picture stops the test here.
    ASSERT_GT(lit, 0.1f);
    EXPECT_NEAR(at(r, "rgba", 'R', shadowed, 2) / lit, std::exp(-density), 1e-3) << "one unit of fog";
    for (const int x : {shadowed, open}) {
        for (const char c : {'R', 'G', 'B'}) {
            EXPECT_NEAR(at(r, "beauty", c, x, 2), at(r, "rgba", c, x, 2), 1e-4f);
            EXPECT_NEAR(at(r, "shadow", c, x, 2), at(r, "beautyNoShadow", c, x, 2) - at(r, "beauty", c, x, 2),
                        1e-4f)
                << "the shadow pass holds what the fog took, at " << x;
        }
    }
    // Three passes that are all black would satisfy the equations above, so the shadow must also
    // have a real size.
    EXPECT_GT(at(r, "shadow", 'R', shadowed, 2), 0.1f);
}

// The demo scene, small and with one sample per pixel.
json smallDemo() {
    // A file that cannot be opened reads as empty input, on which json::parse throws, so a wrong
    // path fails the test instead of rendering an empty scene.
    std::ifstream file(VORN_VOLUMES_SCENE);
    json scene = json::parse(file);
    scene["camera"]["resolution"] = {60, 40};
    scene["options"]["samplesPerPixel"] = 1;
    return scene;
}

TEST(VolumeRender, TheDemoScenesPassesRecombineAndThreadsDoNotChangeIt) {
    const Rendered one = render(smallDemo(), "--threads 1");
    const Rendered eight = render(smallDemo(), "--threads 8");
    ASSERT_TRUE(one.ok && eight.ok);
    const ExrReadback& image = eight.image;
    // The comparison is exact, with no tolerance: the thread count may not change the last bit of
    // a sum, for example through a different order of additions. A channel that only the
    // eight-thread picture has makes at() throw.
    for (const std::string& channel : image.channels) {
        EXPECT_EQ(one.image.pixels.at(channel), image.pixels.at(channel))
            << channel << " with 1 and 8 threads";
    }
    // These five passes are expected to add up to the beauty. A scene that puts light into a
    // further pass would need that pass in this list.
    const std::vector<std::string> parts = {"ambient", "diffuse", "volumeMode4", "volume", "volumeMode3"};
    int mismatches = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            for (const char c : {'R', 'G', 'B'}) {
                float sum = 0.0f;
                for (const std::string& part : parts) {
                    sum += image.at(part + "." + c, x, y);
                }
                const float beauty = image.at(std::string("beauty.") + c, x, y);
                const float removed = image.at(std::string("beautyNoShadow.") + c, x, y) - beauty;
                // Three relations are checked per channel: beauty against the sum of parts, beauty
                // against the plain channel, and shadow against the light removed. The increment
                // comes after the && so that only failing channels count, and the limit of 5 stops
                // the messages but not the counting.
                if ((std::fabs(beauty - sum) > 1e-3f ||
                     std::fabs(beauty - image.at(std::string(1, c), x, y)) > 1e-3f ||
                     std::fabs(image.at(std::string("shadow.") + c, x, y) - removed) > 1e-3f) &&
                    ++mismatches <= 5) {
                    ADD_FAILURE() << c << " at " << x << ", " << y << ": beauty " << beauty << ", parts "
                                  << sum << ", eye " << image.at(std::string(1, c), x, y) << ", shadow "
                                  << image.at(std::string("shadow.") + c, x, y) << ", removed " << removed;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // A pass that is black everywhere would not disturb the sum above, so each volume pass must
    // reach more than 0.01 somewhere.
    for (const char* pass : {"volumeMode4", "volume", "volumeMode3"}) {
        float largest = 0.0f;
        for (const float v : image.pixels.at(std::string(pass) + ".R")) {
            largest = std::max(largest, v);
        }
        EXPECT_GT(largest, 0.01f) << pass << " takes part";
    }
}

} // namespace

// The engine trusts no integration mode it does not know: such a primitive is
// told of once and gives no sample, so the sky shows through it untouched.
TEST(VolumeRender, APrimitiveOfAnUnknownModeIsToldOfOnceAndLeftOut) {
    json scene = fogView();
    // If the box were marched after all, its density of 5 over 2 units would leave exp(-10), about
    // 0.00005, of the sky. A reading of 1 therefore shows that it was left out.
    addVolume(scene, "odd", "foreignVolumeBox", box(99, 4, {-1, -1, -1}, {1, 1, 1}), "foreignFog",
              blackFog(5));
    const Rendered r = render(scene);
    ASSERT_TRUE(r.ok);
    EXPECT_FLOAT_EQ(at(r, "beauty", 'R'), 1.0f);
    const std::string warning = "integration mode other than 0 to 4";
    const size_t first = r.out.find(warning);
    EXPECT_NE(first, std::string::npos) << r.out;
    // The second search starts one character after the first hit, so it finds a repeated warning
    // although 81 pixels look at the same primitive.
    EXPECT_EQ(r.out.find(warning, first + 1), std::string::npos) << r.out;
}

// Steps are outside input: the library marches at most mostMarchSteps, and the
// shadow rays of a lit march at most mostShadowMarchSteps, so 2^31 - 1 steps
// render as the most there are, in the time of those.
TEST(VolumeRender, MarchStepsAreBoundedByTheLibrary) {
    // Everything but the step count is the same in both renders. The white, lit fog together with
    // a light and shadows switched on makes the march ask for shadow rays, so that their own bound
    // is exercised as well.
    const auto litFog = [](int steps) {
        json scene = fogView();
        scene["shaders"].push_back({{"name", "sunLight"},
                                    {"shader", "keloVornDirectionalLight"},
                                    {"parameters", {{"useRayTraceShadows", true}, {"shadowRays", 1}}}});
        scene["lights"] = json::array({{{"name", "sun"}, {"shader", "sunLight"}, {"kind", "directional"}}});
        scene["options"]["shadows"] = "on";
        addVolume(scene, "lit", "foreignVolumeBox", box(0, steps, {-1, -1, -1}, {1, 1, 1}), "foreignFog",
                  {{"color", {1, 1, 1}}, {"density", 0.5}, {"falloff", 0.3}, {"lit", true}});
        return render(scene);
    };
    const Rendered most = litFog(kelo::mostMarchSteps);
    const Rendered beyond = litFog(2147483647);
    ASSERT_TRUE(most.ok && beyond.ok);
    // Exact equality is right here: if both requests end at the same number of steps, the same
    // arithmetic runs on the same numbers.
    EXPECT_EQ(at(most, "beauty", 'R'), at(beyond, "beauty", 'R'));
    EXPECT_EQ(at(most, "volume", 'G', 1, 2), at(beyond, "volume", 'G', 1, 2));
}
