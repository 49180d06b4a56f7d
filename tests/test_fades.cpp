// The palette fade schedule and the built-in palettes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/fnv.h"
#include "core/screen.h"

#include "assets/catalogue.h"
#include "core/palette.h"
#include "runner/script/fades.h"
#include "runner/script/palettes.h"

namespace {

// Drives run_palette_fades with a position and a time in milliseconds, then checks the results it
// leaves in two globals, display_palette and fade_rows. A row's started_at moves from FADE_WAITING
// to the time it started and then to FADE_FINISHED, so calls within a test build on one another
// and their order matters. The schedule tests share the fixture that rewinds this state. The
// palette tests need no schedule and read the 768 bytes of palette_bytes directly, as 256 entries
// of three channels.
bool palette_is(const uint8_t* shown, palette_id id) { return std::memcmp(shown, palette_bytes(id), 768) == 0; }

class FadeSchedule : public ::testing::Test {
protected:
    // The rows are global and a finished one does not start again, so without this reset the
    // outcome of a test would depend on which tests ran before it.
    void SetUp() override { reset_palette_fades(); }
};

TEST_F(FadeSchedule, StartsInTheFrameItsPositionIsReachedAndShowsFromAtOnce) {
    run_palette_fades(31, 1000);
    EXPECT_EQ(fade_rows[0].started_at, FADE_WAITING);
    run_palette_fades(32, 1234);
    EXPECT_EQ(fade_rows[0].started_at, 1234);
    EXPECT_TRUE(palette_is(display_palette, PALETTE_BLACK));  // t = 0 is exactly `from`
}

TEST_F(FadeSchedule, InterpolatesWithTwoTruncatingDivisions) {
    run_palette_fades(32, 0);     // row 0: black -> grey over 500 ms
    run_palette_fades(32, 250);
    const uint8_t* grey = palette_bytes(PALETTE_GREY);
    for (int k = 0; k < 768; ++k) ASSERT_EQ(display_palette[k], grey[k] * 250 / 500) << k;
    run_palette_fades(32, 499);   // t = d - 1: not yet `to`
    // Grey's last entry is 254, and 254 * 499 / 500 truncates to 253, so one millisecond before
    // the end is still distinguishable from the finished palette.
    EXPECT_EQ(display_palette[3 * 255], 254 * 499 / 500);
    EXPECT_EQ(fade_rows[0].started_at, 0);
    run_palette_fades(32, 500);   // t >= d: finished, exactly `to`
    EXPECT_TRUE(palette_is(display_palette, PALETTE_GREY));
    EXPECT_EQ(fade_rows[0].started_at, FADE_FINISHED);
}

TEST_F(FadeSchedule, JumpOverStartPositionsStartsEveryPassedRowAndTheLaterRowWins) {
    // From 0 straight to 300: rows 0..7 all start in this frame; row 7 (white
    // -> sepia) comes last in the table and decides what is shown.
    run_palette_fades(300, 5000);
    for (int r = 0; r <= 7; ++r) EXPECT_EQ(fade_rows[r].started_at, 5000) << r;
    EXPECT_EQ(fade_rows[8].started_at, FADE_WAITING);
    EXPECT_TRUE(palette_is(display_palette, PALETTE_WHITE));
}

TEST_F(FadeSchedule, LaterRowOverridesARunningEarlierRow) {
    run_palette_fades(250, 0);     // rows up to 6 (grey -> white, 1000 ms) start
    run_palette_fades(300, 100);   // row 7 starts while row 6 still runs
    EXPECT_GE(fade_rows[6].started_at, 0);
    EXPECT_TRUE(palette_is(display_palette, PALETTE_WHITE));  // row 7 at t = 0
    run_palette_fades(300, 200);
    EXPECT_EQ(display_palette[3 * 100 + 1], 255 * 100 / 200 + palette_bytes(PALETTE_SEPIA)[3 * 100 + 1] * 100 / 200);
    // Row 7 ends in the first frame past its 200 ms, with its `to`, although
    // row 6 still runs; from the next frame row 6 alone sets the palette.
    run_palette_fades(300, 305);
    EXPECT_EQ(fade_rows[7].started_at, FADE_FINISHED);
    EXPECT_TRUE(palette_is(display_palette, PALETTE_SEPIA));
    run_palette_fades(300, 306);
    uint8_t grey_to_white[PALETTE_BYTES];
    fade_colours(fade_rows[6], 306, grey_to_white);
    EXPECT_EQ(std::memcmp(display_palette, grey_to_white, PALETTE_BYTES), 0);
}

TEST_F(FadeSchedule, FinishedRowNeverRestartsWhenThePositionFallsBack) {
    run_palette_fades(32, 0);
    run_palette_fades(32, 600);
    ASSERT_EQ(fade_rows[0].started_at, FADE_FINISHED);
    run_palette_fades(10, 700);
    run_palette_fades(32, 800);
    EXPECT_EQ(fade_rows[0].started_at, FADE_FINISHED);
}

// Advancing a whole song row at once, as a seek does, leaves the rows and the
// display palette as advancing its frames one by one does: rows that start,
// run through, finish inside the stretch, or finish after another row set
// the palette, on grids coarser and finer than the fades.
TEST_F(FadeSchedule, AStretchAtOnceEqualsItsFramesOneByOne) {
    constexpr int ROWS = 30 * 64;  // a row every 6 ticks at 54 ticks a second: ⌊r · 1000 / 9⌋ ms
    const auto row_ms = [](int r) { return int64_t(r) * 1000 / 9; };
    struct after_row {
        uint64_t palette;
        std::vector<int32_t> started;
        bool operator==(const after_row&) const = default;
    };
    const auto record = [] {
        after_row a{fnv1a64(display_palette, PALETTE_BYTES), {}};
        for (int i = 0; i < FADE_ROWS; ++i) a.started.push_back(fade_rows[i].started_at);
        return a;
    };
    for (const int fps : {7, 25, 60, 1000}) {
        std::vector<after_row> one_by_one, at_once;
        reset_palette_fades();
        for (int r = 0; r < ROWS; ++r) {
            const int position = (r / 64) * 100 + r % 64;
            const int64_t first = frame_at_ms(row_ms(r), fps), next = frame_at_ms(row_ms(r + 1), fps);
            if (first == next) continue;  // no frame in this row
            for (int64_t k = first; k < next; ++k) run_palette_fades(position, frame_elapsed(k, fps));
            one_by_one.push_back(record());
        }
        reset_palette_fades();
        for (int r = 0; r < ROWS; ++r) {
            const int position = (r / 64) * 100 + r % 64;
            const int64_t first = frame_at_ms(row_ms(r), fps), next = frame_at_ms(row_ms(r + 1), fps);
            if (first == next) continue;
            advance_palette_fades({position, frame_elapsed(first, fps), frame_elapsed(next - 1, fps), fps});
            show_fade_palette();
            at_once.push_back(record());
        }
        ASSERT_EQ(at_once.size(), one_by_one.size());
        for (size_t i = 0; i < at_once.size(); ++i) ASSERT_EQ(at_once[i], one_by_one[i]) << fps << " fps, row " << i;
    }
}

TEST(Palettes, CurvedChannelsPassThroughTheListedValuesAndNeverFall) {
    struct curve {
        palette_id id;
        int channel;
        int values[17];
    };
    const curve curves[] = {
        {PALETTE_BLUE, 2, {0, 40, 78, 106, 122, 131, 136, 141, 146, 154, 165, 178, 193, 208, 224, 240, 255}},
        {PALETTE_BRIGHT, 0, {0, 85, 149, 185, 204, 215, 223, 229, 233, 237, 240, 243, 245, 248, 250, 252, 255}},
        {PALETTE_GREEN, 1, {0, 23, 47, 68, 85, 99, 112, 123, 135, 148, 161, 176, 191, 207, 223, 239, 254}},
        {PALETTE_RED, 0, {0, 29, 58, 82, 101, 116, 128, 139, 150, 160, 170, 181, 194, 208, 223, 239, 255}},
        {PALETTE_SEPIA, 1, {0, 9, 18, 28, 39, 53, 69, 88, 108, 129, 149, 169, 188, 205, 222, 239, 254}},
        {PALETTE_SEPIA, 2, {0, 4, 8, 13, 18, 27, 39, 59, 85, 114, 142, 167, 187, 206, 223, 239, 254}},
    };
    for (const curve& c : curves) {
        const uint8_t* p = palette_bytes(c.id);
        for (int k = 0; k < 17; ++k) {
            // The listed values lie 16 entries apart; the seventeenth would fall on entry 256,
            // past the end, so it is taken from entry 255.
            const int entry = k == 16 ? 255 : 16 * k;
            EXPECT_EQ(p[3 * entry + c.channel], c.values[k]) << "palette " << c.id << " entry " << entry;
        }
        for (int i = 1; i < 256; ++i) EXPECT_GE(p[3 * i + c.channel], p[3 * (i - 1) + c.channel]) << i;
    }
}

TEST(Palettes, StraightChannelsAndBlackEntries) {
    for (palette_id id : {PALETTE_GREY, PALETTE_BLUE, PALETTE_BRIGHT, PALETTE_GREEN, PALETTE_RED, PALETTE_SEPIA}) {
        const uint8_t* p = palette_bytes(id);
        for (int c = 0; c < 6; ++c) EXPECT_EQ(p[c], 0) << "entries 0 and 1 black, palette " << id;
    }
    const uint8_t* grey = palette_bytes(PALETTE_GREY);
    // Dividing by 256 rather than 255 makes entry 1 black (255 / 256 = 0) and stops the ramp at
    // 254, since 255 * 255 / 256 truncates.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(grey[3 * i], i * 255 / 256);
    EXPECT_EQ(palette_bytes(PALETTE_SEPIA)[3 * 200], 199);  // sepia's red is straight
    const uint8_t* white = palette_bytes(PALETTE_WHITE);
    for (int k = 0; k < 768; ++k) ASSERT_EQ(white[k], 255);
}

}  // namespace
