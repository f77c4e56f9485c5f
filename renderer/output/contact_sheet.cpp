/*
 * Lays the layers' previews out as one labelled grid picture. previewsFit runs first, because the
 * sizing divides by the layer count and by the first layer's width, and the scaling indexes the
 * previews by their stated size. The grid is then sized, filled with the background, and each cell
 * gets its layer's name with the shrunken preview below it.
 */
#include "contact_sheet.h"

#include "bitmap_font.h"

#include <algorithm>
#include <cmath>

namespace vorn::output {

namespace {

constexpr int margin = 6;
constexpr int labelHeight = glyphHeight + 6;
constexpr uint8_t background = 40;
constexpr uint8_t labelColour[3] = {230, 230, 230};

// Each target pixel copies one source pixel without blending: a 480 wide tile drawn 240 wide takes
// source column 200 for x = 100.
void blitScaled(RgbPicture& sheet, const RgbPicture& tile, int left, int top, int width, int height) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int sx = std::min(tile.width - 1, x * tile.width / width);
            const int sy = std::min(tile.height - 1, y * tile.height / height);
            const uint8_t* source = tile.pixel(sx, sy);
            std::copy(source, source + 3, sheet.pixel(left + x, top + y));
        }
    }
}

// One preview per layer, each of the first layer's size.
bool previewsFit(const std::vector<ImageLayer>& layers, const std::vector<RgbPicture>& previews) {
    if (layers.empty() || previews.size() != layers.size()) {
        return false;
    }
    const int width = layers.front().width;
    const int height = layers.front().height;
    return width > 0 && height > 0 &&
           std::all_of(previews.begin(), previews.end(), [&](const RgbPicture& preview) {
               return preview.width == width && preview.height == height &&
                      preview.rgb.size() == static_cast<size_t>(width) * height * 3;
           });
}

} // namespace

RgbPicture contactSheet(const std::vector<ImageLayer>& layers, const std::vector<RgbPicture>& previews,
                        int tileWidth) {
    if (!previewsFit(layers, previews)) {
        return {};
    }
    // Near-square grid: five layers give ceil(2.24) = 3 columns and (5 + 2) / 3 = 2 rows.
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(layers.size()))));
    const int rows = static_cast<int>((layers.size() + columns - 1) / columns);
    const int width = std::min(tileWidth, layers.front().width);
    // Keeps the aspect ratio, 1920 x 1080 at width 240 becoming 135 high; a very flat image still
    // gets one row.
    const int height = std::max(1, layers.front().height * width / layers.front().width);
    const int cellWidth = width + margin;
    const int cellHeight = height + labelHeight + margin;
    RgbPicture sheet{columns * cellWidth + margin, rows * cellHeight + margin, {}};
    sheet.rgb.assign(static_cast<size_t>(sheet.width) * sheet.height * 3, background);
    for (size_t i = 0; i < layers.size(); ++i) {
        const int left = margin + static_cast<int>(i % columns) * cellWidth;
        const int top = margin + static_cast<int>(i / columns) * cellHeight;
        // The name is cut to what fits over its tile, 240 / 6 = 40 characters, so it cannot run
        // into the next cell.
        drawText(sheet, left, top + 2, layers[i].name.substr(0, static_cast<size_t>(width / glyphAdvance)),
                 labelColour);
        blitScaled(sheet, previews[i], left, top + labelHeight, width, height);
    }
    return sheet;
}

} // namespace vorn::output
