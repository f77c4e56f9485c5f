// The ambient, directional and default lights through the stand-in renderer:
// the light frame around them (base state, flag and texture-entry restore,
// LightData), the shadow decision, importance-scaled soft shadows with their
// two batches, and the disc and angle samplers.
#include "kelo/keloConstants.h"
#include "kelo/keloLightLoop.h"
#include "light_records_fixture.h"
#include "shaders/keloVornLight.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using vorn::test::Channel;
using vorn::test::expectRgb;
using vorn::test::expectRgba;
using vorn::test::ShadowOccluder;

// A mask for one bit of base().flags. The lights set it while they read most of their parameters
// and trace, then put back the value found on entry; tests combine it with bit 4 to see that other
// bits survive.
constexpr miUint noaf = 32;
// A nonzero tag that is merely compared: after a call, light()->volume holds either this value or
// 0, which shows whether the light kept the volume shader.
constexpr miTag volumeShader = 55;
// Straight above the shaded point at the world origin. With a pure translation, light-space z is
// world z minus 10, so the world origin lies at z = -10 in light space.
constexpr miVector lightOrigin{0.0f, 0.0f, 10.0f};
constexpr miColor lightColour{0.8f, 0.6f, 0.4f, 1.0f};
constexpr miScalar intensity = 2.0f;
// The intensity scales red, green and blue but not alpha: 0.8 x 2 = 1.6, 0.6 x 2 = 1.2, 0.4 x 2 =
// 0.8, and alpha stays 1.
constexpr miColor litColour{1.6f, 1.2f, 0.8f, 1.0f}; // lightColour x intensity
// Differs from litColour in red, green and blue, so each of those channels shows how far a result
// was mixed: half transmission gives 0.5 x 1.6 + 0.5 x 0.1 = 0.85 in red.
constexpr miColor shadowColour{0.1f, 0.2f, 0.3f, 1.0f};

// What a shadow ray saw of the light state when it was traced.
struct TracedRay {
    // These are copies taken during the trace. The light moves its origin or direction for each
    // soft-shadow sample and restores them before it returns, so reading the light state
    // afterwards would not show what a ray used.
    miVector origin;
    miVector direction;
    miScalar dotNd;
    bool noaf;
    miVector textureEntry;
};

// Value initialisation leaves the fields not set here at zero, among them the depth-map switch.
// The two emit switches differ on purpose of the checks: LightData must report 1 for diffuse and 0
// for specular, which a swap would fail.
CommonLightParameters commonParameters() {
    CommonLightParameters common{};
    common.emitDiffuse = miTRUE;
    common.emitSpecular = miFALSE;
    common.colour = lightColour;
    common.intensity = intensity;
    common.useRayTraceShadows = miTRUE;
    common.shadowColour = shadowColour;
    common.shadowRays = 1;
    common.rayDepthLimit = 4;
    return common;
}

// lightAngle and useLightPosition stay zero, so the default is one hard shadow ray with no test
// against the light's origin plane. Tests of soft shadows must set both the angle and the ray
// count.
DirectionalLightParameters directionalParameters() {
    DirectionalLightParameters block{};
    block.common = commonParameters();
    return block;
}

// The ambient light has its own block with these fields at the top level instead of a common part.
// ambientShade and lightRadius stay zero: the angle then does not darken the light.
AmbientLightParameters ambientParameters() {
    AmbientLightParameters block{};
    block.colour = lightColour;
    block.intensity = intensity;
    block.useRayTraceShadows = miTRUE;
    block.shadowColour = shadowColour;
    block.shadowRays = 1;
    block.rayDepthLimit = 4;
    return block;
}

// The angle comes back in degrees. Rounding can push the cosine of parallel vectors just past 1,
// where acos yields NaN, so it is clamped first. Neither vector may have zero length: 0/0 gives a
// NaN that fmin replaces by 1, and the result would read as 0 degrees.
miScalar angleBetween(const miVector& u, const miVector& v) {
    const double d = (double(u.x) * v.x + double(u.y) * v.y + double(u.z) * v.z) /
                     std::sqrt((double(u.x) * u.x + double(u.y) * u.y + double(u.z) * u.z) *
                               (double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z));
    return static_cast<miScalar>(std::acos(std::fmax(-1.0, std::fmin(1.0, d))) * 180.0 / M_PI);
}

// Each case follows one order: startCase, then its changes, then occludeWith, then runLight on the
// shared light state, and last the checks on the result, the recorded rays, LightData and the pass
// records. Changes made before startCase to anything it resets are lost.
class LightShaderTest : public vorn::test::LightRecordsTest {
  protected:
    // The instance must exist before the other two calls: placeLightAt writes its matrices and
    // startCase stores its tag in the light state.
    void SetUp() override {
        LightRecordsTest::SetUp();
        lightInstance_ = addInstance(addItem<miLight>(miDB_LIGHT));
        placeLightAt(lightOrigin);
        startCase();
    }

    // Everything a case may change back to the start: a light above the point,
    // shadows on, full importance, no occluder rays yet.
    void startCase() {
        // The light instance's transform and user data and the installed occluder are not reset
        // here. A test that changes them carries the change into its later cases.
        base().shadowDepthLimit = 4;
        base().importanceLow = 0.0f;
        base().importanceHigh = 0.5f;
        // A weight of 1 lies above the upper cut-off of 0.5, so the full number of shadow rays is
        // traced unless a case lowers the weight or moves the cut-offs.
        base().rayWeight = {1.0f, 1.0f, 1.0f, 1.0f};
        base().lightData = LightData{};
        base().flags = 0;
        options().trace = miTRUE;
        options().shadowMaps = miFALSE;
        state()->type = miRAY_EYE;
        // Drops the render-mode answer or failure that an earlier case may have set, which would
        // otherwise change the number of soft-shadow rays.
        queries().clear();
        tracing().setExclusiveLightList({});
        rays_.clear();
        textures_[0] = {7.0f, 8.0f, 9.0f};
        // Contributions and flags from an earlier case would otherwise still be in the records
        // when the next case checks them.
        for (miUint k = 0; k < recordCount(); ++k) {
            record(k).flags &= ~FB_LIGHT_CONTRIBUTES;
            record(k).passLightColor = miColor{};
        }

        // The light state starts as a copy of the eye state and points back to it as its parent. A
        // case that later changes state()->type alters the parent alone; the copy remains a light
        // ray.
        light_ = *state();
        light_.parent = state();
        light_.type = miRAY_LIGHT;
        light_.lightInstance = lightInstance_;
        light_.point = {0.0f, 0.0f, 0.0f};
        light_.normal = {0.0f, 0.0f, 1.0f};
        light_.org = lightOrigin;
        light_.dir = {0.0f, 0.0f, -1.0f};
        // The convention is minus the dot product of normal and direction: -((0, 0, 1) . (0, 0,
        // -1)) = 1, positive when the light faces the surface. Cases that change one of the three
        // set the others to match where the result depends on it.
        light_.dot_nd = 1.0f;
        light_.texList = textures_;
        light_.textureCount = 1;
        light_.volume = volumeShader;
    }

    miState* light() { return &light_; }
    miVector textureEntry() const { return textures_[0]; }

    // Elements 12 to 14 hold the translation. Negating it gives the inverse only as long as the
    // matrices carry no rotation or scale; both must be written, or world and light space would
    // disagree.
    void placeLightAt(const miVector& origin) {
        miInstance& instance = item<miInstance>(lightInstance_);
        instance.toWorld[12] = origin.x;
        instance.toWorld[13] = origin.y;
        instance.toWorld[14] = origin.z;
        instance.toObject[12] = -origin.x;
        instance.toObject[13] = -origin.y;
        instance.toObject[14] = -origin.z;
    }

    // Creates a new shader for the block on each call and runs it on the fixture's own light
    // state, so what the light leaves there can be checked afterwards. The result keeps the
    // caller's initial value if the light does not write it, which the sentinel tests rely on.
    template <typename Block> bool runLight(const char* exportName, const Block& block, miColor& result) {
        const miTag shader = createShader(exportName, block);
        return call(shader, &result, light());
    }

    // One occluder on every shadow ray; ray k passes `transmission(k)` of the
    // light (0 blocks it) and scales the records as a shadow shader does.
    void occludeWith(std::function<miScalar(size_t)> transmission) {
        // Kept in a member because the occluder's callback runs later, during runLight, when this
        // parameter is gone.
        transmission_ = std::move(transmission);
        ShadowOccluder occluder;
        occluder.distance = 1.0;
        occluder.standIn = [this](miColor* shadow, miState* child) {
            // The shadow ray's parent is the light state with the sample's current origin,
            // direction and dot_nd in place. The texture list may be null, in which case a zero
            // entry is recorded.
            const miState& lightState = *child->parent;
            rays_.push_back({lightState.org, lightState.dir, lightState.dot_nd, (base().flags & noaf) != 0,
                             lightState.texList != nullptr ? lightState.texList[0] : miVector{}});
            // The ray was pushed just above, so size minus one is its index, counted from 0 since
            // the last startCase and running on through both batches of soft shadows.
            const miScalar t = transmission_(rays_.size() - 1);
            const miColor T{t, t, t, t};
            shadow->r *= t;
            shadow->g *= t;
            shadow->b *= t;
            // The records must be scaled by the same transmission as the shadow colour. Without
            // this call the result would darken while the diffuse and shadow passes knew nothing
            // of the partial transmission.
            LIBRARY_EXPORT(applyShadowTransparencyToFrameBuffers)
            (static_cast<int>(recordCount()), records(), &T, false, child);
            // A false return means the ray is blocked, so a transmission of exactly 0 stops the
            // light and any larger value lets it pass scaled.
            return t > 0.0f ? miTRUE : miFALSE;
        };
        tracing().setShadowOccluders({occluder});
    }
    void occludeWith(miScalar transmission) {
        occludeWith([transmission](size_t) { return transmission; });
    }

    const std::vector<TracedRay>& rays() const { return rays_; }

  private:
    miTag lightInstance_ = 0;
    miVector textures_[1]{};
    miState light_{};
    std::function<miScalar(size_t)> transmission_;
    std::vector<TracedRay> rays_;
};

// With the base state gone, base() must not be used in this test, and so startCase is not called
// between the cases. The result and texture entry 0 have to keep their initial values.
TEST_F(LightShaderTest, WithoutTheBaseStateEachLightWarnsAndChangesNothing) {
    struct Case {
        const char* shader;
        const char* message;
    };
    // The default light is expected to warn with the directional light's text, so the message
    // alone does not tell the two apart.
    const Case cases[] = {
        {"keloVornAmbientLight", "vorn_ambientlight(): Internal state error."},
        {"keloVornDirectionalLight", "vorn_directionallight(): Internal state error."},
        {"keloVornDefaultLight", "vorn_directionallight(): Internal state error."},
    };
    renderContext()->shaderState.set("vornbase", nullptr, 0, 0);
    for (const Case& c : cases) {
        clearMessages();
        const miColor sentinel{0.125f, 0.25f, 0.5f, 1.0f};
        miColor result = sentinel;
        const bool lit = c.shader == std::string("keloVornAmbientLight")
                             ? runLight(c.shader, ambientParameters(), result)
                             : runLight(c.shader, directionalParameters(), result);
        EXPECT_FALSE(lit) << c.shader;
        expectRgba(result, sentinel, c.shader);
        expectRgb(miColor{textureEntry().x, textureEntry().y, textureEntry().z, 0}, {7, 8, 9, 0}, c.shader);
        EXPECT_EQ(messages(Channel::warning), std::vector<std::string>{c.message}) << c.shader;
    }
}

// Restoring differs from clearing: when the bit was already set on entry it must still be set
// afterwards. Flag values 4 and 36 go in and must come out unchanged.
TEST_F(LightShaderTest, EachLightRestoresTheFlagAndTheTextureEntryItChangedWhileShading) {
    // Full transmission darkens nothing, but the occluder is still called, and that call is what
    // observes the flag during the trace.
    occludeWith(1.0f);
    for (const char* shader : {"keloVornAmbientLight", "keloVornDirectionalLight", "keloVornDefaultLight"}) {
        for (const bool setOnEntry : {false, true}) {
            base().flags = setOnEntry ? noaf | 4u : 4u;
            miColor result{};
            const bool lit = shader == std::string("keloVornAmbientLight")
                                 ? runLight(shader, ambientParameters(), result)
                                 : runLight(shader, directionalParameters(), result);
            EXPECT_TRUE(lit) << shader;
            // startCase does not run inside these loops, so the rays pile up and back() is the
            // latest one.
            ASSERT_FALSE(rays().empty());
            EXPECT_TRUE(rays().back().noaf) << shader << ": set while the light evaluates and traces";
            EXPECT_EQ(base().flags, setOnEntry ? noaf | 4u : 4u) << shader;
            EXPECT_EQ(textureEntry().x, 7.0f) << shader;
            EXPECT_EQ(textureEntry().z, 9.0f) << shader;
        }
    }
}

// A value connected to one parameter records the flag and texture entry 0 at the moment that
// parameter is read. This pins down the order inside the light: which parameters are evaluated
// before it changes its state and which after.
TEST_F(LightShaderTest, ConnectedParametersSeeTheFlagAndTheLightSpaceCoordinateWhereTheyAreRead) {
    struct Case {
        const char* shader;
        size_t offset;
        bool isColour;
        bool flagSet;
        miVector entry; // entry 0 of the texture list during the evaluation
    };
    // Offsets of shared parameters are relative to the common block, so its own offset in the
    // directional block has to be added to address them.
    const size_t run = offsetof(DirectionalLightParameters, common);
    // The point lies on the light-space plane x = 0, at (0, 1, 2) in light space.
    const miVector ambientEntry{0.5f, static_cast<miScalar>(std::atan(0.5) / M_PI + 0.5), 2.0f};
    const miVector lightSpacePoint{0.0f, 1.0f, 2.0f};
    // useLightPosition is the one row with the flag clear and entry 0 still at (7, 8, 9): the
    // light reads it before it changes either. The other rows are read with the flag set and the
    // light's coordinate in place.
    const Case cases[] = {
        {"keloVornAmbientLight", offsetof(AmbientLightParameters, colour), true, true, ambientEntry},
        {"keloVornAmbientLight", offsetof(AmbientLightParameters, ambientShade), false, true, ambientEntry},
        {"keloVornDirectionalLight",
         offsetof(DirectionalLightParameters, useLightPosition),
         false,
         false,
         {7.0f, 8.0f, 9.0f}},
        {"keloVornDirectionalLight", run + offsetof(CommonLightParameters, colour), true, true,
         lightSpacePoint},
        {"keloVornDirectionalLight", run + offsetof(CommonLightParameters, emitDiffuse), false, true,
         lightSpacePoint},
        {"keloVornDirectionalLight", run + offsetof(CommonLightParameters, emitSpecular), false, true,
         lightSpacePoint},
    };
    for (const Case& c : cases) {
        startCase();
        // Adding the light's origin turns the light-space point into a world point, since the
        // light is only translated: (0, 1, 2) becomes (0, 1, 12).
        light()->point = {lightSpacePoint.x + lightOrigin.x, lightSpacePoint.y + lightOrigin.y,
                          lightSpacePoint.z + lightOrigin.z};
        const bool ambient = c.shader == std::string("keloVornAmbientLight");
        const miTag shader = ambient ? createShader(c.shader, ambientParameters())
                                     : createShader(c.shader, directionalParameters());
        // The connected value must have the type of the parameter it feeds, so colours and
        // integers take different calls. The integer 0 turns the switch in question off.
        const miTag value = c.isColour ? connectValue(shader, c.offset, lightColour)
                                       : connectValue(shader, c.offset, miInteger{0});
        std::vector<TracedRay> seen;
        // The script holds seen by reference and so may run only within this iteration. Each case
        // connects a value to a new shader of its own.
        evaluationScripts().set(value, [&](void*, size_t, miState* evaluating) {
            seen.push_back({{}, {}, 0.0f, (base().flags & noaf) != 0, evaluating->texList[0]});
        });
        miColor result{};
        call(shader, &result, light());
        // Exactly one entry means that the light evaluates the parameter once per call.
        ASSERT_EQ(seen.size(), 1u) << c.shader << " " << c.offset;
        EXPECT_EQ(seen[0].noaf, c.flagSet) << c.shader << " " << c.offset;
        expectRgb({seen[0].textureEntry.x, seen[0].textureEntry.y, seen[0].textureEntry.z, 0},
                  {c.entry.x, c.entry.y, c.entry.z, 0}, c.shader);
    }
}

// With no list there is no entry 0 to replace or restore, and the light has to skip both steps.
// Half transmission still gives the usual mix, 0.5 x 1.2 + 0.5 x 0.2 = 0.7 in green.
TEST_F(LightShaderTest, AStateWithoutATextureListIsLitAllTheSame) {
    light()->texList = nullptr;
    light()->textureCount = 0;
    occludeWith(0.5f);
    miColor result{};
    EXPECT_TRUE(runLight("keloVornDirectionalLight", directionalParameters(), result));
    expectRgb(result, {0.85f, 0.7f, 0.55f, 1.0f}, "half shadowed");
    EXPECT_TRUE(runLight("keloVornAmbientLight", ambientParameters(), result));
}

// The world point (1, 2, 3) is (1, 2, -7) in light space, and the shadow ray sees that as texture
// entry 0.
TEST_F(LightShaderTest, TheDirectionalLightSeesTheLightSpacePointAndFillsLightData) {
    light()->point = {1.0f, 2.0f, 3.0f};
    occludeWith(0.5f);
    miColor result{};
    EXPECT_TRUE(runLight("keloVornDirectionalLight", directionalParameters(), result));
    ASSERT_EQ(rays().size(), 1u);
    const miVector entry = rays()[0].textureEntry;
    expectRgb({entry.x, entry.y, entry.z, 0}, {1.0f, 2.0f, 3.0f - lightOrigin.z, 0}, "light-space point");

    // 0.5 of the light and 0.5 of the shadow colour; the shadow pass holds what the shadow removed.
    expectRgba(result, {0.85f, 0.7f, 0.55f, 1.0f}, "result");
    // LightData stays filled after the call. shadowFraction is one minus the transmission, and
    // unshadowedColour minus the result gives the shadow pass: 1.6 - 0.85 = 0.75 in red.
    const LightData& data = base().lightData;
    EXPECT_EQ(data.isAmbient, 0);
    EXPECT_EQ(data.emitDiffuse, 1);
    EXPECT_EQ(data.emitSpecular, 0);
    EXPECT_EQ(data.areaData, nullptr);
    EXPECT_NEAR(data.shadowFraction, 0.5f, 1e-6f);
    expectRgba(data.unshadowedColour, litColour, "unshadowed colour");
    expectRgb(record(diffuseRecord).passLightColor, {0.85f, 0.7f, 0.55f, 1}, "diffuse pass");
    expectRgb(record(shadowRecord).passLightColor, {0.75f, 0.5f, 0.25f, 1}, "shadow pass");
    expectRgb(record(beautyRecord).passLightColor, litColour, "a pass without shadows");
    EXPECT_EQ(light()->volume, volumeShader) << "ray-traced shadows keep the volume shader";
}

// A blocked light returns true all the same, because its shadow colour still has to reach the
// surface. A false return would drop that colour.
TEST_F(LightShaderTest, AFullyBlockedLightTakesTheShadowColourAndStillLights) {
    occludeWith(0.0f);
    miColor result{};
    EXPECT_TRUE(runLight("keloVornDirectionalLight", directionalParameters(), result));
    expectRgba(result, shadowColour, "shadow colour, all four channels");
    EXPECT_EQ(base().lightData.shadowFraction, 1.0f);
}

// Each row changes the default setup, which traces one ray, and states whether a ray is still
// traced. The volume shader is kept when ray-traced shadows are in effect and cleared to 0
// otherwise, including for depth-map shadows, which do trace a ray here.
TEST_F(LightShaderTest, TheShadowDecision) {
    struct Case {
        const char* what;
        std::function<void(DirectionalLightParameters&)> setUp;
        size_t shadowRays; // traced
        bool volumeKept;
    };
    const Case cases[] = {
        {"shadows traced", [](DirectionalLightParameters&) {}, 1, true},
        {"weight at the low cut-off", [this](DirectionalLightParameters&) { base().importanceLow = 1.0f; }, 0,
         false},
        {"the material asks for no shadows",
         [this](DirectionalLightParameters&) { base().lightData.noShadows = 1; }, 0, false},
        {"sampled for a shadow ray's shading",
         [this](DirectionalLightParameters&) { state()->type = miRAY_SHADOW; }, 0, false},
        {"ray-traced shadows off",
         [](DirectionalLightParameters& p) { p.common.useRayTraceShadows = miFALSE; }, 0, false},
        {"ray tracing off", [this](DirectionalLightParameters&) { options().trace = miFALSE; }, 0, false},
        {"no shadow rays", [](DirectionalLightParameters& p) { p.common.shadowRays = 0; }, 0, false},
        {"a negative shadow-ray count", [](DirectionalLightParameters& p) { p.common.shadowRays = -3; }, 0,
         false},
        {"trace depth at the light's limit",
         [this](DirectionalLightParameters& p) {
             // The trace depth is the sum of both levels: 2 + 1 = 3 has reached the light's limit
             // of 3, so no ray is traced. The base state's limit is raised to 5 to keep it from
             // deciding the case.
             p.common.rayDepthLimit = 3;
             base().shadowDepthLimit = 5;
             light()->reflectionLevel = 2;
             light()->refractionLevel = 1;
         },
         0, false},
        {"trace depth one below the light's limit",
         [this](DirectionalLightParameters& p) {
             p.common.rayDepthLimit = 3;
             base().shadowDepthLimit = 5;
             // The refraction level stays 0, so the depth is 2, below both limits of 3 and 5, and
             // the ray is traced.
             light()->reflectionLevel = 2;
         },
         1, true},
        {"trace depth at the base state's limit",
         [this](DirectionalLightParameters& p) {
             // The roles are swapped: the light would allow 5, but depth 2 has reached the base
             // state's limit of 2. The smaller of the two limits decides.
             p.common.rayDepthLimit = 5;
             base().shadowDepthLimit = 2;
             light()->refractionLevel = 2;
         },
         0, false},
        {"depth-map shadows",
         [this](DirectionalLightParameters& p) {
             // Both the light's switch and the renderer's option are needed. With the switch
             // alone, as in the next row, the light falls back to ray-traced shadows and keeps its
             // volume shader.
             p.common.useDepthMapShadows = miTRUE;
             options().shadowMaps = miTRUE;
         },
         1, false},
        {"depth-map shadows without the renderer's shadow maps",
         [](DirectionalLightParameters& p) { p.common.useDepthMapShadows = miTRUE; }, 1, true},
    };
    for (const Case& c : cases) {
        startCase();
        DirectionalLightParameters block = directionalParameters();
        // Must follow startCase, which would undo changes to the base state, the options and the
        // light state, and must precede runLight, which reads the block.
        c.setUp(block);
        occludeWith(0.5f);
        miColor result{};
        EXPECT_TRUE(runLight("keloVornDirectionalLight", block, result)) << c.what;
        EXPECT_EQ(rays().size(), c.shadowRays) << c.what;
        EXPECT_EQ(light()->volume, c.volumeKept ? volumeShader : 0u) << c.what;
        // The occluder would pass half the light, so the full litColour and an empty shadow pass
        // prove that no shadow was applied, beyond the ray count being zero.
        if (c.shadowRays == 0) {
            expectRgba(result, litColour, c.what);
            EXPECT_EQ(base().lightData.shadowFraction, 0.0f) << c.what;
            expectRgb(record(diffuseRecord).passLightColor, litColour, c.what);
            expectRgb(record(shadowRecord).passLightColor, {0, 0, 0, 1}, c.what);
        }
    }
}

// Ray-traced shadows mix in the plain shadow colour and give 0.85 in red; here the shadow colour
// is first multiplied by the intensity, 0.1 x 2 = 0.2, and red becomes 0.9.
TEST_F(LightShaderTest, DepthMapShadowsMixWithTheShadowColourScaledByTheIntensity) {
    DirectionalLightParameters block = directionalParameters();
    block.common.useDepthMapShadows = miTRUE;
    options().shadowMaps = miTRUE;
    occludeWith(0.5f);
    miColor result{};
    EXPECT_TRUE(runLight("keloVornDirectionalLight", block, result));
    // 0.5 (1.6, 1.2, 0.8) + 0.5 (0.2, 0.4, 0.6)
    expectRgba(result, {0.9f, 0.8f, 0.7f, 1.0f}, "result");
    expectRgb(record(diffuseRecord).passLightColor, {0.9f, 0.8f, 0.7f, 1},
              "every record from one transmission");
}

// The count rises linearly from 1 just above the low cut-off to the full 16 at the high one, and
// is cut to a whole number. Weight 0.3 gives (3.2 + 0.2) / 0.4 = 8.5, so 8 rays. At or below the
// low cut-off none are traced.
TEST_F(LightShaderTest, TheSampleCountFollowsTheImportanceBetweenTheCutOffs) {
    struct Case {
        miScalar weight;
        size_t samples;
    };
    // low 0.1, high 0.5, 16 rays: trunc((16 (w - 0.1) - (w - 0.5)) / 0.4)
    const Case cases[] = {{0.3f, 8},  {0.5f, 16},   {0.9f, 16}, {0.1f, 0},
                          {0.05f, 0}, {0.1001f, 1}, {0.45f, 14}};
    for (const Case& c : cases) {
        startCase();
        base().importanceLow = 0.1f;
        base().importanceHigh = 0.5f;
        // The weight that counts is the largest of red, green and blue, here green. The alpha of 7
        // must be ignored: it would lift each case to the full count.
        base().rayWeight = {c.weight * 0.5f, c.weight, 0.0f, 7.0f};
        DirectionalLightParameters block = directionalParameters();
        block.lightAngle = 5.0f;
        block.common.shadowRays = 16;
        occludeWith(1.0f); // fully lit: one batch
        miColor result{};
        EXPECT_TRUE(runLight("keloVornDirectionalLight", block, result));
        EXPECT_EQ(rays().size(), c.samples) << "weight " << c.weight;
    }
}

// A second batch of 4N rays follows the first N when some, but not all, of the first are partly
// shadowed. Fully lit and fully blocked samples side by side do not trigger it, and neither does a
// batch that is partly shadowed throughout.
TEST_F(LightShaderTest, TheSecondBatchRunsOnlyWhenTheFirstIsMixed) {
    constexpr size_t N = 4;
    struct Case {
        const char* what;
        std::function<miScalar(size_t)> transmission;
        size_t samples;
        miScalar shadow; // the mean transmission
    };
    // In the last row the batches weigh by their sizes: 16 of 20 samples at 0.25 and 4 of 20 at a
    // mean of 0.75 give 0.35. The callback's index k keeps counting into the second batch, which
    // is how it tells them apart.
    const Case cases[] = {
        {"every sample lit", [](size_t) { return 1.0f; }, N, 1.0f},
        {"every sample blocked", [](size_t) { return 0.0f; }, N, 0.0f},
        {"lit or blocked", [](size_t k) { return k % 2 == 0 ? 1.0f : 0.0f; }, N, 0.5f},
        {"every sample partly shadowed", [](size_t) { return 0.5f; }, N, 0.5f},
        // first batch: 0.5, 1, 0.5, 1 (mean 0.75); second batch: 0.25 each; 0.8 x 0.25 + 0.2 x 0.75
        {"some samples partly shadowed", [](size_t k) { return k < N ? (k % 2 == 0 ? 0.5f : 1.0f) : 0.25f; },
         5 * N, 0.35f},
    };
    for (const Case& c : cases) {
        startCase();
        DirectionalLightParameters block = directionalParameters();
        block.lightAngle = 2.0f;
        block.common.shadowRays = N;
        occludeWith(c.transmission);
        miColor result{};
        EXPECT_TRUE(runLight("keloVornDirectionalLight", block, result)) << c.what;
        EXPECT_EQ(rays().size(), c.samples) << c.what;
        // The light's mix and the diffuse pass's mean over the reported sample total agree.
        const miScalar s = c.shadow;
        // For the last row red is 0.35 x 1.6 + 0.65 x 0.1 = 0.625. The same colour is expected
        // from the light and from the diffuse record, so the two ways of averaging must not drift
        // apart.
        const miColor expected{s * litColour.r + (1 - s) * shadowColour.r,
                               s * litColour.g + (1 - s) * shadowColour.g,
                               s * litColour.b + (1 - s) * shadowColour.b, 1.0f};
        expectRgb(result, c.shadow > 0.0f ? expected : shadowColour, c.what, 1e-5f);
        expectRgb(record(diffuseRecord).passLightColor, expected, c.what, 1e-5f);
        EXPECT_NEAR(base().lightData.shadowFraction, 1.0f - s, 1e-5f) << c.what;
    }
}

// Checks the geometry of the ambient light's samples: each origin lies on a disc around the
// light's origin, at right angles to the light direction, and each ray is aimed anew from there at
// the shaded point.
TEST_F(LightShaderTest, TheDiscSamplerSpreadsTheOriginsAcrossTheLightsDisc) {
    struct Case {
        miVector origin;
        miScalar radius;
        miScalar widest; // no origin lies farther from the light's origin, some lie beyond half of it
    };
    const Case cases[] = {
        {{0.5f, 1.0f, 10.0f}, 2.0f, 2.0f},
        {{0.5f, 1.0f, 10.0f}, 1e-6f, 1e-4f}, // raised to the smallest radius
        // The plane basis starts from where the plane crosses a coordinate axis; a light
        // on that axis shining along it has no basis, and its samples stay on the centre.
        {{0.0f, 0.0f, 10.0f}, 2.0f, 0.0f},
    };
    const miVector point{0.0f, 0.0f, 0.0f};
    for (const Case& c : cases) {
        startCase();
        // The tilted normal makes dot_nd depend on the direction of each sample, so a value left
        // over from the central ray would show up in the check below.
        light()->normal = {0.0f, 0.6f, 0.8f};
        light()->org = c.origin;
        const miScalar d =
            std::sqrt(c.origin.x * c.origin.x + c.origin.y * c.origin.y + c.origin.z * c.origin.z);
        // The shaded point is the world origin, so the unit vector towards it is the light's
        // origin negated and divided by its distance.
        const miVector axis{-c.origin.x / d, -c.origin.y / d, -c.origin.z / d};
        light()->dir = axis;
        AmbientLightParameters block = ambientParameters();
        block.lightRadius = c.radius;
        block.shadowRays = 8;
        occludeWith(1.0f);
        miColor result{};
        EXPECT_TRUE(runLight("keloVornAmbientLight", block, result));
        ASSERT_EQ(rays().size(), 8u);
        miScalar farthest = 0.0f;
        for (const TracedRay& ray : rays()) {
            const miVector offset{ray.origin.x - c.origin.x, ray.origin.y - c.origin.y,
                                  ray.origin.z - c.origin.z};
            farthest = std::fmax(farthest,
                                 std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z));
            EXPECT_NEAR(offset.x * axis.x + offset.y * axis.y + offset.z * axis.z, 0.0f, 1e-5f)
                << "across the light direction";
            const miVector towards{point.x - ray.origin.x, point.y - ray.origin.y, point.z - ray.origin.z};
            EXPECT_LT(angleBetween(ray.direction, towards), 1e-3f) << "aimed at the point";
            EXPECT_NEAR(ray.dotNd, -(0.6f * ray.direction.y + 0.8f * ray.direction.z), 1e-6f);
        }
        // The factor leaves room for rounding. For the light on the axis both bounds are 0, so the
        // samples must sit exactly on the centre.
        EXPECT_LE(farthest, c.widest * 1.0001f) << c.radius;
        EXPECT_GE(farthest, c.widest * 0.5f) << c.radius;
        // Every sample moves org, and the caller's light state must come back with the original
        // one.
        expectRgb({light()->org.x, light()->org.y, light()->org.z, 0},
                  {c.origin.x, c.origin.y, c.origin.z, 0}, "origin restored");
    }
}

// The directional light varies the direction and leaves the origin alone, the reverse of the disc
// sampler. dot_nd has to follow each sample's direction, and both are restored afterwards.
TEST_F(LightShaderTest, TheAngleSamplerAimsWithinTheLightsHalfAngle) {
    struct Case {
        miScalar angle;
        miScalar widest;
    };
    // A half-angle of 120 degrees would aim rays backwards; it is limited to 89. The widest of the
    // 16 rays must then lie between 44.5 and 89 degrees off the axis.
    const Case cases[] = {{10.0f, 10.0f}, {120.0f, 89.0f}};
    for (const Case& c : cases) {
        startCase();
        const miVector direction{0.0f, -0.6f, -0.8f};
        light()->dir = direction;
        light()->dot_nd = 0.8f;
        DirectionalLightParameters block = directionalParameters();
        block.lightAngle = c.angle;
        block.common.shadowRays = 16;
        occludeWith(1.0f);
        miColor result{};
        EXPECT_TRUE(runLight("keloVornDirectionalLight", block, result));
        ASSERT_EQ(rays().size(), 16u);
        miScalar widest = 0.0f;
        for (const TracedRay& ray : rays()) {
            widest = std::fmax(widest, angleBetween(ray.direction, direction));
            // The normal is still (0, 0, 1) from startCase, so minus the dot product comes down to
            // minus the direction's z.
            EXPECT_NEAR(ray.dotNd, -ray.direction.z, 1e-6f);
            expectRgb({ray.origin.x, ray.origin.y, ray.origin.z, 0}, {0, 0, 10, 0}, "origin unchanged");
        }
        EXPECT_LE(widest, c.widest + 1e-3f) << c.angle;
        EXPECT_GT(widest, c.widest * 0.5f) << c.angle;
        expectRgb({light()->dir.x, light()->dir.y, light()->dir.z, 0}, {0, -0.6f, -0.8f, 0}, "restored");
        EXPECT_EQ(light()->dot_nd, 0.8f);
    }
}

TEST_F(LightShaderTest, ASimplifiedRenderingModeTracesHardShadows) {
    struct Case {
        bool queryAnswers;
        miInteger mode;
        size_t samples;
    };
    // A nonzero mode reduces the six rays to one. Mode 0 keeps them, and so does a failed query:
    // the third row's mode is never handed to the renderer, so a failure counts as normal
    // rendering.
    const Case cases[] = {{true, 1, 1}, {true, 0, 6}, {false, 1, 6}};
    for (const Case& c : cases) {
        startCase();
        if (c.queryAnswers) {
            setQueryAnswer(miQ_RENDER_MODE, c.mode);
        } else {
            setQueryFailure(miQ_RENDER_MODE);
        }
        DirectionalLightParameters block = directionalParameters();
        block.lightAngle = 3.0f;
        block.common.shadowRays = 6;
        occludeWith(1.0f);
        miColor result{};
        EXPECT_TRUE(runLight("keloVornDirectionalLight", block, result));
        EXPECT_EQ(rays().size(), c.samples) << c.mode;
    }
}

// The rows fit the factor 1 - ambientShade x (1 - max(dot_nd, 0)): shade 0.5 at dot_nd 0 gives
// 0.5, and shade 1 at 0.25 gives 0.25. With flipped set, the sign of dot_nd is reversed first, so
// -0.25 counts as 0.25.
TEST_F(LightShaderTest, TheAmbientLightShadesByTheAngleAndThenLosesItsDirection) {
    struct Case {
        miScalar ambientShade;
        miScalar dotNd;
        bool flipped;
        miScalar factor; // of colour x intensity
    };
    const Case cases[] = {
        {0.0f, -1.0f, false, 1.0f},  {0.0f, 0.3f, false, 1.0f}, {1.0f, 0.0f, false, 0.0f},
        {1.0f, -0.5f, false, 0.0f},  {0.5f, 0.0f, false, 0.5f}, {1.0f, 0.25f, false, 0.25f},
        {1.0f, -0.25f, true, 0.25f},
    };
    for (const Case& c : cases) {
        startCase();
        light()->dot_nd = c.dotNd;
        light()->normal = {0.0f, 0.6f, 0.8f};
        // flipped is an input that the light reads from LightData, so it has to be set after
        // startCase has cleared that block and before the light runs.
        base().lightData.flipped = c.flipped ? 1 : 0;
        AmbientLightParameters block = ambientParameters();
        block.ambientShade = c.ambientShade;
        block.useRayTraceShadows = miFALSE;
        miColor result{};
        EXPECT_TRUE(runLight("keloVornAmbientLight", block, result)) << "lit even when black";
        const miScalar f = c.factor * intensity;
        // A factor of 0 yields zero in alpha as well, whereas a lit result has alpha 1. The light
        // returns true in both cases.
        const miColor expected = c.factor > 0.0f
                                     ? miColor{lightColour.r * f, lightColour.g * f, lightColour.b * f, 1.0f}
                                     : miColor{0, 0, 0, 0};
        expectRgba(result, expected, "ambient colour");
        const LightData& data = base().lightData;
        EXPECT_EQ(data.isAmbient, 1);
        EXPECT_EQ(data.emitDiffuse, 0);
        EXPECT_EQ(data.emitSpecular, 0);
        expectRgb({light()->dir.x, light()->dir.y, light()->dir.z, 0}, {0, 0, -1, 0}, "direction");
        // The dot product of the normal (0, 0.6, 0.8) with the direction (0, 0, -1) is -0.8,
        // whatever dot_nd the case started from.
        EXPECT_EQ(light()->dot_nd, -0.8f) << "minus the normal's z";
        EXPECT_EQ(light()->volume, 0u) << "no ray-traced shadows";
    }
}

// The first two coordinates are angles divided by pi and shifted by 0.5, so 0.5 is the centre:
// atan(1) / pi + 0.5 = 0.75, and a negative x mirrors the first to 0.25. The third is the
// light-space z. A point on the y axis gets 0.5 for both angles.
TEST_F(LightShaderTest, TheAmbientLightsTextureCoordinateIsTakenInLightSpace) {
    struct Case {
        miVector point; // in light space
        miVector expected;
    };
    const double pi = M_PI;
    const Case cases[] = {
        {{0.0f, 1.0f, 2.0f}, {0.5f, static_cast<miScalar>(std::atan(1.0 / 2.0) / pi + 0.5), 2.0f}},
        {{1.0f, 1.0f, 0.0f}, {0.75f, 0.75f, 0.0f}},
        {{-1.0f, 1.0f, 0.0f}, {0.25f, 0.75f, 0.0f}},
        {{0.0f, 3.0f, 0.0f}, {0.5f, 0.5f, 0.0f}},
    };
    for (const Case& c : cases) {
        startCase();
        light()->point = {c.point.x + lightOrigin.x, c.point.y + lightOrigin.y, c.point.z + lightOrigin.z};
        occludeWith(1.0f);
        miColor result{};
        EXPECT_TRUE(runLight("keloVornAmbientLight", ambientParameters(), result));
        // The shadow ray is the witness here: the light restores entry 0 on return, so the
        // coordinate can be seen only while the ray is traced.
        ASSERT_EQ(rays().size(), 1u);
        const miVector seen = rays()[0].textureEntry;
        expectRgb({seen.x, seen.y, seen.z, 0}, {c.expected.x, c.expected.y, c.expected.z, 0}, "entry 0",
                  1e-6f);
    }
}

// In light space the light shines towards negative z, so a point is dark when its z is above 0.
// World z 11 gives 1 and is dark, 9 gives -1 and is lit, and 10 lies on the plane itself and is
// still lit.
TEST_F(LightShaderTest, UseLightPositionDarkensThePointsBehindTheLightsOriginPlane) {
    struct Case {
        miVector point;
        bool lit;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 9.0f}, true}, {{3.0f, 1.0f, 11.0f}, false}, {{0.0f, 0.0f, 10.0f}, true}};
    for (const Case& c : cases) {
        startCase();
        base().flags = 0;
        light()->point = c.point;
        DirectionalLightParameters block = directionalParameters();
        block.useLightPosition = miTRUE;
        const miColor sentinel{0.5f, 0.5f, 0.5f, 0.5f};
        miColor result = sentinel;
        EXPECT_EQ(runLight("keloVornDirectionalLight", block, result), c.lit) << c.point.z;
        // The light returns false before it changes its surroundings: the result, the texture
        // entry, LightData and the volume shader all have to be as they were. A lit call would
        // have replaced unshadowedColour.
        if (!c.lit) {
            expectRgba(result, sentinel, "untouched");
            EXPECT_EQ(textureEntry().x, 7.0f);
            EXPECT_EQ(base().lightData.isAmbient, 0);
            expectRgba(base().lightData.unshadowedColour, {0, 0, 0, 0}, "LightData untouched");
            EXPECT_EQ(light()->volume, volumeShader);
        }
    }
}

// What counts is the length of the exclusive list. An empty list or a single entry leaves the
// default light on; from two entries up it returns false and writes nothing.
TEST_F(LightShaderTest, TheDefaultLightGivesWayToTwoOrMoreExclusiveLights) {
    struct Case {
        std::vector<miTag> exclusive;
        bool lit;
    };
    const Case cases[] = {{{}, true}, {{9}, true}, {{9, 10}, false}, {{9, 10, 11}, false}};
    for (const Case& c : cases) {
        startCase();
        tracing().setExclusiveLightList(c.exclusive);
        const miColor sentinel{0.5f, 0.5f, 0.5f, 0.5f};
        miColor result = sentinel;
        EXPECT_EQ(runLight("keloVornDefaultLight", directionalParameters(), result), c.lit);
        expectRgba(result, c.lit ? litColour : sentinel, "like the directional light, or untouched");
        // startCase clears this flag on the records, so finding it set means that this call
        // contributed, and finding it clear means that the light gave way before reaching the
        // records.
        EXPECT_EQ(record(diffuseRecord).flags & FB_LIGHT_CONTRIBUTES, c.lit ? FB_LIGHT_CONTRIBUTES : 0u);
    }
}

// Bit k of the mask admits the light to record k: "2" is binary 10, so diffuse (record 1) is lit
// and beauty (record 0) stays black.
TEST_F(LightShaderTest, TheLightsPassMaskSelectsItsRecords) {
    struct Case {
        const char* what;
        std::vector<unsigned char> userData; // the light instance's user-data block
        std::vector<bool> lit;               // beauty, diffuse
    };
    const miTag maskTwo = addString("2");
    std::vector<unsigned char> tagBytes(sizeof(miTag));
    // The block holds the tag of the mask string as raw bytes. The second case has two bytes, too
    // few for a tag, and must be treated as no mask, which lights both records.
    std::memcpy(tagBytes.data(), &maskTwo, sizeof maskTwo);
    const Case cases[] = {
        {"mask 2", tagBytes, {false, true}},
        {"a block shorter than a word", {'2', 0}, {true, true}},
    };
    // startCase is not called between the cases. The masked one comes first, while the records are
    // still cleared from SetUp.
    for (const Case& c : cases) {
        item<miInstance>(light()->lightInstance).userData =
            addUserData(static_cast<const void*>(c.userData.data()), c.userData.size());
        DirectionalLightParameters block = directionalParameters();
        // Without shadows the diffuse record holds the same litColour as beauty, so one expected
        // colour serves both.
        block.common.useRayTraceShadows = miFALSE;
        miColor result{};
        EXPECT_TRUE(runLight("keloVornDirectionalLight", block, result));
        for (size_t k = 0; k < c.lit.size(); ++k) {
            expectRgb(record(k).passLightColor, c.lit[k] ? litColour : miColor{0, 0, 0, 1}, c.what);
        }
    }
}

} // namespace
