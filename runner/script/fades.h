// The palette fade schedule: 59 rows keyed to the song position and timed in
// milliseconds, the only thing that ever changes the display palette.
#pragma once
#include <array>
#include <cstdint>

#include "core/screen.h"
#include "runner/frame_grid.h"
#include "runner/script/palettes.h"

// started_at: FADE_WAITING, the `elapsed` at which the fade started, or FADE_FINISHED.
constexpr int32_t FADE_WAITING = -1;
constexpr int32_t FADE_FINISHED = -2;

struct palette_fade {
    int32_t start_position;
    int32_t duration_ms;
    int32_t reserved;     // always 0, never read
    palette_id from;      // PALETTE_NONE ends the table
    palette_id to;
    int32_t started_at;
};

constexpr int FADE_ROWS = 59;

// The constant schedule (59 rows and the terminating row), gathered from
// each scene's colours.
extern const std::array<palette_fade, FADE_ROWS + 1> fade_schedule;

// The writable copy the frame loop works on; reset_palette_fades() refreshes it.
extern palette_fade fade_rows[FADE_ROWS + 1];
void reset_palette_fades();

// The fade palette: receives the interpolated colours.
extern uint8_t fade_palette[PALETTE_BYTES];

// Advancing time: starts the rows whose position has come and finishes the
// rows whose time has run out, over a stretch of frames, and notes whose
// colours the display shows after its last frame.
void advance_palette_fades(const frame_span& span);
// Painting: sets the display palette to those colours, if they changed.
void show_fade_palette();
// Both, for one frame.
void run_palette_fades(int position, int elapsed);

// The colours of a running fade t ms after its start (0 <= t < its duration).
void fade_colours(const palette_fade& row, int32_t t, uint8_t* out);
