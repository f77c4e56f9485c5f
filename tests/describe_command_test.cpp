// vornrender --describe: the declared shaders, and one shader's parameters
// with their types, defaults and meanings, from the loaded declaration files.
#include "render_run.h"

#include <gtest/gtest.h>

namespace {

using vorn::test::runVornrender;
using vorn::test::ScratchDirectory;

TEST(DescribeCommand, AShaderIsDescribedParameterByParameterFromItsDeclarationFile) {
    ScratchDirectory scratch;
    const vorn::test::RenderRun run = runVornrender(scratch, "--describe vornBaseState");
    // ASSERT ends the test here, so a failed run reports its error text instead of a series of
    // missing lines.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("vornBaseState (libvornstandins.so), result color, 11 parameters"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("shadowDepthLimit          integer  = 4  shadow-ray depth limit"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("compositingMode           integer  = 0"), std::string::npos) << run.out;
}

// The library's own file carries the defaults of its parameter lists.
TEST(DescribeCommand, ALightsDefaultsCastItsShadow) {
    ScratchDirectory scratch;
    const vorn::test::RenderRun run = runVornrender(scratch, "--describe keloVornSpotLight");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The spaces are part of the match. Names are padded to 20 characters here and to 26 for
    // vornBaseState, so a change of column width breaks these strings even when the defaults are
    // right.
    for (const char* line : {"useRayTraceShadows  boolean  = true", "rayDepthLimit       integer  = 1",
                             "coneAngle           scalar   = 0.6981317"}) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    }
}

TEST(DescribeCommand, AloneItListsTheShadersOfEveryLoadedLibrary) {
    ScratchDirectory scratch;
    const vorn::test::RenderRun run = runVornrender(scratch, "--describe");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The counts are exact, so adding or removing a declared shader means updating them. The space
    // after each shader name keeps a longer name with the same beginning from matching.
    for (const char* line :
         {" (61 shaders):", "  keloVornPhong ", "libvornstandins.so (17 shaders):", "  foreignPointLight "}) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line;
    }
}

TEST(DescribeCommand, AShaderNoLibraryDeclaresIsAnError) {
    ScratchDirectory scratch;
    const vorn::test::RenderRun run = runVornrender(scratch, "--describe keloNoSuchShader");
    // An unknown name must give exit code 2, with the message on the error stream, not in the
    // normal output.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("no loaded shader library declares \"keloNoSuchShader\""), std::string::npos)
        << run.err;
}

} // namespace
