// The render engine of ombrolux-modplay: runs the platform-audio driver's
// callback in pieces of exactly one tick, so every tick can be observed (rows
// played, the end of the song) while the samples stay exactly the ones the
// callback produces for the demo.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/loader.h"

struct row_event {
    uint64_t sample;  // output sample at which the row's first tick starts
    int order;
    int row;
    int speed;
};

struct render_engine {
    int rate = 0;
    int samples_per_tick = 0;
    int bytes_per_sample = 0;      // 2 (signed 16-bit) or 1 (unsigned 8-bit)
    bool stop_at_song_end = true;
    uint64_t sample_limit = 0;     // 0 = no limit

    uint64_t samples_out = 0;      // samples handed out so far
    uint64_t ticks = 0;            // ticks run so far
    unsigned rows_seen = 0;
    unsigned positions_seen = 0;
    bool ended = false;
    bool entered[ORDER_SLOTS][ROWS_PER_PATTERN] = {};  // where the song entered an order position
    std::vector<uint8_t> chunk;    // one tick of output, sized once
    size_t chunk_pos = 0;
    size_t chunk_len = 0;
    std::vector<row_event> pending_rows;  // rows started since the host last took them
};

// Sets the engine up for a loaded song (the offline driver installed at `rate`)
// and runs the first tick. False when the tick source refuses the rate (one
// tick must be no longer than MAX_TICK_SAMPLES).
bool render_start(render_engine& e, int rate, int ticks_per_second);

// Writes up to `samples` samples to `out`; returns how many (fewer only once
// the song has ended or the limit is reached).
size_t render_fill(render_engine& e, uint8_t* out, size_t samples);

// The real-time buffer of the demo; one tick must fit into it.
constexpr int MAX_TICK_SAMPLES = 2048;
