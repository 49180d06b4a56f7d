// Tick-sized rendering through the platform-audio driver's callback, and the
// bookkeeping of rows and song end that needs to see every tick.
#include "tools/modplay/render.h"

#include <algorithm>
#include <cstring>

#include "sound/pt_driver.h"
#include "sound/replayer.h"
#include "sound/ticks.h"

namespace {

constexpr int RATE_16_BIT = 44100;  // the callback writes signed 16-bit at 44100, unsigned 8-bit below

// Called right after the callback ran tick number e.ticks.
void observe_tick(render_engine& e) {
    const uint64_t at = e.ticks * uint64_t(e.samples_per_tick);
    ++e.ticks;
    const pt_songstate& s = song_state;
    if (s.rows_started != e.rows_seen) {
        e.rows_seen = s.rows_started;
        if (s.positions_started != e.positions_seen) {
            e.positions_seen = s.positions_started;
            // The song has ended when it enters an order position where it
            // entered it before (a wrap, or a jump back to the same row).
            bool& seen = e.entered[s.playing_order][s.playing_row];
            if (seen && e.stop_at_song_end) {
                e.ended = true;
                return;
            }
            seen = true;
        }
        e.pending_rows.push_back({at, s.playing_order, s.playing_row, s.speed});
    }
    // Speed 0 halts the song for good: that is its end too.
    if (s.speed == 0 && e.stop_at_song_end) e.ended = true;
}

}  // namespace

bool render_start(render_engine& e, int rate, int ticks_per_second) {
    e.rate = rate;
    e.samples_per_tick = rate / ticks_per_second;
    e.bytes_per_sample = rate >= RATE_16_BIT ? 2 : 1;
    e.chunk.assign(size_t(e.samples_per_tick) * e.bytes_per_sample, 0);
    if (!pt_startoffline(ticks_per_second)) return false;
    // A callback for no samples runs just the first tick.
    pt_audiocallback(nullptr, e.chunk.data(), 0);
    observe_tick(e);
    return true;
}

size_t render_fill(render_engine& e, uint8_t* out, size_t samples) {
    size_t done = 0;
    while (done < samples) {
        if (e.sample_limit != 0 && e.samples_out >= e.sample_limit) break;
        if (e.chunk_pos == e.chunk_len) {
            if (e.ended) break;
            // Mixes this tick's samples, then runs the next tick.
            pt_audiocallback(nullptr, e.chunk.data(), int(e.chunk.size()));
            e.chunk_pos = 0;
            e.chunk_len = size_t(e.samples_per_tick);
            observe_tick(e);
        }
        size_t n = std::min(e.chunk_len - e.chunk_pos, samples - done);
        if (e.sample_limit != 0) n = size_t(std::min<uint64_t>(n, e.sample_limit - e.samples_out));
        std::memcpy(out + done * e.bytes_per_sample, e.chunk.data() + e.chunk_pos * e.bytes_per_sample,
                    n * e.bytes_per_sample);
        e.chunk_pos += n;
        e.samples_out += n;
        done += n;
    }
    return done;
}
