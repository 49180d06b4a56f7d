// Frames on a grid of `fps` frames a second, as the frame loop draws them,
// and the stretches of them that advancing time works on.
#pragma once
#include <cstdint>

#include "core/time_units.h"
#include "sound/pt_driver.h"

// At most one frame a millisecond, so that every frame of a grid has an
// elapsed millisecond of its own (the live grid is the finest).
constexpr int MAX_GRID_FPS = MS_PER_SECOND;

// Frame k shows elapsed ⌊k·1000/fps⌋ ms, with the sound mixed up to and
// including sample ⌊k·44100/fps⌋ (the tick on that sample has run).
constexpr int64_t frame_sample(int64_t frame, int fps) { return frame * OUTPUT_RATE_16_BIT / fps; }
constexpr int frame_elapsed(int64_t frame, int fps) { return int(frame * MS_PER_SECOND / fps); }
// The first frame of the grid at or after `ms`.
constexpr int64_t frame_at_ms(int64_t ms, int fps) { return (ms * fps + MS_PER_SECOND - 1) / MS_PER_SECOND; }
// The first frame that sees the tick run at `sample`.
constexpr int64_t frame_seeing(int64_t sample, int fps) {
    return sample <= 1 ? 0 : ((sample - 1) * fps + OUTPUT_RATE_16_BIT - 1) / OUTPUT_RATE_16_BIT;
}

// Consecutive frames of a grid at one song position, from the one showing
// `first_ms` to the one showing `last_ms`. The frame loop advances time one
// frame at a time; a seek advances a whole song step at once, and whatever
// changes only at some frames of a stretch finds those frames here.
struct frame_span {
    int position;
    int first_ms;
    int last_ms;
    int fps;
    // The elapsed ms of the stretch's first frame at or after `ms` (first_ms
    // for an earlier `ms`); beyond last_ms when no frame of it is.
    constexpr int first_frame_from(int64_t ms) const {
        return ms <= first_ms ? first_ms : ms > last_ms ? last_ms + 1 : frame_elapsed(frame_at_ms(ms, fps), fps);
    }
};

// A stretch of one frame, as the frame loop draws it.
constexpr frame_span one_frame(int position, int elapsed) { return {position, elapsed, elapsed, MAX_GRID_FPS}; }
