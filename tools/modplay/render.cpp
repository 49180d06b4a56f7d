// Tick-sized rendering through the platform-audio driver's callback, and the
// bookkeeping of rows and song end that needs to see every tick.
#include "tools/modplay/render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "sound/mixer.h"
#include "sound/pt_driver.h"
#include "sound/replayer.h"
#include "sound/ticks.h"

namespace {


// Called right after the callback ran a tick.
void observe_tick(render_engine& e) {
    const pt_songstate& s = song_state;
    if (s.rows_started != e.rows_seen) {
        e.rows_seen = s.rows_started;
        bool& played = e.played[s.playing_order][s.playing_row];
        if (s.positions_started != e.positions_seen) {
            e.positions_seen = s.positions_started;
            // The song has ended when it enters an order position at a row it
            // has played before (a wrap, or a jump back). Rows a pattern loop
            // repeats are not entries, so they play on.
            if (played && e.stop_at_song_end) {
                if (e.repeats != 0 && ++e.passes >= e.repeats) {
                    e.ended = true;
                    return;
                }
                // Another time round: the song goes on from where it came back to.
                if (e.repeats == 0) ++e.passes;
                std::memset(e.played, 0, sizeof e.played);
            }
        }
        played = true;
        e.pending_rows.push_back({e.samples_mixed, s.playing_order, s.playing_row, s.speed});
    }
    // Speed 0 halts the song for good (demo timing): that is its end too.
    if (s.speed == 0 && e.stop_at_song_end) e.ended = true;
}

// Scales the frames from e.samples_out on by their distance to the fade's end:
// full level fade_frames before it, silence at it and after.
void fade(const render_engine& e, uint8_t* out, size_t frames) {
    const uint64_t start = e.fade_end > e.fade_frames ? e.fade_end - e.fade_frames : 0;
    const int64_t span = int64_t(e.fade_end - start);
    for (size_t k = 0; k < frames; ++k) {
        const uint64_t at = e.samples_out + k;
        if (at < start) continue;
        const int64_t left = at >= e.fade_end ? 0 : int64_t(e.fade_end - at);
        for (int c = 0; c < e.channels; ++c) {
            const size_t n = k * size_t(e.channels) + size_t(c);
            if (e.bytes_per_sample == 2) {
                int16_t v;
                std::memcpy(&v, out + 2 * n, 2);
                v = int16_t(int64_t(v) * left / span);
                std::memcpy(out + 2 * n, &v, 2);
            } else {
                out[n] = uint8_t((int64_t(out[n]) - U8_SILENCE) * left / span + U8_SILENCE);
            }
        }
    }
}

}  // namespace

int32_t gain_q16_of(double db) { return int32_t(std::lround(65536.0 * std::pow(10.0, db / 20.0))); }

bool render_start(render_engine& e, const render_settings& settings) {
    e.rate = settings.rate;
    e.channels = settings.stereo ? 2 : 1;
    e.bytes_per_sample = settings.rate >= OUTPUT_RATE_16_BIT ? 2 : 1;
    song_timing = settings.tracker_timing ? replay_timing::tracker : replay_timing::demo;
    pt_mixer.interpolate = settings.interpolate;
    pt_mixer.output_gain = settings.gain_q16;
    pt_mixer.clipped = 0;
    pt_ticks.frame_samples = e.channels;
    pt_ticks.follow_tempo = settings.tracker_timing;
    if (!pt_startoffline(settings.ticks_per_second)) return false;
    // The longest tick: the starting rate, or the slowest tempo.
    const size_t longest = size_t(std::max(settings.rate / settings.ticks_per_second,
                                           pt_temposamples(settings.rate, MIN_TEMPO)));
    e.chunk.assign(longest * e.frame_bytes(), 0);
    // A callback for no samples runs just the first tick.
    pt_audiocallback(nullptr, e.chunk.data(), 0);
    observe_tick(e);
    return true;
}

size_t render_fill(render_engine& e, uint8_t* out, size_t frames) {
    const int frame = e.frame_bytes();
    size_t done = 0;
    while (done < frames) {
        if (e.sample_limit != 0 && e.samples_out >= e.sample_limit) break;
        size_t n = 0;  // frames written straight into `out`
        if (e.chunk_pos == e.chunk_len) {
            if (e.ended) break;
            // Mixes the rest of this tick, then runs the next tick: straight
            // into `out` when the whole tick is wanted there.
            const size_t tick = size_t(pt_ticks.carry_samples);
            const bool whole = tick <= frames - done && (e.sample_limit == 0 || tick <= e.sample_limit - e.samples_out);
            pt_audiocallback(nullptr, whole ? out + done * frame : e.chunk.data(), int(tick * frame));
            e.clipped = pt_mixer.clipped;
            e.samples_mixed += tick;
            observe_tick(e);
            e.chunk_pos = 0;
            e.chunk_len = whole ? 0 : tick;
            if (whole) n = tick;
        }
        if (n == 0) {
            n = std::min(e.chunk_len - e.chunk_pos, frames - done);
            if (e.sample_limit != 0) n = size_t(std::min<uint64_t>(n, e.sample_limit - e.samples_out));
            std::memcpy(out + done * frame, e.chunk.data() + e.chunk_pos * frame, n * frame);
            e.chunk_pos += n;
        }
        if (e.fade_frames != 0 && e.samples_out + n + e.fade_frames > e.fade_end)
            fade(e, out + done * frame, n);
        e.samples_out += n;
        done += n;
    }
    return done;
}

namespace {

struct seek_watch {
    render_engine& e;
    song_map* map;  // where the order positions start, when wanted
};

// Follows the rows as the seek replays them, so the song's end is seen.
bool follow_seek_tick(void* user) {
    seek_watch& w = *static_cast<seek_watch*>(user);
    w.e.samples_mixed = uint64_t(pt_ticks.samples_done);
    observe_tick(w.e);
    if (w.map)
        for (const row_event& r : w.e.pending_rows)
            if (w.map->order_start[r.order] < 0) w.map->order_start[r.order] = int64_t(r.sample);
    w.e.pending_rows.clear();
    return !w.e.ended;
}

void seek_watched(render_engine& e, uint64_t target, song_map* map) {
    // The song starts again: so does everything counted since its start.
    e.rows_seen = 0;
    e.positions_seen = 0;
    e.passes = 0;
    e.ended = false;
    std::memset(e.played, 0, sizeof e.played);
    e.pending_rows.clear();
    seek_watch watch{e, map};
    const int64_t reached = pt_seek(int64_t(target), follow_seek_tick, &watch);
    e.samples_out = e.samples_mixed = uint64_t(reached);
    e.chunk_pos = e.chunk_len = 0;
}

}  // namespace

void render_seek(render_engine& e, uint64_t target) { seek_watched(e, target, nullptr); }

song_map render_map(render_engine& e, uint64_t limit) {
    song_map map;
    std::fill(std::begin(map.order_start), std::end(map.order_start), -1);
    seek_watched(e, limit, &map);
    map.frames = e.samples_out;
    return map;
}
