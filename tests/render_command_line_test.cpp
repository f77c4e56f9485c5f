// vornrender as a person runs it: the exit codes, --version, the message
// levels, repeated messages counted, and a short log of the hair demo.
#include "render_run.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using vorn::test::runVornrender;
using vorn::test::ScratchDirectory;

// Counts newline characters, so a last line without one is not counted: "a\nb" gives 1.
size_t lines(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A 2 x 2 sky with a frame buffer no pass writes.
const char* const skyScene = R"({
  "options": {"stateShaders": ["frameBufferState"]},
  "camera": {"resolution": [2, 2], "environment": "sky", "frameBuffers": [{"frameBuffer": "beauty", "passType": 0}]},
  "shaders": [{"name": "frameBufferState", "shader": "keloFrameBufferState"},
              {"name": "sky", "shader": "foreignEnvironment", "parameters": {"color": [0.25, 0.5, 0.75, 1]}}]
})";

TEST(RenderCommandLine, ExitCodesSayWhatFailed) {
    ScratchDirectory scratch;
    const std::string scene =
        "'" + scratch.write("sky.json", skyScene) + "' -o '" + scratch.file("out") + "'";
    // Nothing writes absent.json, so this command line is well formed and fails only because the
    // scene is not there.
    const std::string missing = "'" + scratch.file("absent.json") + "' -o '" + scratch.file("out") + "'";
    // Code 2 covers a bad or missing argument and an absent scene; code 1 is expected when the
    // command line is well formed but the library it names does not exist.
    const struct {
        std::string arguments;
        int exitCode;
    } cases[] = {
        {scene, 0},
        {scene + " --threads 0", 0}, // every core
        {scene + " --threads 1", 0},
        {"--version", 0},
        {"--help", 0},
        {missing, 2},
        {scene + " --bogus", 2},
        {scene + " --threads -1", 2},
        {scene + " --spp 0", 2},
        {"--threads 2", 2}, // no scene
        {"", 2},
        {scene + " --library '" + scratch.file("absent.so") + "'", 1},
    };
    for (const auto& c : cases) {
        const vorn::test::RenderRun run = runVornrender(scratch, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << ": " << run.err;
        // The empty command line is held to its exit code alone; the other cases with code 2 must
        // also start stderr with the error prefix.
        if (c.exitCode == 2 && c.arguments != "") {
            EXPECT_EQ(run.err.substr(0, 7), "error: ") << c.arguments << ": " << run.err;
        }
    }
    const vorn::test::RenderRun version = runVornrender(scratch, "--version");
    // The prefix is 11 characters with its trailing space, so the check leaves the version text
    // after it free to change.
    EXPECT_EQ(version.out.substr(0, 11), "vornrender ") << version.out;
}

TEST(RenderCommandLine, QuietShowsNothingOfACleanRenderAndVerboseTheHostsReport) {
    ScratchDirectory scratch;
    const std::string scene =
        "'" + scratch.write("sky.json", skyScene) + "' -o '" + scratch.file("out") + "'";
    const vorn::test::RenderRun quiet = runVornrender(scratch, scene + " -q");
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
    // Joining the two streams makes one comparison require both to be empty.
    EXPECT_EQ(quiet.out + quiet.err, "");
    const vorn::test::RenderRun normal = runVornrender(scratch, scene);
    EXPECT_EQ(normal.out.find("memory:"), std::string::npos) << "a clean host says nothing: " << normal.out;
    const vorn::test::RenderRun verbose = runVornrender(scratch, scene + " -v");
    // One search string spans both lines, so they must be adjacent and in this order.
    EXPECT_NE(verbose.out.find("info: memory: every block released\ninfo: pins: none\n"), std::string::npos)
        << verbose.out;
    // The expected name joins the scene file's stem, sky, and the frame buffer's name, beauty.
    EXPECT_NE(verbose.out.find("wrote " + scratch.file("out/sky.beauty.png")), std::string::npos)
        << verbose.out;
}

// The hair demo's fur reports the same debug message for every strand sample:
// shown three times at -vv and counted, and not at all by default.
TEST(RenderCommandLine, TheHairDemoPrintsAShortLog) {
    ScratchDirectory scratch;
    // VORN_DEMO_SCENES must expand to a string literal, since it is joined to its neighbours at
    // compile time.
    const std::string hair = "'" VORN_DEMO_SCENES "/hair.json' -o '" + scratch.file("out") + "' --threads 4";
    const vorn::test::RenderRun plain = runVornrender(scratch, hair);
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    // The limit covers both streams together: 19 lines pass, 20 fail.
    EXPECT_LT(lines(plain.out) + lines(plain.err), 20u) << plain.out << plain.err;
    EXPECT_EQ(plain.err.find("debug:"), std::string::npos) << plain.err;
    const vorn::test::RenderRun debug = runVornrender(scratch, hair + " -vv");
    const std::string text = "debug: vorn_fur(): Found light fur shadow data.";
    size_t shown = 0;
    // The newline in the search text restricts the count to plain copies. The summary goes on with
    // " (repeated " after the same text, so it does not match here and is checked separately
    // below.
    for (size_t at = debug.err.find(text + "\n"); at != std::string::npos;
         at = debug.err.find(text + "\n", at + 1)) {
        ++shown;
    }
    EXPECT_EQ(shown, 3u) << debug.err;
    EXPECT_NE(debug.err.find(text + " (repeated "), std::string::npos) << debug.err;
}

} // namespace
