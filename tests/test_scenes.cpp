// The scene schedule, the flicker to black and the text cues.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "assets/catalogue.h"
#include "core/shared_rand.h"
#include "runner/runner_state.h"
#include "runner/script/schedule.h"

namespace {

int fake_value = 0;
int fake_calls = 0;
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
        scene_id scene;
    } table[] = {
        {-37, SCENE_NONE},          {0, SCENE_STRIP_INTRO},   {231, SCENE_STRIP_INTRO}, {232, SCENE_TITLE},
        {299, SCENE_TITLE},         {300, SCENE_SKULL},       {699, SCENE_SKULL},       {700, SCENE_FOREST},
        {1099, SCENE_FOREST},       {1100, SCENE_CRAWLER},    {1299, SCENE_CRAWLER},    {1300, SCENE_GARGOYLE},
        {1799, SCENE_GARGOYLE},     {1800, SCENE_LETTERS},    {2199, SCENE_LETTERS},    {2200, SCENE_PORTRAIT},
        {2399, SCENE_PORTRAIT},     {2400, SCENE_CATHEDRAL},  {2799, SCENE_CATHEDRAL},  {2800, SCENE_STRIP_OUTRO},
        {2999, SCENE_STRIP_OUTRO},  {3000, SCENE_NONE},       {3100, SCENE_NONE},
    };
    for (const auto& row : table) EXPECT_EQ(scene_at(row.position), row.scene) << row.position;
}

TEST_F(Scenes, DrawsTheScheduledPictureAndNothingFrom3000On) {
    std::memset(work_buffer, 0x5A, sizeof work_buffer);
    draw_scenes(3000, 120000);
    EXPECT_TRUE(std::all_of(std::begin(work_buffer), std::end(work_buffer), [](uint8_t p) { return p == 0x5A; }));

    draw_scenes(232, 9000);
    EXPECT_EQ(std::memcmp(work_buffer, asset_title_picture, sizeof work_buffer), 0);

    draw_scenes(231, 8040);  // strip 1 scrolled by 201, cleared above and below
    EXPECT_TRUE(std::all_of(work_buffer, work_buffer + 80 * 320, [](uint8_t p) { return p == 0; }));
    EXPECT_EQ(std::memcmp(work_buffer + 80 * 320, asset_strip_1 + 201, 311), 0);
    EXPECT_EQ(work_buffer[80 * 320 + 311], asset_strip_1[0]);
    EXPECT_TRUE(std::all_of(work_buffer + 160 * 320, std::end(work_buffer), [](uint8_t p) { return p == 0; }));
}

TEST_F(Scenes, CreditsBlinkOnRowsFourToSevenOfEachEight) {
    // The overlay adds onto the portrait, so a blinking row never darkens it
    // and differs from a steady row wherever the credit has content.
    draw_scenes(2208, 0);
    std::vector<uint8_t> steady(std::begin(work_buffer), std::end(work_buffer));
    draw_scenes(2204, 0);
    for (int i = 0; i < 64000; ++i) {
        const int row = i / 320, column = i % 320;
        const bool covered = row >= 60 && row < 180 && column < 196;
        const int add = covered ? asset_credit_overlays[(row - 60) * 196 + column] : 0;
        ASSERT_EQ(work_buffer[i], std::min(255, steady[i] + add)) << i;
    }
}

TEST_F(Scenes, FlickerIsBlackWithAChanceOfKInSixteen) {
    EXPECT_FALSE(flicker_to_black(647, 648, 5000));
    EXPECT_EQ(fake_calls, 0);
    for (int value = 0; value < 16; ++value)
        for (int k = 0; k <= 16; ++k) {
            reset_runner_state();
            fake_value = value;
            std::memset(work_buffer, 7, sizeof work_buffer);
            const bool black = flicker_to_black(648 + k, 648, 1000);
            ASSERT_EQ(black, value < k) << "value " << value << " k " << k;
            ASSERT_EQ(work_buffer[12345], black ? 0 : 7);
        }
}

TEST_F(Scenes, FlickerValueIsHeldForThirtyMilliseconds) {
    fake_value = 3;
    EXPECT_TRUE(flicker_to_black(1752, 1748, 1000));  // 3 < 4
    fake_value = 12;
    EXPECT_TRUE(flicker_to_black(1752, 1748, 1030));  // still 3
    EXPECT_FALSE(flicker_to_black(1752, 1748, 1031));  // 12 now
    EXPECT_EQ(fake_calls, 2);
    EXPECT_EQ(runner.flicker_time, 1031);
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
            frame_target = work_buffer;
            draw_scenes(position, elapsed);
            const bool always_black = (position >= 664 && position <= 699) || (position >= 1764 && position <= 1799);
            if (always_black) {
                ASSERT_TRUE(std::all_of(std::begin(work_buffer), std::end(work_buffer), [](uint8_t p) { return p == 0; }))
                    << position;
            }
            run_text_cues(position, elapsed);
        }
    for (int i = 0; i < TEXT_CUE_ROWS; ++i) EXPECT_NE(text_cues[i].started_at, CUE_WAITING) << i;
    EXPECT_NE(runner.skull_start, SCENE_NOT_STARTED);
    EXPECT_NE(runner.cathedral_start, SCENE_NOT_STARTED);
}

}  // namespace
