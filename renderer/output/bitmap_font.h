// A 5 x 7 pixel font for the labels of the contact sheet (letters of both
// cases, digits and a little punctuation).
#pragma once

#include "png_writer.h"

#include <string>

namespace vorn::output {

constexpr int glyphWidth = 5;
constexpr int glyphHeight = 7;
constexpr int glyphAdvance = glyphWidth + 1;

// Draws `text` with its top-left corner at (x, y), clipped to the picture.
void drawText(RgbPicture& picture, int x, int y, const std::string& text, const uint8_t colour[3]);

} // namespace vorn::output
