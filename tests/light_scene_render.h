// Renders scene text or files through vornrender and reads the EXR back: the
// shared steps of the render tests of the library's lights.
#pragma once

#include "render_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace vorn::test {

// Text with every "@KEY@" replaced.
inline std::string substituted(std::string text,
                               const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [key, value] : values) {
        const std::string marker = "@" + key + "@";
        for (size_t at = text.find(marker); at != std::string::npos;
             at = text.find(marker, at + value.size())) {
            text.replace(at, marker.size(), value);
        }
    }
    return text;
}

using RenderedImage = RenderedScene;

inline RenderedImage renderSceneText(const std::string& scene) {
    ScratchDirectory scratch;
    return renderSceneFile(scratch, scratch.write("scene.json", scene), "scene");
}

// Checks in every pixel and channel that `layer` is the sum of `parts` within
// `tolerance`; returns the number of mismatches.
inline int expectLayerIsTheSum(const ExrReadback& image, const std::string& layer,
                               const std::vector<std::pair<std::string, float>>& parts,
                               float tolerance = 1e-4f) {
    int mismatches = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            for (const char* c : {".R", ".G", ".B"}) {
                float sum = 0.0f;
                for (const auto& [part, sign] : parts) {
                    sum += sign * image.at(part + c, x, y);
                }
                const float value = image.at(layer + c, x, y);
                if (std::fabs(value - sum) > tolerance && ++mismatches <= 5) {
                    ADD_FAILURE() << layer << c << " at " << x << ", " << y << ": " << value << ", parts "
                                  << sum;
                }
            }
        }
    }
    return mismatches;
}

// The largest red, green or blue value of a layer.
inline float largestValue(const ExrReadback& image, const std::string& layer) {
    float largest = 0.0f;
    for (const char* c : {".R", ".G", ".B"}) {
        const std::vector<float>& values = image.pixels.at(layer + c);
        largest = std::max(largest, *std::max_element(values.begin(), values.end()));
    }
    return largest;
}

} // namespace vorn::test
