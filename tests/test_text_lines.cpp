// The glowing text lines and credit overlays: the layout the text effect and
// the overlay effect rely on, and every text cue of the schedule staying on
// screen at every blur strength it passes through.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "assets/catalogue.h"
#include "effects/blur.h"

namespace {

struct cue_place {
    int line, x, y;
};

// Where the schedule's 51 cues draw, in table order.
std::vector<cue_place> schedule_cues() {
    std::vector<cue_place> cues = {{0, 95, 58}, {1, 70, 58}, {2, 50, 58},   {3, -8, 170}, {4, -8, 170},
                                   {5, -8, 170}, {6, -8, 170}, {7, 20, 58}, {8, 40, 58},  {9, 52, 58}};
    // The gargoyle scene: lines 11..14 stacked down the screen, twice per pattern, four patterns.
    for (int pattern = 0; pattern < 4; ++pattern)
        for (int half = 0; half < 2; ++half)
            for (int k = 0; k < 4; ++k) cues.push_back({11 + k, -8, 10 + 22 * (4 * half + k)});
    for (int line : {19, 20, 21, 22, 21, 22}) cues.push_back({line, -8, 88});
    cues.push_back({24, 92, 1});
    cues.push_back({23, -12, 58});
    cues.push_back({25, 108, 58});
    return cues;
}

constexpr int MARGIN = 32;               // the blur's padding left of column 0
constexpr int PADDED_WIDTH = 384;
constexpr int FIRST_LIT_COLUMN = 4;
constexpr int LAST_LIT_COLUMN = 307;
constexpr int STRONGEST_BLUR = 32;

const uint8_t* line_pixels(int line) { return asset_text_lines + size_t(line) * TEXT_LINE_BYTES; }

TEST(TextLines, GlyphsStartAtColumnZeroAndKeepToTheirRows) {
    for (int line = 0; line < int(TEXT_LINE_COUNT); ++line) {
        SCOPED_TRACE(line);
        const uint8_t* px = line_pixels(line);
        bool column_zero = false;
        for (size_t r = 0; r < TEXT_LINE_HEIGHT; ++r) column_zero |= px[r * TEXT_LINE_WIDTH] != 0;
        EXPECT_TRUE(column_zero) << "left-aligned text touches column 0";
        // Rows 22 and 23 stay empty: the glyphs use rows 0 to about 20.
        EXPECT_TRUE(std::all_of(px + 22 * TEXT_LINE_WIDTH, px + TEXT_LINE_BYTES, [](uint8_t v) { return v == 0; }));
    }
}

// Buffer columns lit when the line is drawn at x with box width n, worked out
// from the blur's window: output k of the padded row sums input m / n (each
// truncated) over m in [k + h − n + 1, k + h], h = n / 2, and the first 320
// outputs land on columns x .. x + 319.
std::vector<int> lit_columns(int line, int x, int n) {
    std::vector<bool> strong(PADDED_WIDTH, false);  // some row has a value that survives / n
    const uint8_t* px = line_pixels(line);
    for (size_t r = 0; r < TEXT_LINE_HEIGHT; ++r)
        for (size_t t = 0; t < TEXT_LINE_WIDTH; ++t)
            if (px[r * TEXT_LINE_WIDTH + t] >= n) strong[MARGIN + t] = true;
    const int h = n / 2;
    std::vector<int> lit;
    for (int k = 0; k < int(TEXT_LINE_WIDTH); ++k)
        for (int m = std::max(0, k + h - n + 1); m <= std::min(PADDED_WIDTH - 1, k + h); ++m)
            if (strong[m]) {
                lit.push_back(x + k);
                break;
            }
    return lit;
}

TEST(TextLines, EveryCueStaysInsideColumns4To307AtEveryStrength) {
    for (const cue_place& cue : schedule_cues()) {
        // Strengths 0 and 1 draw sharp; the cues pass through every width up to 32.
        for (int n = 1; n <= STRONGEST_BLUR; ++n) {
            const std::vector<int> lit = lit_columns(cue.line, cue.x, n);
            ASSERT_FALSE(lit.empty()) << "line " << cue.line;
            EXPECT_GE(lit.front(), FIRST_LIT_COLUMN) << "line " << cue.line << " at x " << cue.x << ", n " << n;
            EXPECT_LE(lit.back(), LAST_LIT_COLUMN) << "line " << cue.line << " at x " << cue.x << ", n " << n;
        }
    }
}

TEST(TextLines, DrawnCuesLightOnlyColumns4To307) {
    build_division_table();
    static uint8_t buffer[PICTURE_ITEM_BYTES];
    bool drew_anything = false;
    for (const cue_place& cue : schedule_cues())
        for (int strength : {1, STRONGEST_BLUR}) {
            std::fill(std::begin(buffer), std::end(buffer), 0);
            draw_text_line(buffer, cue.line, cue.x, cue.y, strength);
            for (size_t i = 0; i < PICTURE_ITEM_BYTES; ++i) {
                if (!buffer[i]) continue;
                drew_anything = true;
                const int column = int(i % PICTURE_ITEM_WIDTH);
                ASSERT_GE(column, FIRST_LIT_COLUMN) << "line " << cue.line << " strength " << strength;
                ASSERT_LE(column, LAST_LIT_COLUMN) << "line " << cue.line << " strength " << strength;
            }
        }
    if (!drew_anything) GTEST_SKIP() << "draw_text_line is still a stand-in that draws nothing";
}

TEST(CreditOverlays, StayInsideTheirFrameInAboutThirtyOneGreys) {
    for (size_t k = 0; k < OVERLAY_COUNT; ++k) {
        SCOPED_TRACE(k);
        const uint8_t* px = asset_credit_overlays + k * OVERLAY_BYTES;
        std::set<uint8_t> greys;
        size_t lit = 0;
        for (size_t r = 0; r < OVERLAY_HEIGHT; ++r)
            for (size_t c = 0; c < OVERLAY_WIDTH; ++c) {
                const uint8_t v = px[r * OVERLAY_WIDTH + c];
                if (!v) continue;
                ++lit;
                greys.insert(v);
                EXPECT_TRUE(r >= 11 && r <= 115 && c >= 4 && c <= 187) << "lit at row " << r << ", column " << c;
            }
        EXPECT_GT(lit, OVERLAY_BYTES / 50) << "the credit shows";
        EXPECT_LE(greys.size(), 31u);
        EXPECT_GE(greys.size(), 16u) << "anti-aliased, not two-tone";
    }
}

}  // namespace
