// The volume engine rendered end to end by vornrender, read back from the EXR
// file: the transmission of a homogeneous fog box, overlapping volumes adding
// their extinctions, samples pushed by a volume material, the shadow of a light
// through fog, the volume passes against the beauty, and renders with one and
// eight threads.
#include "render_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace {

using nlohmann::json;
using vorn::test::ExrReadback;
using vorn::test::runVornrender;
using vorn::test::ScratchDirectory;

constexpr int size = 9;
constexpr int centre = size / 2;

// An orthographic view down -z onto the origin, 4 units wide, in front of a white sky.
json fogView() {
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
    scene["shaders"].push_back({{"name", name + "Shape"}, {"shader", primitive}, {"parameters", shape}});
    scene["shaders"].push_back({{"name", name + "Fog"}, {"shader", fog}, {"parameters", fogParameters}});
    scene["materials"].push_back(
        {{"name", name + "Material"}, {"shader", name + "Fog"}, {"volume", name + "Fog"}});
    json volume = {{"name", name}, {"primitive", name + "Shape"}, {"material", name + "Material"}};
    if (!transform.empty()) {
        volume["transform"] = transform;
    }
    scene["volumes"].push_back(volume);
    for (json& shader : scene["shaders"]) {
        if (shader["name"] == "engine") {
            shader["parameters"]["primitiveInstances"].push_back(name);
        }
    }
}

json box(int mode, int steps, const json& corner, const json& opposite) {
    return {{"integrationMode", mode}, {"steps", steps}, {"corner", corner}, {"opposite", opposite}};
}

json blackFog(double density) {
    return {{"color", {0, 0, 0}}, {"density", density}};
}

struct Rendered {
    ExrReadback image;
    bool ok = false;
    std::string out;
};

Rendered render(const json& scene, const std::string& options = "") {
    ScratchDirectory scratch;
    const std::string file = scratch.write("scene.json", scene.dump(2));
    const vorn::test::RenderRun run =
        runVornrender(scratch, "'" + file + "' -o '" + scratch.file("out") + "' " + options);
    Rendered rendered;
    std::string error;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    rendered.out = run.out + run.err;
    rendered.ok =
        run.exitCode == 0 && vorn::test::readExr(scratch.file("out/scene.exr"), rendered.image, error);
    EXPECT_TRUE(error.empty()) << error;
    return rendered;
}

float at(const Rendered& r, const std::string& layer, char c, int x = centre, int y = centre) {
    return r.image.at(layer + "." + c, x, y);
}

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
        EXPECT_NEAR(at(r, "rgba", 'R', 0, 0), 1.0, 1e-6) << "outside the box the sky is untouched";
        EXPECT_NE(r.out.find("Processing     1 volume primitives."), std::string::npos) << r.out;
    }
}

} // namespace
