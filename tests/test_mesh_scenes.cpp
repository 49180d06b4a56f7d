// The forest and letter scenes: depth colours by position, the letters'
// bounce, and the letter scene's hand-over to the halftone.
#include <gtest/gtest.h>

#include <cstring>

#include "assets/catalogue.h"
#include "runner/frame.h"
#include "runner/scenes/mesh_scenes.h"
#include "runner/runner_state.h"
#include "runner/script/schedule.h"

namespace {

constexpr uint8_t BACKGROUND = 77;

class MeshScenes : public ::testing::Test {
protected:
    void SetUp() override {
        reset_runner_state();
        prepare_scene_tables();
        frame_target = work_buffer;
    }
    // One frame of the scene at `position`: its advance, then its drawing.
    static void scene_frame(int position, int elapsed) {
        advance_scenes(one_frame(position, elapsed));
        draw_scenes(position, elapsed);
    }
    int count_in_work(uint8_t colour) const {
        int n = 0;
        for (uint8_t p : work_buffer) n += p == colour;
        return n;
    }
};

TEST_F(MeshScenes, ForestDepthColoursFollowThePosition) {
    struct forest_case {
        int position, elapsed;
        int white_from, white_to;  // white entries, inclusive; -1, -1: none
        int second_from = -1;      // a second band, 192 entries before the first
    };
    // Bands: ((1000000 - elapsed / 10 + i) / 12) mod 16 = 0. At elapsed 0 that
    // is i = 128..139; a second later the band has moved 100 entries on, and
    // the next one has come in 192 entries behind it.
    const forest_case cases[] = {
        {899, 0, -1, -1},          {900, 0, 0, 255},             {999, 0, 0, 255},
        {1000, 0, 128, 139},       {1000, 1000, 228, 239, 36},   {1099, 1000, 228, 239, 36},
    };
    for (const forest_case& c : cases) {
        std::memset(work_buffer, BACKGROUND, PICTURE_BYTES);
        draw_forest_meshes(c.position, c.elapsed);
        for (int i = 0; i < 256; ++i) {
            const bool white = (i >= c.white_from && i <= c.white_to) ||
                               (c.second_from >= 0 && i >= c.second_from && i < c.second_from + 12);
            ASSERT_EQ(scratch_buffer[i], white ? 255 : 0) << "position " << c.position << " entry " << i;
        }
        // The balls cover a good part of the picture in the table's colours.
        EXPECT_GT(count_in_work(0) + count_in_work(255), PICTURE_BYTES / 5) << c.position;
        if (c.white_from < 0) {
            EXPECT_EQ(count_in_work(255), 0);
        }
        if (c.white_from == 0) {
            EXPECT_EQ(count_in_work(0), 0);
        }
    }
}

TEST_F(MeshScenes, LettersStartHighAndSettle) {
    // cos(k / 3) · 140 / 30 − 0.1 at t = 0.
    const double at_start[LETTER_SLOTS] = {4.5667, 4.3098, 3.5675, 2.4214, 0.9968};
    for (int k = 0; k < LETTER_SLOTS; ++k) EXPECT_NEAR(letter_slot_y(k, 0), at_start[k], 1e-3) << k;
    // After a minute the swing is within 140 / ((60000/700)² + 30) of −0.1.
    for (int k = 0; k < LETTER_SLOTS; ++k) EXPECT_NEAR(letter_slot_y(k, 60000), -0.1, 0.02) << k;

    // The first frame takes its time as the start; a later frame draws the
    // letters in black on the picture, visible through the rose frame.
    scene_frame(1800, 50000);
    EXPECT_EQ(letter_scene.letters_start, 50000);
    scene_frame(1900, 50000 + 20000);
    EXPECT_EQ(letter_scene.letters_start, 50000);
    int letter_pixels = 0;
    for (int k = 0; k < PICTURE_BYTES; ++k)
        letter_pixels += asset_rose_frame[k] == 255 && work_buffer[k] != asset_rose_picture[k];
    EXPECT_GT(letter_pixels, 2000);
}

TEST_F(MeshScenes, HalftoneTakesOverFromPosition2000) {
    scene_frame(1999, 40000);
    EXPECT_EQ(frame_target, work_buffer);
    EXPECT_EQ(letter_scene.halftone_start, SCENE_NOT_STARTED);

    // First frame at 2000: step 0, so the shown copy is the frame itself
    // wherever the rose frame lets it through.
    frame_target = work_buffer;
    scene_frame(2000, 41000);
    ASSERT_EQ(frame_target, scratch_buffer);
    EXPECT_EQ(letter_scene.halftone_start, 41000);
    int differing = 0;
    for (int k = 0; k < PICTURE_BYTES; ++k)
        differing += asset_rose_frame[k] == 255 ? scratch_buffer[k] != work_buffer[k] : scratch_buffer[k] != asset_rose_frame[k];
    EXPECT_EQ(differing, 0);

    // A second later, at 2016, the gain is 80 + 12: dots brighten the copy.
    frame_target = work_buffer;
    scene_frame(2016, 42000);
    ASSERT_EQ(frame_target, scratch_buffer);
    int brighter = 0, darker = 0, frame_kept = 0, frame_pixels = 0;
    for (int k = 0; k < PICTURE_BYTES; ++k) {
        if (asset_rose_frame[k] != 255) {
            ++frame_pixels;
            frame_kept += scratch_buffer[k] == asset_rose_frame[k];
            continue;
        }
        brighter += scratch_buffer[k] > work_buffer[k];
        darker += scratch_buffer[k] < work_buffer[k];
    }
    EXPECT_GT(brighter, 1000);
    EXPECT_EQ(darker, 0);
    EXPECT_EQ(frame_kept, frame_pixels) << "the rose frame lies over the shown buffer";
}

TEST_F(MeshScenes, HalftoneStepGrowsWithTimeAndJumpsEvery16Rows) {
    struct step_case {
        int position, since, step;
    };
    const step_case cases[] = {
        {2000, 0, 0},    {2015, 799, 9},   {2016, 0, 80},
        {2100, 0, 320},  {2163, 160, 562}, {2199, 8000, 100 + 80 * 10},
    };
    for (const step_case& c : cases) EXPECT_EQ(halftone_step(c.position, c.since), c.step) << c.position;
}

}  // namespace
