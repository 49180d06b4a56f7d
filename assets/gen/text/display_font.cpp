// The on-screen display's font: each printable ASCII character of a bitmap
// face drawn for screens, taken from its strike of the cell's height as it
// is (no scaling, no threshold), so every glyph keeps its own shape: t and c,
// 1, l, I and [, 0 and O, 5 and S all differ. Where the face's own glyphs of
// two characters differ by a pixel only, one of them is drawn here instead.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "assets/catalogue.h"
#include "assets/gen/text/text_items.h"

namespace {

constexpr int CELL_W = int(DISPLAY_FONT_CELL_WIDTH);
constexpr int CELL_H = int(DISPLAY_FONT_CELL_HEIGHT);
constexpr int BASELINE = int(DISPLAY_FONT_BASELINE);

// The face's l and I differ in one pixel at this size: the l takes a tail to
// the right, as its t has. Its zero is slashed, which reading machines (OCR)
// take for a 6 or an 8: this zero is a narrower oval than the O instead.
// One string a row, '#' ink.
struct drawn_glyph {
    char c;
    const char* rows[CELL_H];
};
constexpr drawn_glyph DRAWN[] = {
    {'l', {"......", "......", ".##...", "..#...", "..#...", "..#...", "..#...", "..#...", "..#...", "...##.",
           "......", "......"}},
    {'0', {"......", "......", "..##..", ".#..#.", ".#..#.", ".#..#.", ".#..#.", ".#..#.", ".#..#.", "..##..",
           "......", "......"}},
};

const drawn_glyph* drawn(char32_t c) {
    for (const drawn_glyph& d : DRAWN)
        if (char32_t(d.c) == c) return &d;
    return nullptr;
}

}  // namespace

bytes build_display_font(const text_faces& faces) {
    grey_image strip;
    strip.width = int(DISPLAY_FONT_WIDTH);
    strip.height = CELL_H;
    strip.pixels.assign(DISPLAY_FONT_BYTES, 0);
    for (int g = 0; g < int(DISPLAY_FONT_GLYPHS); ++g) {
        const char32_t c = char32_t(int(DISPLAY_FONT_FIRST) + g);
        if (const drawn_glyph* own = drawn(c)) {
            for (int row = 0; row < CELL_H; ++row)
                for (int x = 0; x < CELL_W; ++x)
                    strip.pixels[size_t(row) * size_t(strip.width) + size_t(g * CELL_W + x)] =
                        own->rows[row][x] == '#' ? 255 : 0;
            continue;
        }
        const bitmap_glyph glyph = strike_glyph(faces.display, c, CELL_H);
        // A face of another cell size would set the display out of step.
        if (glyph.advance != CELL_W) {
            std::fprintf(stderr, "ombrolux-gen-text: the display face is not %d pixels wide\n", CELL_W);
            std::exit(1);
        }
        const int left = g * CELL_W + glyph.left;
        const int top = BASELINE - glyph.baseline;
        for (int y = 0; y < glyph.ink.height; ++y) {
            const int row = top + y;
            if (row < 0 || row >= CELL_H) continue;
            for (int x = 0; x < glyph.ink.width; ++x) {
                if (glyph.left + x < 0 || glyph.left + x >= CELL_W) continue;
                strip.pixels[size_t(row) * size_t(strip.width) + size_t(left + x)] =
                    glyph.ink.pixels[size_t(y) * size_t(glyph.ink.width) + size_t(x)];
            }
        }
    }
    return strip.pixels;
}
