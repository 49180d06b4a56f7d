// The scene schedule, the flicker to black and the text cues.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <cstring>
#include <vector>

#include "assets/catalogue.h"
#include "core/shared_rand.h"
#include "runner/frame.h"
#include "runner/runner_state.h"
#include "runner/scenes/flicker.h"
#include "runner/scenes/mesh_scenes.h"
#include "runner/scenes/texture_scenes.h"
#include "runner/script/schedule.h"
#include "runner/script/text_cues.h"

namespace {

// Drives the scene drawing, the flicker and the text cues with a song position (order times 100
// plus row) and a time in milliseconds, then checks what they leave in the shared work_buffer,
// runner and text_cues. The fixture builds the scene tables once, and before each test it resets
// the runner state and replaces the random source with a fake. Draws therefore depend on the calls
// inside one test, whose order matters: start times and the held flicker value carry over from
// call to call.
int fake_value = 0;
int fake_calls = 0;
// Counts its calls, so a test can tell a fresh draw from a held value. SetUp clears the count but
// not fake_value, so a test that depends on the value must set it first.
int fake_rand() {
    ++fake_calls;
    return fake_value;
}

class Scenes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { prepare_scene_tables(); }
    void SetUp() override {
        reset_runner_state();
        set_shared_rand_source(fake_rand);
        fake_calls = 0;
    }
    void TearDown() override { set_shared_rand_source(nullptr); }
};

TEST_F(Scenes, PositionsPickTheirScene) {
    const struct {
        int position;
        const char* scene;  // null: none draws
    } table[] = {
        {-37, nullptr},        {0, "intro"},        {231, "intro"},         {232, "title"},      {299, "title"},
        {300, "skulls"},       {699, "skulls"},     {700, "forest"},        {1099, "forest"},    {1100, "crawler"},
        {1299, "crawler"},     {1300, "gargoyle"},  {1799, "gargoyle"},     {1800, "letters"},   {1999, "letters"},
        {2000, "halftone"},    {2199, "halftone"},  {2200, "portraits"},    {2399, "portraits"}, {2400, "cathedral"},
        {2799, "cathedral"},   {2800, "outro"},     {2999, "outro"},        {3000, nullptr},     {3100, nullptr},
    };
    for (const auto& row : table) {
        const demo_scene* scene = scene_at(row.position);
        EXPECT_EQ(scene ? std::string(scene->name) : "", row.scene ? row.scene : "") << row.position;
    }
    EXPECT_EQ(scene_name_lines(2, 200),
              "intro, title, skulls, forest, crawler, gargoyle, letters, halftone, portraits, cathedral, outro");
    EXPECT_EQ(scene_name_lines(2, 30), "intro, title, skulls,\n  forest, crawler, gargoyle,\n"
                                       "  letters, halftone,\n  portraits, cathedral, outro");
}

TEST_F(Scenes, DrawsTheScheduledPictureAndNothingFrom3000On) {
    // The fill is neither black nor a picture, so even clearing the buffer at 3000 would be
    // noticed.
    std::memset(work_buffer, 0x5A, sizeof work_buffer);
    draw_scenes(3000, 120000);
    EXPECT_TRUE(std::all_of(std::begin(work_buffer), std::end(work_buffer), [](uint8_t p) { return p == 0x5A; }));

    draw_scenes(232, 9000);
    EXPECT_EQ(std::memcmp(work_buffer, asset_title_picture, sizeof work_buffer), 0);

    draw_scenes(231, 8040);  // strip 1 scrolled by 201, cleared above and below
    EXPECT_TRUE(std::all_of(work_buffer, work_buffer + 80 * 320, [](uint8_t p) { return p == 0; }));
    // A strip row is 512 pixels wide, so from column 201 there are 512 - 201 = 311 left; screen
    // column 311 starts again at the strip's column 0.
    EXPECT_EQ(std::memcmp(work_buffer + 80 * 320, asset_strip_1 + 201, 311), 0);
    EXPECT_EQ(work_buffer[80 * 320 + 311], asset_strip_1[0]);
    EXPECT_TRUE(std::all_of(work_buffer + 160 * 320, std::end(work_buffer), [](uint8_t p) { return p == 0; }));
}

TEST_F(Scenes, CreditsBlinkOnRowsFourToSevenOfEachEight) {
    // The overlay adds onto the portrait, so a blinking row never darkens it
    // and differs from a steady row wherever the credit has content.
    draw_scenes(2208, 0);
    // 2208 is row 0 of its group of eight and 2204 is row 4. Both draws use time 0, which leaves
    // the overlay as the only expected difference.
    std::vector<uint8_t> steady(std::begin(work_buffer), std::end(work_buffer));
    draw_scenes(2204, 0);
    for (int i = 0; i < 64000; ++i) {
        const int row = i / 320, column = i % 320;
        // The overlay is 196 pixels wide and 120 rows high, at the left edge from row 60. Outside
        // it the two pictures must be equal.
        const bool covered = row >= 60 && row < 180 && column < 196;
        const int add = covered ? asset_credit_overlays[(row - 60) * 196 + column] : 0;
        ASSERT_EQ(work_buffer[i], std::min(255, steady[i] + add)) << i;
    }
}

// One frame of a scene: its advance, then its drawing.
void scene_frame(int position, int elapsed) {
    advance_scenes(one_frame(position, elapsed));
    frame_target = work_buffer;
    draw_scenes(position, elapsed);
}

TEST_F(Scenes, FlickerIsBlackWithAChanceOfKInSixteen) {
    advance_scenes(one_frame(647, 5000));
    EXPECT_EQ(fake_calls, 0);
    for (const int threshold : {SKULL_FLICKER_POSITION, GARGOYLE_FLICKER_POSITION})
        for (int value = 0; value < 16; ++value)
            for (int k = 0; k <= 16; ++k) {
                reset_runner_state();
                fake_value = value;
                scene_frame(threshold + k, 1000);
                const bool black = std::all_of(std::begin(work_buffer), std::end(work_buffer), [](uint8_t p) { return p == 0; });
                ASSERT_EQ(black, value < k) << "threshold " << threshold << " value " << value << " k " << k;
            }
}

TEST_F(Scenes, FlickerValueIsHeldForThirtyMilliseconds) {
    fake_value = 3;
    advance_scenes(one_frame(1752, 1000));
    EXPECT_TRUE(flicker_black(1752, 1748));  // 3 < 4
    fake_value = 12;
    advance_scenes(one_frame(1752, 1030));
    EXPECT_TRUE(flicker_black(1752, 1748));  // still 3
    advance_scenes(one_frame(1752, 1031));
    EXPECT_FALSE(flicker_black(1752, 1748));  // 12 now
    EXPECT_EQ(fake_calls, 2);
}

// A stretch of frames advanced at once (as a seek does) draws the values its
// frames would have drawn one by one, at the same frames: after it, the value
// and the moments of the next draws are the same.
TEST_F(Scenes, FlickerOverAStretchDrawsAsItsFramesDo) {
    constexpr int THRESHOLD = SKULL_FLICKER_POSITION;
    const auto value_now = [] {
        int k = 1;
        while (k < 16 && !flicker_black(THRESHOLD + k, THRESHOLD)) ++k;
        return k - 1;
    };
    // The value, then the draws made in each of the next 40 ms.
    const auto after = [&](int last_ms) {
        std::vector<int> seen = {value_now(), fake_calls};
        for (int ms = last_ms + 1; ms <= last_ms + 40; ++ms) {
            advance_scenes(one_frame(THRESHOLD, ms));
            seen.push_back(fake_calls);
        }
        return seen;
    };
    set_shared_rand_source([] { return fake_calls++; });
    for (const int fps : {25, 60, 1000}) {
        constexpr int64_t FIRST = 2000, LAST = 2400;
        reset_runner_state();
        fake_calls = 0;
        for (int64_t k = FIRST; k <= LAST; ++k) advance_scenes(one_frame(THRESHOLD, frame_elapsed(k, fps)));
        const std::vector<int> one_by_one = after(frame_elapsed(LAST, fps));

        reset_runner_state();
        fake_calls = 0;
        advance_scenes(frame_span{THRESHOLD, frame_elapsed(FIRST, fps), frame_elapsed(LAST, fps), fps});
        EXPECT_EQ(after(frame_elapsed(LAST, fps)), one_by_one) << fps << " frames a second";
        EXPECT_GT(one_by_one[1], 5) << fps;
    }
}

TEST_F(Scenes, CueStrengthFallsInAndRisesOut) {
    const struct {
        int t, strength;
    } cue0[] = {{0, 32}, {199, 2}, {200, 1}, {2700, 1}, {2701, 0}, {2999, 31}};
    for (const auto& row : cue0) EXPECT_EQ(cue_strength(row.t, 3000), row.strength) << row.t;
    // A cue shorter than both ramps takes the fade-out value once it applies.
    EXPECT_EQ(cue_strength(150, 400), (32 * (300 - 250)) / 300);
}

TEST_F(Scenes, CuesStartOnceAtOrPastTheirPositionAndEndAfterTheirDuration) {
    // The table has one row more than TEXT_CUE_ROWS, and its duration of 0 sets it apart from a
    // real cue.
    EXPECT_EQ(text_cues[TEXT_CUE_ROWS].duration_ms, 0);
    run_text_cues(99, 900);
    EXPECT_EQ(text_cues[0].started_at, CUE_WAITING);
    run_text_cues(150, 1000);  // a jump over 100 and 132 starts both
    EXPECT_EQ(text_cues[0].started_at, 1000);
    EXPECT_EQ(text_cues[1].started_at, 1000);
    EXPECT_EQ(text_cues[2].started_at, CUE_WAITING);
    run_text_cues(420, 5000);
    EXPECT_EQ(text_cues[0].started_at, 1000);  // never restarted
    EXPECT_EQ(text_cues[42].started_at, 5000);
    EXPECT_EQ(text_cues[43].started_at, 5000);
    EXPECT_EQ(text_cues[44].started_at, CUE_WAITING);
    reset_runner_state();
    EXPECT_EQ(text_cues[0].started_at, CUE_WAITING);
}

TEST_F(Scenes, WholeSongDrawsEveryRowAndStartsEveryCue) {
    // Rows 0..63 of orders 0..29 at the song's pace (a row every 6 ticks at 54
    // ticks a second), with the real random stream for the flicker.
    set_shared_rand_source(nullptr);
    for (int order = 0; order < 30; ++order)
        for (int row = 0; row < 64; ++row) {
            const int position = order * 100 + row;
            const int elapsed = (order * 64 + row) * 6000 / 54;
            scene_frame(position, elapsed);
            const bool always_black = (position >= 664 && position <= 699) || (position >= 1764 && position <= 1799);
            if (always_black) {
                ASSERT_TRUE(std::all_of(std::begin(work_buffer), std::end(work_buffer), [](uint8_t p) { return p == 0; }))
                    << position;
            }
            run_text_cues(position, elapsed);
        }
    for (int i = 0; i < TEXT_CUE_ROWS; ++i) EXPECT_NE(text_cues[i].started_at, CUE_WAITING) << i;
    EXPECT_NE(skull_scene_start, SCENE_NOT_STARTED);
    EXPECT_NE(cathedral_lettering_start, SCENE_NOT_STARTED);
    EXPECT_NE(letter_scene.halftone_start, SCENE_NOT_STARTED);
}

}  // namespace
