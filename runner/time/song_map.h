// The demo's song laid out in output samples: where each song position
// begins. The song is deterministic, so one silent pass over it at start-up
// tells every front end where the scenes are, how long the demo lasts, and
// which position any sample belongs to.
#pragma once
#include <cstdint>

#include "core/time_units.h"
#include "sound/loader.h"
#include "sound/pt_driver.h"

// From `sample` on (the frame at which its tick runs) the song stands at `position`.
struct song_step {
    int64_t sample;
    int position;
};

// Every row of every order position a module can have, and the end.
constexpr int SONG_MAP_STEPS = ORDER_SLOTS * ROWS_PER_PATTERN + 1;

struct song_map {
    song_step steps[SONG_MAP_STEPS];
    int count;
    int64_t end_sample;  // the first frame beyond the demo's last position (LAST_POSITION)
};

// The map of the song loaded now (the tick source set up for it, its audio
// not running): a silent pass from its start to the demo's end, after which
// the song stands at its start again, as loaded.
void build_song_map(song_map& map);

// The position the song publishes once `produced` frames have been mixed
// (the position of the last tick that has run).
int position_after(const song_map& map, int64_t produced);

// The index of the step in force once `produced` frames have been mixed.
int step_after(const song_map& map, int64_t produced);

// The first frame count at which the song stands at `position` or beyond, or
// -1 when it never does.
int64_t sample_reaching(const song_map& map, int position);

// Milliseconds of `samples` frames, truncated.
constexpr int64_t ms_of_samples(int64_t samples) { return samples * MS_PER_SECOND / OUTPUT_RATE_16_BIT; }
