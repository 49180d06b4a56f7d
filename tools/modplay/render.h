// The render engine of ombrolux-modplay: runs the platform-audio driver's
// callback in pieces of exactly one tick, so every tick can be observed (rows
// played, the end of the song) while the samples stay exactly the ones the
// callback produces for the demo.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/loader.h"
#include "sound/mixer.h"
#include "sound/pt_driver.h"

struct row_event {
    uint64_t sample;  // output frame at which the row's first tick starts
    int order;
    int row;
    int speed;
};

// How the engine plays: the demo's fixed tick rate and rules, or the tempo
// commands as the common trackers take them; mono or the module's panning.
struct render_settings {
    int rate = OUTPUT_RATE_16_BIT;
    int ticks_per_second = 50;     // the tick rate to start with (all the time with demo timing)
    bool tracker_timing = true;
    bool stereo = false;
    bool interpolate = false;
    int32_t gain_q16 = OUTPUT_GAIN_UNITY;  // output gain, 16.16 fixed point: the mixer's output_gain
};

struct render_engine {
    int rate = 0;
    int channels = 1;              // samples per frame
    int bytes_per_sample = 0;      // 2 (signed 16-bit) or 1 (unsigned 8-bit)
    bool stop_at_song_end = true;
    uint64_t sample_limit = 0;     // frames; 0 = no limit
    unsigned repeats = 1;          // times the song plays before it ends; 0 = for ever
    uint64_t fade_end = 0;         // output frame the fade-out reaches silence at
    uint64_t fade_frames = 0;      // length of the fade-out; 0 = none

    uint64_t samples_out = 0;      // frames handed out so far
    uint64_t samples_mixed = 0;    // frames the callback has mixed so far
    uint64_t clipped = 0;          // output samples that hit the top or bottom of the range
    unsigned rows_seen = 0;
    unsigned positions_seen = 0;
    unsigned passes = 0;           // times the song has come round so far
    bool ended = false;
    bool played[ORDER_SLOTS][ROWS_PER_PATTERN] = {};  // rows started so far
    std::vector<uint8_t> chunk;    // one tick of output, sized once for the longest tick
    size_t chunk_pos = 0;
    size_t chunk_len = 0;
    std::vector<row_event> pending_rows;  // rows started since the host last took them

    int frame_bytes() const { return bytes_per_sample * channels; }
};

// Sets the engine up for a loaded song (the offline driver installed at
// settings.rate) and runs the first tick. False when the tick source refuses
// the tick rate (one tick must be no longer than AUDIO_BUFFER_SAMPLES).
bool render_start(render_engine& e, const render_settings& settings);

// Writes up to `frames` frames to `out`; returns how many (fewer only once
// the song has ended or the limit is reached).
size_t render_fill(render_engine& e, uint8_t* out, size_t frames);

// Brings the song, the voices and the engine's bookkeeping (rows played,
// passes, the song's end) to output frame `target` without mixing, so the
// next frames are exactly those a render from the start gives from there. A
// target past the song's end stops at the end (samples_out says where).
void render_seek(render_engine& e, uint64_t target);

// Output gain in dB as the engine's 16.16 factor.
int32_t gain_q16_of(double db);

// The first output frame of each order position the song reaches, from a
// run through its ticks: what the order keys seek to. -1 for positions it
// never plays.
struct song_map {
    uint64_t frames = 0;                 // the length of the whole run
    int64_t order_start[ORDER_SLOTS];
};

// The song's map from its ticks alone (nothing mixed, the voices moved on as
// mixing would move them), from its start to output frame `limit` or to its
// end as the engine's repeats and stop_at_song_end say. The engine is left
// at that point, as render_seek leaves it.
song_map render_map(render_engine& e, uint64_t limit);
