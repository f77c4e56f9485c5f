// keloVornShadingEngine through the stand-in renderer: which records take a
// surface's values at each depth, how the levels and the accumulators are
// composited over what a transparent surface lets through, and the ray traced
// behind the surface, with a second engine shading what that ray meets.
#include "shading_engine_fixture.h"

#include "frameBuffers/keloFrameBufferTransparency.h"
#include "kelo/keloVornState.h"
#include "shader_declarations.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace {

using vorn::test::Channel;
using vorn::test::EngineBlock;
using vorn::test::EngineSettings;
using vorn::test::expectColor;
using vorn::test::grey;
using vorn::test::PassSpec;
using vorn::test::surfaceResult;

using EngineTest = vorn::test::ShadingEngineTest;

// Shades scripted surfaces with the engine and compares its output where a test needs it: the
// returned colour, the levels and flags of the records, the base and frame-buffer states, or the
// renderer frame buffers. A test that uses records calls beginState first, because a surface's
// scripted writes go through the live records. It then creates the engine, queues the answer for
// the next ray and calls shade; the renderer frame buffers are read only after endSample. An
// answer still pending after shade is how a test sees that no ray was traced.
constexpr miColor opaque{0.0f, 0.0f, 0.0f, 0.0f};
constexpr miColor halfTransparent{0.5f, 0.5f, 0.5f, 0.5f};

PassSpec pass(miInteger type, bool composite = true) {
    PassSpec spec;
    spec.passType = type;
    spec.compositeTransparency = composite;
    return spec;
}

TEST_F(EngineTest, AnExcludedRecordShowsWhatLiesBehindAnOpaqueSurface) {
    PassSpec heldOut = pass(PASS_BEAUTY);
    heldOut.holdOutExcluded = true;
    beginState({pass(PASS_BEAUTY), pass(PASS_BEAUTY), heldOut});
    shadeMaterial("1"); // the object contributes to record 0 only
    const miColor front{0.1f, 0.2f, 0.3f, 1.0f};
    // The surface writes 0.2 to all three records although its object may contribute to record 0
    // only. Keeping the other two writes out is the engine's work, and the 0.7 from behind tells
    // the two surfaces apart.
    const miTag engine =
        createEngine(surfaceResult(front, opaque), {{{0, grey(0.2f)}, {1, grey(0.2f)}, {2, grey(0.2f)}}});
    const miTag behind = createEngine(surfaceResult(grey(0.8f), opaque),
                                      {{{0, grey(0.7f)}, {1, grey(0.7f)}, {2, grey(0.7f)}}});
    miUint flagsDuringTrace = 0;
    // The flag is set only while the ray is under way and is gone again after shade, so it has to
    // be read from inside the trace.
    queueBehind(behind, [&](miState*) { flagsDuringTrace = fbState().flags; });

    expectColor(shade(engine), front, "the beauty result is the front alone");
    EXPECT_EQ(tracedRayTypes, std::vector<miInteger>{miRAY_TRANSPARENT});
    EXPECT_NE(flagsDuringTrace & FBS_TRACING_FOR_PASSES, 0u) << "the ray is traced for the passes only";
    EXPECT_EQ(fbState().flags & FBS_TRACING_FOR_PASSES, 0u);
    EXPECT_NE(fbState().flags & FBS_BEHIND_TRACED, 0u);
    endSample();
    expectColor(frameBufferValue(buffer(0)), grey(0.2f), "included record: the front");
    expectColor(frameBufferValue(buffer(1)), grey(0.7f), "excluded record: what lies behind");
    expectColor(frameBufferValue(buffer(2)), grey(0.0f, 0.0f), "held-out record: black");
}

// An object whose own mask lets it contribute to record 0 only, shaded with or
// without a current material (which has no mask).
class EngineMaskTest : public EngineTest {
  protected:
    // What record 1 holds after the sample.
    miColor record1(bool withMaterial) {
        beginState({pass(PASS_BEAUTY), pass(PASS_BEAUTY)});
        const miTag object = addInstance(addItem<miObject>(miDB_OBJECT));
        item<miInstance>(object).userData = addUserData(addString("1"));
        state()->instance = object;
        // shadeMaterial sets the state's material itself and returns the same tag, so the
        // assignment matters for the other branch, where it makes sure that there is no current
        // material.
        state()->material = withMaterial ? shadeMaterial(nullptr) : 0;
        const miTag engine =
            createEngine(surfaceResult(grey(0.2f), opaque), {{{0, grey(0.2f)}, {1, grey(0.2f)}}});
        // Black with alpha 0 is what an excluded record 1 picks up from behind, so the 0.2 of the
        // front can only mean that the object contributed.
        queueMiss(grey(0.0f, 0.0f));
        shade(engine);
        endSample();
        expectColor(frameBufferValue(buffer(0)), grey(0.2f), "record 0");
        return frameBufferValue(buffer(1));
    }
};

TEST_F(EngineMaskTest, AMaterialWithoutAMaskContributesToEveryPass) {
    expectColor(record1(true), grey(0.2f), "the object's mask does not count");
}

TEST_F(EngineMaskTest, WithoutAMaterialTheObjectsMaskDecides) {
    expectColor(record1(false), grey(0.0f, 0.0f), "excluded by the object's mask");
}

TEST_F(EngineTest, TheFrontIsCompositedOverWhatLiesBehind) {
    PassSpec premultiplied = pass(PASS_BEAUTY);
    premultiplied.premultiplyByOpacity = true;
    // The four records get the same writes, 0.4 in front and 0.6 behind, so their different
    // results come from the pass type and switches. Record 0 composites plainly: 0.4 + 0.5 x 0.6 =
    // 0.7, with alpha 1 + 1 = 2.
    beginState({pass(PASS_BEAUTY), pass(PASS_BEAUTY, false), premultiplied, pass(PASS_TRANSPARENCY_COLOR)});
    SurfaceShaderReturnType front = surfaceResult(grey(0.3f), halfTransparent, 0.5f);
    front.glow = {0.1f, 0.2f, 0.3f, 0.0f};
    const std::map<size_t, miColor> frontWrites{
        {0, grey(0.4f)}, {1, grey(0.4f)}, {2, grey(0.4f)}, {3, grey(0.4f)}};
    const std::map<size_t, miColor> behindWrites{
        {0, grey(0.6f)}, {1, grey(0.6f)}, {2, grey(0.6f)}, {3, grey(0.6f)}};
    const miTag engine = createEngine(front, {frontWrites});
    queueBehind(createEngine(surfaceResult(grey(0.8f), opaque, 0.5f), {behindWrites}));

    const miColor result = shade(engine);
    expectColor(result, {0.3f + 0.5f * 0.8f, 0.3f + 0.5f * 0.8f, 0.3f + 0.5f * 0.8f, 0.5f + 0.5f * 0.5f},
                "colour plus what shows through; alpha from the mattes");
    // Front opacity 0.5 over an opaque 0.6; the alphas add.
    expectColor(level(0).passedValue, {0.7f, 0.7f, 0.7f, 2.0f}, "composited record");
    // Colour opacity is 0.5 + 0.5 x 1 = 1. The alphas are added without that weight, 0.5 + 1 =
    // 1.5.
    expectColor(level(0).opacity, {1.0f, 1.0f, 1.0f, 1.5f}, "composited opacity");
    expectColor(level(1).passedValue, {0.4f, 0.4f, 0.4f, 2.0f}, "without compositing the front hides it");
    // The front is scaled by its opacity before compositing: 0.4 x 0.5 + 0.5 x 0.6 = 0.5, and
    // alpha 1 x 0.5 + 1 = 1.5.
    expectColor(level(2).passedValue, {0.5f, 0.5f, 0.5f, 1.5f}, "front premultiplied by its opacity");
    expectColor(level(3).passedValue, {0.4f, 0.4f, 0.4f, 2.0f},
                "attribute pass behind a non-see-through surface");
    expectColor(base().glowSum, {0.1f, 0.2f, 0.3f, 1.0f}, "glow");
    // The front matte of 0.5 lets half of the matte behind through: 0.5 + 0.5 x 0.5 = 0.75.
    expectColor(base().matte, {0.75f, 0.75f, 0.75f, 0.5f}, "matte over the matte behind");
    expectColor(base().transparency, opaque, "the opaque surface behind ends the transparency");
}

TEST_F(EngineTest, ARayBehindThatHitsNothingBringsTheBackgroundIntoTheBeauty) {
    beginState({pass(PASS_BEAUTY), pass(PASS_DIFFUSE), pass(PASS_BEAUTY_NO_SHADOW)});
    const miTag engine = createEngine(surfaceResult(grey(0.3f), halfTransparent),
                                      {{{0, grey(0.4f)}, {1, grey(0.4f)}, {2, grey(0.4f)}}});
    const miColor background{0.2f, 0.4f, 0.6f, 1.0f};
    queueMiss(background);

    expectColor(shade(engine), {0.4f, 0.5f, 0.6f, 1.0f}, "the background through the surface");
    // Red is 0.4 + 0.5 x 0.2 = 0.5. Unlike the alpha of a surface behind, the background's alpha
    // is weighted too: 1 + 0.5 x 1 = 1.5.
    expectColor(level(0).passedValue, {0.5f, 0.6f, 0.7f, 1.5f}, "beauty: background x (1 - opacity)");
    expectColor(level(2).passedValue, {0.5f, 0.6f, 0.7f, 1.5f}, "beauty without shadows");
    expectColor(level(1).passedValue, grey(0.4f), "diffuse takes no background");
}

TEST_F(EngineTest, WithoutFrameBuffersATransparentSurfaceStillShowsWhatLiesBehind) {
    // There is no beginState here, so the engine has to work without records. The surface is given
    // no writes, as those would need a record to go into.
    const miTag engine = createEngine(surfaceResult(grey(0.3f), halfTransparent));
    queueMiss({0.2f, 0.4f, 0.6f, 1.0f});
    expectColor(shade(engine), {0.4f, 0.5f, 0.6f, 1.0f}, "the background through the surface");
}

TEST_F(EngineTest, AStateWithoutATextureListHasNoneAgainAfterShading) {
    miVector seenDuringShading{9.0f, 9.0f, 9.0f};
    miInteger countDuringShading = 0;
    EngineSettings settings;
    settings.onEvaluate = [&](miState* s) {
        countDuringShading = s->textureCount;
        // The entry is copied during the evaluation because the list is gone once shading ends.
        // The starting value of 9 makes sure that the zero really was read.
        seenDuringShading = s->texList[0];
    };
    const miTag engine = createEngine(surfaceResult(grey(0.3f), opaque), settings);
    state()->texList = nullptr;
    state()->textureCount = 0;
    shade(engine);
    EXPECT_EQ(countDuringShading, 1) << "the surface sees the engine's list";
    EXPECT_EQ(seenDuringShading.x, 0.0f);
    EXPECT_EQ(state()->texList, nullptr);
    EXPECT_EQ(state()->textureCount, 0) << "no count over a null list";
}

TEST_F(EngineTest, NoMatteGivesAlphaZeroUnlessTheRenderingModeForcesOne) {
    beginState({pass(PASS_BEAUTY)});
    const miTag engine = createEngine(surfaceResult(grey(0.3f), halfTransparent, VORN_NO_MATTE));
    // The background has alpha 1, so the 0 expected in mode 0 shows that its alpha does not stand
    // in for the absent matte. Mode 1 gives 1 for the same surface, while the stored matte is zero
    // in both modes.
    for (const miInteger mode : {0, 1}) {
        setQueryAnswer(miQ_RENDER_MODE, mode);
        queueMiss(grey(0.5f, 1.0f));
        EXPECT_EQ(shade(engine).a, mode == 0 ? 0.0f : 1.0f) << "mode " << mode;
        expectColor(base().matte, opaque, "the matte taken as none");
    }
}

TEST_F(EngineTest, ASeeThroughSurfaceContinuesTheRay) {
    beginState({pass(PASS_BEAUTY)});
    struct Case {
        miScalar transparency;
        miInteger rayType;
        bool seeThrough;
    };
    // The threshold is 0.1. A transparency of 0.95 leaves an opacity of 0.05, which counts as
    // see-through, and the ray goes on as an eye ray. At 0.85 the remaining 0.15 is above the
    // threshold and a transparent ray is traced.
    const Case cases[] = {{0.95f, miRAY_EYE, true}, {0.85f, miRAY_TRANSPARENT, false}};
    for (const Case& c : cases) {
        const miColor t = grey(c.transparency);
        const miTag engine = createEngine(surfaceResult(grey(0.0f), t), {{}, 0.1f});
        tracedRayTypes.clear();
        queueMiss(grey(1.0f));
        shade(engine);
        EXPECT_EQ(tracedRayTypes, std::vector<miInteger>{c.rayType}) << c.transparency;
        EXPECT_EQ((fbState().flags & FBS_SEE_THROUGH) != 0, c.seeThrough) << c.transparency;
        expectColor(fbState().transparency, t, "the transparency kept for the render-pass shaders");
    }
}

TEST_F(EngineTest, RenderingModeTwoLeavesTheLevelsAloneButShadesAndTraces) {
    beginState({pass(PASS_BEAUTY), pass(PASS_MATTE_OPACITY), pass(PASS_OPACITY)});
    setQueryAnswer(miQ_RENDER_MODE, miInteger{2});
    // Distinct values and a set flag are put into the levels, so a reset, a write or a compositing
    // step would change some byte. The surface has no scripted writes, so a change could only come
    // from the engine.
    for (size_t k = 0; k < 3; ++k) {
        level(k) = FrameBufferLevel{grey(0.1f), grey(0.2f), grey(0.3f), LEVEL_CLOSED};
    }
    const FrameBufferLevel before[3] = {level(0), level(1), level(2)};
    const miTag engine = createEngine(surfaceResult(grey(0.3f), halfTransparent));
    queueMiss(grey(1.0f));

    shade(engine);
    EXPECT_EQ(surfaceEvaluations, 1);
    EXPECT_EQ(tracedRayTypes.size(), 1u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(std::memcmp(&before[k], &level(k), sizeof(FrameBufferLevel)), 0) << "record " << k;
    }
}

TEST_F(EngineTest, WithoutABaseStateOrAConnectedSurfaceItFailsWithAWarning) {
    beginState({pass(PASS_BEAUTY)});
    // Created without createEngine, so that no surface is connected. The loop below then puts the
    // entry values in place one at a time, and the caller's colour must survive each failure.
    const miTag engine = createShader("keloVornShadingEngine", EngineBlock{});
    struct Case {
        miInteger entry;
        const char* warning;
    };
    const Case cases[] = {{miCONNECTION_NONE, "vorn_shadingengine(): Cannot evaluate surface shader."},
                          {miCONNECTION_UNSET, "vorn_shadingengine(): Cannot evaluate surface shader."},
                          {miCONNECTION_INVALID, "vorn_shadingengine(): Cannot evaluate surface shader."}};
    miColor untouched = grey(9.0f);
    EXPECT_FALSE(call(engine, &untouched)) << "no connections at all";
    EXPECT_EQ(untouched.r, 9.0f);
    for (const Case& c : cases) {
        clearMessages();
        setConnectionEntry(engine, offsetof(EngineBlock, engine.surfaceShader), c.entry);
        miColor result = grey(9.0f);
        EXPECT_FALSE(call(engine, &result)) << c.entry;
        EXPECT_EQ(result.r, 9.0f);
        EXPECT_EQ(messages(Channel::warning), std::vector<std::string>{c.warning});
    }
    clearMessages();
    // The flag is set by hand and the base state is then taken away. Finding the flag cleared
    // after the failed call proves the order: the engine resets the frame-buffer state before it
    // looks for the base state.
    fbState().flags |= FBS_SEE_THROUGH;
    renderContext()->shaderState.set("vornbase", nullptr, 0, 0);
    miColor result{};
    EXPECT_FALSE(call(engine, &result));
    EXPECT_EQ(messages(Channel::warning),
              std::vector<std::string>{"vorn_shadingengine(): Internal state error."});
    EXPECT_EQ(fbState().flags & FBS_SEE_THROUGH, 0u) << "the frame-buffer state is reset first";
}

TEST_F(EngineTest, ExtraShadersRunWithEveryWriteSkipped) {
    beginState({pass(PASS_BEAUTY), pass(PASS_CUSTOM)});
    const miTag engine = createEngine(surfaceResult(grey(0.5f), opaque));
    const miTag nested = createEngine(surfaceResult(grey(0.5f), opaque));
    // Start 0 and count 2 reach past the engine's own storage element into moreExtraShaders, which
    // is why EngineBlock has that room. The nested engine uses its one element only.
    parameters<EngineBlock>(engine).engine.extraShaders = {0, 2, {}};
    parameters<EngineBlock>(nested).engine.extraShaders = {0, 1, {}};
    const size_t first = offsetof(EngineBlock, engine.extraShaders.storage);
    const size_t second = offsetof(EngineBlock, moreExtraShaders);
    std::vector<miUint> skippedSeen;
    const auto recordSkipped = [&](void*, size_t, miState*) {
        // The flags are combined with AND, so the bit appears only if both records skip their
        // writes. The check after shading uses OR, so one record left skipped is enough to fail
        // it.
        skippedSeen.push_back(records()[0].flags & records()[1].flags & FB_WRITES_SKIPPED);
    };
    // The first extra shader runs another engine with extra shaders of its own.
    evaluationScripts().set(connectValue(engine, first, grey(0.0f)), [&](void*, size_t, miState* s) {
        miColor ignored{};
        call(nested, &ignored, s);
    });
    evaluationScripts().set(connectValue(nested, first, grey(0.0f)), recordSkipped);
    evaluationScripts().set(connectValue(engine, second, grey(0.0f)), recordSkipped);

    shade(engine);
    // The first entry comes from the nested engine's extra shader, the second from the outer
    // engine's second one, which runs after the nested engine has finished. If the nested engine
    // cleared the bit on its way out, the second entry would be 0.
    EXPECT_EQ(skippedSeen, (std::vector<miUint>{FB_WRITES_SKIPPED, FB_WRITES_SKIPPED}))
        << "the nested engine leaves the outer skip in place";
    EXPECT_EQ((records()[0].flags | records()[1].flags) & FB_WRITES_SKIPPED, 0u);

    skippedSeen.clear();
    // The guard on record 0 alone is enough to keep the extra shaders from running.
    records()[0].flags |= FB_WRITE_TO_BUFFER_GUARD;
    shade(engine);
    EXPECT_TRUE(skippedSeen.empty()) << "skipped inside a write-to-buffer write";
    // Taken off again so that the next check cannot pass because of the guard instead of the
    // range.
    records()[0].flags &= ~static_cast<miUint>(FB_WRITE_TO_BUFFER_GUARD);

    parameters<EngineBlock>(engine).engine.extraShaders = {1 << 24, 3, {}};
    shade(engine);
    EXPECT_TRUE(skippedSeen.empty()) << "elements outside the block are not read";
}

TEST_F(EngineTest, BelowThePrimaryDepthAnExcludedObjectShowsOnlyWhereItsRecordLetsIt) {
    PassSpec inReflections = pass(PASS_CUSTOM);
    inReflections.excludedInReflection = true;
    PassSpec inRefractions = pass(PASS_CUSTOM);
    inRefractions.excludedInRefraction = true;
    PassSpec inBoth = inReflections;
    inBoth.excludedInRefraction = true;
    PassSpec passingReflections = pass(PASS_CUSTOM);
    passingReflections.passThroughReflection = true;
    beginState({inReflections, inRefractions, inBoth, passingReflections, pass(PASS_CUSTOM),
                pass(PASS_CUSTOM), pass(PASS_CUSTOM)});
    // Record 5 starts at reflection level 1 and record 6 ends at level 0, so at any reflection
    // level the object falls within the range of just one of them.
    records()[5].reflectionLevelMin = 1;
    records()[6].reflectionLevelMax = 0;
    shadeMaterial("06"); // only records 5 and 6 take the object
    const miTag engine = createEngine(surfaceResult(grey(0.5f), opaque));
    struct Case {
        const char* name;
        miInteger reflectionLevel;
        miInteger refractionLevel;
        miInteger rayType;
        miUint parentFlags; // of records 0 and 2 at the depth above
        miUint expected[7];
    };
    // Each row lists the expected flag words of the seven records. A switch for one kind of ray
    // counts when only that kind of level is above zero: record 0 goes from 0xD to 0xC in a
    // reflection, record 1 in a refraction. With both above zero only record 2, which has both
    // switches, changes. Records 5 and 6 follow the reflection level alone. In the last row the
    // flag on the level above turns the word of records 0 and 2 into 0x15.
    const Case cases[] = {
        {"primary", 0, 0, miRAY_EYE, 0, {0xD, 0xD, 0xD, 0x9, 0xD, 0x3, 0x0}},
        {"reflected", 1, 0, miRAY_REFLECT, 0, {0xC, 0xD, 0xC, 0x9, 0xD, 0x0, 0x1}},
        {"refracted", 0, 1, miRAY_REFRACT, 0, {0xD, 0xC, 0xC, 0x9, 0xD, 0x3, 0x0}},
        {"both", 1, 1, miRAY_REFRACT, 0, {0xD, 0xD, 0xC, 0x9, 0xD, 0x0, 0x1}},
        {"reflected from a reflection-blocked level",
         1,
         0,
         miRAY_REFLECT,
         LEVEL_NO_REFLECTION_PROPAGATION,
         {0x15, 0xD, 0x15, 0x9, 0xD, 0x0, 0x1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The level index is the sum of both counts, so the "both" case works at depth 2 with its
        // parent at depth 1.
        const size_t depth = static_cast<size_t>(c.reflectionLevel + c.refractionLevel);
        for (size_t k = 0; k < 7; ++k) {
            // The cases share one sample, so flags from the case before would otherwise remain.
            // The level above is cleared as well, because its flags influence this one.
            level(k, depth) = FrameBufferLevel{};
            if (depth > 0) {
                level(k, depth - 1) = FrameBufferLevel{};
            }
        }
        if (depth > 0) {
            level(0, depth - 1).flags = c.parentFlags;
            level(2, depth - 1).flags = c.parentFlags;
        }
        state()->reflectionLevel = c.reflectionLevel;
        state()->refractionLevel = c.refractionLevel;
        state()->type = c.rayType;
        shade(engine);
        for (size_t k = 0; k < 7; ++k) {
            EXPECT_EQ(level(k, depth).flags, c.expected[k]) << "record " << k;
        }
    }
}

TEST_F(EngineTest, AColourOnlySurfaceIsOpaqueButTracesForThePassesThatSeeThrough) {
    beginState({pass(PASS_BEAUTY), pass(PASS_CUSTOM)});
    shadeMaterial("1");
    const miColor colour{0.2f, 0.4f, 0.6f, 0.8f};
    // The last setting turns on colour-only. The surface still returns a transparency of 0.5,
    // which must not count: the result is the colour unchanged, including its alpha of 0.8.
    const miTag engine =
        createEngine(surfaceResult(colour, halfTransparent), {{{0, grey(0.3f)}, {1, grey(0.3f)}}, 0.0f, 1});
    miUint flagsDuringTrace = 0;
    queueBehind(createEngine(surfaceResult(grey(0.9f), opaque), {{{1, grey(0.7f)}}}),
                [&](miState*) { flagsDuringTrace = fbState().flags; });

    expectColor(shade(engine), colour, "the colour as it stands");
    EXPECT_EQ(tracedRayTypes, std::vector<miInteger>{miRAY_TRANSPARENT});
    EXPECT_NE(flagsDuringTrace & FBS_TRACING_FOR_PASSES, 0u);
    expectColor(level(0).passedValue, grey(0.3f), "the front");
    expectColor(level(1).passedValue, grey(0.7f), "the excluded record from behind");

    // Records that composite nothing need nothing from behind.
    records()[0].flags &= ~static_cast<miUint>(FB_COMPOSITE_TRANSPARENCY);
    records()[1].flags &= ~static_cast<miUint>(FB_COMPOSITE_TRANSPARENCY);
    queueMiss(grey(1.0f));
    // An old transparency is planted, so the zero read below has to come from this shading.
    base().transparency = grey(0.5f);
    shade(engine);
    // The queued miss is still waiting, so no ray was traced, although record 1 still excludes the
    // object.
    EXPECT_EQ(tracing().pendingTraces(), 1u);
    EXPECT_EQ(base().matte.r, 0.8f) << "the colour's alpha as the matte";
    EXPECT_EQ(base().transparency.r, 0.0f) << "no transparency";
    tracing().clear();
}

TEST_F(EngineTest, InRasterizerModeTheOpacityIsReportedInsteadOfTracing) {
    beginState({pass(PASS_BEAUTY)});
    options().scanline = 'r';
    state()->scanline = 1;
    state()->point = {0.0f, 0.0f, -3.0f};
    base().depthRecording = 1;
    // With this plane the depth of the shaded point is -1 x -3 + 0 = 3, the value expected in the
    // stack entry.
    const miScalar plane[4] = {0.0f, 0.0f, -1.0f, 0.0f};
    std::memcpy(base().depthPlane, plane, sizeof plane);
    LIBRARY_EXPORT(stack_create)(state(), &base().depthPlaneStack, 16);
    queueMiss(grey(1.0f));

    shade(createEngine(surfaceResult(grey(0.5f), grey(0.25f), 0.5f)));
    EXPECT_EQ(tracing().pendingTraces(), 1u) << "no ray";
    ASSERT_TRUE(renderContext()->opacitySet);
    expectColor(renderContext()->opacity, {0.75f, 0.75f, 0.75f, 0.5f}, "1 - transparency, matte luminance");
    ASSERT_EQ(base().depthPlaneStack.count, 1u);
    miScalar entry[2] = {};
    // Entries are 16 bytes, the size given to stack_create. The two scalars checked here are the
    // last 8 bytes.
    std::memcpy(entry, static_cast<const unsigned char*>(base().depthPlaneStack.top) + 8, sizeof entry);
    EXPECT_FLOAT_EQ(entry[0], 0.25f) << "transparency luminance";
    EXPECT_FLOAT_EQ(entry[1], 3.0f) << "depth";

    renderContext()->opacitySet = false;
    shade(createEngine(surfaceResult(grey(0.5f), opaque)));
    expectColor(renderContext()->opacity, grey(1.0f), "an opaque surface is fully opaque");

    // One pop for each of the two shadings.
    LIBRARY_EXPORT(stack_pop)(&base().depthPlaneStack);
    LIBRARY_EXPORT(stack_pop)(&base().depthPlaneStack);
    LIBRARY_EXPORT(clr_tla_list)(state()->globalLock);
    tracing().clear();
}

TEST_F(EngineTest, NothingIsTracedBelowTheImportanceCutOffOrTooDeepInAnyMode) {
    beginState({pass(PASS_BEAUTY)});
    base().importanceLow = 0.5f;
    struct Case {
        miScalar transparency;
        size_t ancestors;
        miUchar scanline;
        bool traced;
    };
    // The first two rows differ only in transparency: with importanceLow at 0.5, a value of 0.5 is
    // refused and 0.6 is traced. The other rows keep 0.6 and change the depth: 255 ancestors still
    // allow the ray, 256 do not, and setting scanline makes no difference to that.
    const Case cases[] = {{0.5f, 0, 0, false},
                          {0.6f, 0, 0, true},
                          {0.6f, 255, 0, true},
                          {0.6f, 256, 0, false},
                          {0.6f, 256, 1, false}};
    std::vector<miState> ancestry(256);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.transparency) + ", " + std::to_string(c.ancestors) + " ancestors");
        for (size_t i = 0; i < ancestry.size(); ++i) {
            // Links the first c.ancestors states into a chain and ends it there. For 255, element
            // 254 gets the null parent and element 255 is left out.
            ancestry[i].parent = i + 1 < c.ancestors ? &ancestry[i + 1] : nullptr;
        }
        state()->parent = c.ancestors > 0 ? &ancestry[0] : nullptr;
        state()->scanline = c.scanline;
        // The channels all differ, so a restore that mixed them up or filled them with one value
        // would fail the byte comparison.
        const miColor weight{0.9f, 1.0f, 0.7f, 0.3f};
        base().rayWeight = weight;
        queueMiss(grey(1.0f));
        shade(createEngine(surfaceResult(grey(0.5f), grey(c.transparency))));
        EXPECT_EQ(tracing().pendingTraces(), c.traced ? 0u : 1u);
        EXPECT_EQ(std::memcmp(&weight, &base().rayWeight, sizeof weight), 0) << "the ray weight is restored";
        // A case that traces nothing leaves its answer behind, which would throw off the count of
        // the next case.
        tracing().clear();
    }
    // The chain lives in a local vector, so the state must not keep pointing into it during
    // tear-down.
    state()->parent = nullptr;
}

TEST_F(EngineTest, AGrazingRayIsShadedWithThePushedNormal) {
    beginState({pass(PASS_BEAUTY)});
    // The ray runs exactly along the surface, with a dot product of 0. The engine moves the normal
    // against the ray by 0.0015, giving (0, 1, 0.0015), and normalises it. The dot product with
    // the direction is then -0.0015 / length, slightly negative instead of zero.
    state()->dir = {0.0f, 0.0f, -1.0f};
    state()->normal = {0.0f, 1.0f, 0.0f};
    state()->dot_nd = 0.0f;
    miVector seenNormal{};
    miScalar seenDot = 1.0f;
    EngineSettings settings;
    // The surface copies what it sees, so the test checks the values used for shading and does not
    // depend on what the state holds afterwards.
    settings.onEvaluate = [&](miState* s) {
        seenNormal = s->normal;
        seenDot = s->dot_nd;
    };
    shade(createEngine(surfaceResult(grey(0.5f), opaque), settings));
    const miScalar length = std::sqrt(1.0f + 0.0015f * 0.0015f);
    EXPECT_FLOAT_EQ(seenNormal.y, 1.0f / length);
    EXPECT_FLOAT_EQ(seenNormal.z, 0.0015f / length);
    EXPECT_FLOAT_EQ(seenDot, -0.0015f / length);
}

// One row for the scratch test: how many records there are, whether the heap is requested, and the
// bytes expected there.
struct ScratchCase {
    size_t records;
    bool option;      // "vorn allocate temp data on heap"
    size_t heapBytes; // 0: the call stack
};

class LevelScratchTest : public EngineTest, public ::testing::WithParamInterface<ScratchCase> {};

TEST_P(LevelScratchTest, TheScratchIsOnTheHeapForManyFrameBuffersOrOnRequest) {
    const ScratchCase& c = GetParam();
    host().scene().setBooleanOption("vorn allocate temp data on heap", c.option);
    beginState(std::vector<PassSpec>(c.records, pass(PASS_BEAUTY)));
    const miTag engine = createEngine(surfaceResult(grey(0.3f), halfTransparent));
    // Other code has live blocks as well, so only those allocated from the engine's source file
    // are added up.
    const auto engineBlockBytes = [this] {
        size_t bytes = 0;
        for (const vorn::host::LiveBlock& block : host().memory().liveBlocks()) {
            bytes += block.file == "KeloShaderSDK/shaders/keloVornShadingEngine.cpp" ? block.size : 0;
        }
        return bytes;
    };
    size_t duringTrace = 0;
    // Measured from inside the trace, because the scratch is in use across it and is released
    // before shade returns.
    queueMiss(grey(1.0f), [&](miState*) { duringTrace = engineBlockBytes(); });
    shade(engine);
    EXPECT_EQ(duringTrace, c.heapBytes);
    EXPECT_EQ(engineBlockBytes(), 0u) << "the heap scratch is released";
    // The surface writes nothing, so the value is the background alone: 0.5 x 1 = 0.5 in colour
    // and alpha. Looking at the last record shows that compositing reaches the end of the scratch.
    expectColor(level(c.records - 1).passedValue, grey(0.5f, 0.5f), "the last record is composited");
}

// Two records stay on the call stack unless the option asks for the heap, while 300 go to the heap
// without it. The count at which this changes is not fixed by these cases. The heap size is one
// FrameBufferLevelScratch per record.
INSTANTIATE_TEST_SUITE_P(Scratch, LevelScratchTest,
                         ::testing::Values(ScratchCase{2, false, 0},
                                           ScratchCase{2, true, 2 * sizeof(FrameBufferLevelScratch)},
                                           ScratchCase{300, false, 300 * sizeof(FrameBufferLevelScratch)}));

} // namespace
