// The on-screen display: drawn only in the bands, only in the palette's
// lightest and darkest entries, clipped at the band's edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "assets/catalogue.h"
#include "runner/viewer/osd.h"
#include "runner/script/palettes.h"

namespace {

std::array<uint8_t, PALETTE_BYTES> palette_with(std::initializer_list<std::array<int, 4>> entries) {
    std::array<uint8_t, PALETTE_BYTES> p{};
    std::fill(p.begin(), p.end(), uint8_t(100));
    for (const auto& [i, r, g, b] : entries) {
        p[3 * i] = uint8_t(r);
        p[3 * i + 1] = uint8_t(g);
        p[3 * i + 2] = uint8_t(b);
    }
    return p;
}

TEST(Osd, LightestAndDarkestEntriesFollowPerceivedLight) {
    const struct {
        std::array<uint8_t, PALETTE_BYTES> palette;
        int lightest, darkest;
    } cases[] = {
        {palette_with({{17, 255, 255, 255}, {200, 0, 0, 0}}), 17, 200},
        // Green carries more light than red, red more than blue.
        {palette_with({{3, 0, 255, 0}, {4, 255, 0, 0}, {5, 0, 0, 255}, {6, 0, 0, 0}}), 3, 6},
        {palette_with({{9, 0, 0, 90}, {10, 140, 0, 0}}), 0, 9},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lightest_entry(c.palette.data()), c.lightest);
        EXPECT_EQ(darkest_entry(c.palette.data()), c.darkest);
    }
}

// Through each of the demo's palettes: text and shadow in its lightest and
// darkest entries, both bands written, and the text follows the figures.
// (The black and the white palette, the ends of fades, hold one colour only:
// there nothing can stand out.)
TEST(Osd, DrawsInBothBandsInTheExtremeEntries) {
    for (int id = PALETTE_GREY; id <= PALETTE_SEPIA; ++id) {
        if (id == PALETTE_WHITE) continue;
        const uint8_t* palette = palette_bytes(palette_id(id));
        std::vector<uint8_t> top(BAND_BYTES, 77), bottom(BAND_BYTES, 77);
        draw_osd(top.data(), bottom.data(), {83000, 214000, "gargoyle", 1432, 60}, palette);
        const int ink = lightest_entry(palette), shadow = darkest_entry(palette);
        for (const auto* band : {&top, &bottom}) {
            EXPECT_GT(std::count(band->begin(), band->end(), uint8_t(ink)), 40) << id;
            for (const uint8_t v : *band) ASSERT_TRUE(v == 0 || v == ink || v == shadow) << id << " " << int(v);
        }
        std::vector<uint8_t> later(BAND_BYTES);
        draw_osd(later.data(), bottom.data(), {84000, 214000, "gargoyle", 1432, 60}, palette);
        EXPECT_NE(later, top) << "the elapsed time did not show, palette " << id;
    }
}

TEST(Osd, TextIsClippedToTheBand) {
    constexpr int GUARD = 4096;
    std::vector<uint8_t> memory(GUARD + BAND_BYTES + GUARD, 0);
    uint8_t* band = memory.data() + GUARD;
    const struct {
        int x, y;
    } places[] = {{-20, 5}, {300, 5}, {10, -8}, {10, 15}, {-3, -3}, {315, 17}};
    for (const auto& p : places) draw_status_text(band, p.x, p.y, "W@#M\x7f\xe9", 1);
    EXPECT_TRUE(std::all_of(memory.begin(), memory.begin() + GUARD, [](uint8_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(memory.end() - GUARD, memory.end(), [](uint8_t v) { return v == 0; }));
    EXPECT_GT(std::count(band, band + BAND_BYTES, uint8_t(1)), 0);
    // Characters outside printable ASCII show as a question mark.
    std::vector<uint8_t> odd(BAND_BYTES, 0), question(BAND_BYTES, 0);
    draw_status_text(odd.data(), 0, 4, "\x01\xff", 1);
    draw_status_text(question.data(), 0, 4, "??", 1);
    EXPECT_EQ(odd, question);
    EXPECT_EQ(draw_status_text(odd.data(), 10, 4, "abc", 1), 10 + 3 * int(STATUS_FONT_CELL_WIDTH));
}

}  // namespace
