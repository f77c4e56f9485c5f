// Runs the vornrender binary (VORNRENDER_PATH) from a test in a scratch
// directory of its own, and reads back what it printed and the image it wrote.
#pragma once

#include "exr_readback.h"
#include "scratch_directory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

#ifndef VORNRENDER_PATH
#error "VORNRENDER_PATH must name the vornrender binary"
#endif

namespace vorn::test {

struct RenderRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// vornrender with the arguments, its output captured in files of the directory.
inline RenderRun runVornrender(const ScratchDirectory& scratch, const std::string& arguments) {
    const std::string command = std::string("'") + VORNRENDER_PATH + "' " + arguments + " > '" +
                                scratch.file("stdout.txt") + "' 2> '" + scratch.file("stderr.txt") + "'";
    const int status = std::system(command.c_str());
    RenderRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = scratch.read("stdout.txt");
    run.err = scratch.read("stderr.txt");
    return run;
}

struct RenderedScene {
    ExrReadback image;
    bool ok = false;
};

// Renders the scene file with the options; its image is out/NAME.exr.
inline RenderedScene renderSceneFile(const ScratchDirectory& scratch, const std::string& file,
                                     const std::string& name, const std::string& options = "") {
    const RenderRun run =
        runVornrender(scratch, "'" + file + "' -o '" + scratch.file("out") + "' " + options);
    RenderedScene rendered;
    std::string error;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    rendered.ok = run.exitCode == 0 && readExr(scratch.file("out/" + name + ".exr"), rendered.image, error);
    EXPECT_TRUE(error.empty()) << error;
    return rendered;
}

// The text of a scene file with every place of each edit's first text
// replaced by its second; an edit whose text the file lacks fails the test.
inline std::string editedScene(const std::string& file,
                               const std::vector<std::pair<std::string, std::string>>& edits) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::string scene = text.str();
    for (const auto& [from, to] : edits) {
        size_t at = scene.find(from);
        if (at == std::string::npos) {
            ADD_FAILURE() << file << " has no " << from;
        }
        for (; at != std::string::npos; at = scene.find(from, at + to.size())) {
            scene.replace(at, from.size(), to);
        }
    }
    return scene;
}

// The colour channel c (".R", ".G" or ".B") of a layer at a pixel.
inline float channelAt(const ExrReadback& image, const std::string& layer, const char* c, int x, int y) {
    return image.at(channelOf(layer, c), x, y);
}

// Counts the pixels and colour channels where check(x, y, channel) is false,
// failing the test for the first few.
template <typename Check>
int countMismatches(const ExrReadback& image, const std::string& what, Check check) {
    int count = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            for (const char* c : {".R", ".G", ".B"}) {
                if (!check(x, y, c) && ++count <= 5) {
                    ADD_FAILURE() << what << c << " at " << x << ", " << y;
                }
            }
        }
    }
    return count;
}

// The beauty is the rendered colour (rgba) in every pixel.
inline void expectBeautyIsTheColour(const ExrReadback& image) {
    EXPECT_EQ(countMismatches(image, "beauty against the colour",
                              [&](int x, int y, const char* c) {
                                  return std::fabs(channelAt(image, "beauty", c, x, y) -
                                                   channelAt(image, "rgba", c, x, y)) < 1e-4f;
                              }),
              0);
}

// The shadow pass holds what the shadows took from the beauty in every pixel.
inline void expectShadowIsTheRemovedLight(const ExrReadback& image) {
    EXPECT_EQ(countMismatches(image, "shadow",
                              [&](int x, int y, const char* c) {
                                  const float removed = channelAt(image, "beautyNoShadow", c, x, y) -
                                                        channelAt(image, "beauty", c, x, y);
                                  return std::fabs(channelAt(image, "shadow", c, x, y) - removed) < 1e-4f;
                              }),
              0);
}

} // namespace vorn::test
