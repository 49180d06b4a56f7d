// The text cues: lines of text laid over the scenes from a song position on,
// for a time, blurring in and out. Starting a cue is advancing time; drawing
// the running ones is painting.
#pragma once
#include <cstdint>

#include "runner/frame_grid.h"

// One text cue: where and which line, from which position, for how long, and
// when it started (CUE_WAITING until then).
struct text_cue {
    int32_t x;               // handed to draw_text_line; text column 0 lands at x + 32
    int32_t y;               // buffer row of the line's top row
    int32_t text_index;      // built-in text line 0..25
    int32_t start_position;
    int32_t duration_ms;     // 0 ends the table
    int32_t started_at;      // elapsed ms, or CUE_WAITING
};
constexpr int32_t CUE_WAITING = -1;
constexpr int TEXT_CUE_ROWS = 51;

// The constant schedule (51 rows and the terminating row) and the writable copy
// the frame loop works on; reset_text_cues() refreshes the copy.
extern const text_cue text_cue_schedule[TEXT_CUE_ROWS + 1];
extern text_cue text_cues[TEXT_CUE_ROWS + 1];
void reset_text_cues();

// Blur strength of a cue t ms into its d ms: 32 falling to 2 over the first
// 200 ms, 1 while it stands, 0 rising to 31 over its last 300 ms.
int cue_strength(int t, int duration_ms);

// Starts the cues whose position has come, in the stretch's first frame.
void start_text_cues(const frame_span& span);
// Draws every cue running at `elapsed` onto the frame target.
void draw_text_cues(int elapsed);
// Both, for one frame.
void run_text_cues(int position, int elapsed);
