// The page's picture clock between coarse readings of the sound's clock: at
// 60 Hz no moment is shown twice, none goes back, and the picture stays with
// the sound; it waits for a sound that stops and jumps with one that jumps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runner/time/smooth_clock.h"

namespace {

constexpr double FRAME_MS = 1000.0 / 60;

// The sound's moment as an engine reports it: true time cut to its update step.
double coarse(double true_ms, double update_ms) { return std::floor(true_ms / update_ms) * update_ms; }

TEST(SmoothClock, EveryFrameANewMomentCloseToTheSound) {
    // 10 ms: an engine that moves its audio time in 10 ms blocks; 46.4 ms: one
    // audio buffer at 44100 Hz; 21.3 ms: alternate 9 and 21 ms steps at 60 Hz.
    for (const double update : {1.0, 10.0, 46.4, 21.3}) {
        smooth_clock clock;
        int previous = -1, repeats = 0;
        double worst_gap = 0, worst_step = 0, back = 0, last = 0;
        for (int frame = 0; frame < 600; ++frame) {
            const double now = 5000 + frame * FRAME_MS;
            const double truth = frame * FRAME_MS;
            const double shown = smooth_step(clock, coarse(truth, update), now, true);
            if (int(shown) == previous) ++repeats;
            previous = int(shown);
            if (frame > 60) {  // once settled
                worst_gap = std::max(worst_gap, std::fabs(shown - truth));
                worst_step = std::max(worst_step, std::fabs(shown - last - FRAME_MS));
            }
            back = std::min(back, shown - last);
            last = shown;
        }
        EXPECT_EQ(repeats, 0) << "update every " << update << " ms";
        EXPECT_EQ(back, 0) << "update every " << update << " ms";
        EXPECT_LT(worst_gap, update + 10) << "update every " << update << " ms";
        // Far steadier than the readings themselves.
        EXPECT_LT(worst_step, std::max(3.0, update / 4)) << "update every " << update << " ms";
    }
}

TEST(SmoothClock, WaitsForTheSoundAndJumpsWithIt) {
    smooth_clock clock;
    smooth_reset(clock, 0, 0);
    // Before the sound starts (an audio context still starting): held at 0.
    for (int frame = 0; frame < 30; ++frame) EXPECT_EQ(smooth_step(clock, 0, frame * FRAME_MS, false), 0);
    // The sound plays for a second, then stops moving (a starved device).
    double sound = 0, now = 30 * FRAME_MS, shown = 0;
    for (int frame = 0; frame < 60; ++frame, now += FRAME_MS) shown = smooth_step(clock, sound += FRAME_MS, now, true);
    EXPECT_NEAR(shown, sound, 20);
    for (int frame = 0; frame < 30; ++frame, now += FRAME_MS) shown = smooth_step(clock, sound, now, true);
    EXPECT_LE(shown, sound + SMOOTH_LEAD_MS);
    EXPECT_GE(shown, sound);
    const double stopped_at = shown;
    // It moves again: the picture goes on from where it stood, not back.
    shown = smooth_step(clock, sound += FRAME_MS, now, true);
    EXPECT_GE(shown, stopped_at);
    // A jump (a tab back from the background): the picture follows at once.
    now += FRAME_MS;
    EXPECT_EQ(smooth_step(clock, sound + 5000, now, true), sound + 5000);
    // A seek back sets the clock afresh: it shows the target until the sound
    // from there is heard, then goes on from it.
    smooth_reset(clock, 1000, now);
    EXPECT_EQ(smooth_step(clock, 990, now + FRAME_MS, false), 1000);
    shown = smooth_step(clock, 1000 + FRAME_MS, now + 2 * FRAME_MS, true);
    EXPECT_GT(shown, 1000);
    EXPECT_LE(shown, 1000 + FRAME_MS + 1e-9);
}

}  // namespace
