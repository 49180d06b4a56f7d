// The on-screen display's font: each printable ASCII character set alone in
// the book face, emboldened so it survives a threshold at this size, centred
// in a fixed cell on a common baseline. A glyph too wide for its cell is set
// smaller until it fits, so no ink is cut off.
#include <algorithm>
#include <string>

#include "assets/catalogue.h"
#include "assets/gen/text/text_items.h"

namespace {

constexpr double GLYPH_SIZE = 11;
constexpr double SMALLEST_SIZE = 6;
constexpr double SIZE_STEP = 0.5;
constexpr double EMBOLDEN = 0.5;
constexpr int CELL_W = int(STATUS_FONT_CELL_WIDTH);
constexpr int CELL_H = int(STATUS_FONT_CELL_HEIGHT);
constexpr int BASELINE = int(STATUS_FONT_BASELINE);

}  // namespace

bytes build_status_font(const text_faces& faces) {
    grey_image strip;
    strip.width = int(STATUS_FONT_WIDTH);
    strip.height = CELL_H;
    strip.pixels.assign(STATUS_FONT_BYTES, 0);
    for (int g = 0; g < int(STATUS_FONT_GLYPHS); ++g) {
        const char c = char(int(STATUS_FONT_FIRST) + g);
        if (c == ' ') continue;
        set_text set = typeset(faces.roman, std::string(1, c), GLYPH_SIZE, EMBOLDEN);
        for (double size = GLYPH_SIZE - SIZE_STEP; size >= SMALLEST_SIZE && set.ink.width > CELL_W; size -= SIZE_STEP)
            set = typeset(faces.roman, std::string(1, c), size, EMBOLDEN);
        const int left = g * CELL_W + std::max((CELL_W - set.ink.width) / 2, 0);
        const int top = BASELINE - set.baseline;
        // Ink outside the cell (a descender past the last row, an accent
        // above the first) is dropped rather than spilt into a neighbour.
        for (int y = 0; y < set.ink.height; ++y) {
            const int row = top + y;
            if (row < 0 || row >= CELL_H) continue;
            for (int x = 0; x < std::min(set.ink.width, CELL_W); ++x) {
                uint8_t& out = strip.pixels[size_t(row) * size_t(strip.width) + size_t(left + x)];
                out = std::max(out, set.ink.pixels[size_t(y) * size_t(set.ink.width) + size_t(x)]);
            }
        }
    }
    return strip.pixels;
}
