// Going to any moment of the demo at once: the song, its voices and the
// runner's state brought to where an uninterrupted run would have them.
#pragma once
#include <cstdint>

#include "runner/time/moment.h"
#include "runner/time/song_map.h"

// Frames on a grid of `fps` frames a second, as the frame loop draws them:
// frame k shows elapsed ⌊k·1000/fps⌋ ms, with the sound mixed up to and
// including sample ⌊k·44100/fps⌋ (the tick on that sample has run). The
// capture tool draws on its own grid; a live run is matched at 1000 a second,
// one frame a millisecond.
constexpr int LIVE_FPS = 1000;

struct demo_moment {
    int64_t frame;     // on the grid
    int64_t produced;  // frames of sound mixed so far: the frame's own step mixes on from here
    int elapsed;       // ms
    int position;      // the song position the song stands at
};

constexpr int64_t frame_sample(int64_t frame, int fps) { return frame * OUTPUT_RATE_16_BIT / fps; }
constexpr demo_moment grid_moment(int64_t frame, int fps) {
    return {frame, frame_sample(frame, fps), int(frame * MS_PER_SECOND / fps), 0};
}
// The first frame of the grid at or after `ms`.
constexpr int64_t frame_at_ms(int64_t ms, int fps) { return (ms * fps + MS_PER_SECOND - 1) / MS_PER_SECOND; }
// The first frame that sees the tick run at `sample`.
constexpr int64_t frame_seeing(int64_t sample, int fps) {
    return sample <= 1 ? 0 : ((sample - 1) * fps + OUTPUT_RATE_16_BIT - 1) / OUTPUT_RATE_16_BIT;
}

// The first frame of the grid that reaches a moment (a time, or a position
// the song has come to), or -1 when the demo ends before it.
int64_t first_frame_at(const song_map& map, const moment& m, int fps);

// On the live grid, where a frame is a millisecond: the first millisecond at
// which the song stands at `position` or beyond (-1 when the demo ends
// first), and the demo's end, the first millisecond past its last position.
int64_t live_ms_reaching(const song_map& map, int position);
int64_t live_end_ms(const song_map& map);

// Brings the loaded song and the runner to just before frame `frame` of the
// grid is drawn, as if frames 0..frame-1 had been drawn: the song and its
// voices (so the next audio callback mixes what a run from the start mixes
// there), the palette fades and the display palette, the text cues, the
// scenes' start times. The flicker to black is replayed on this grid too, but
// it draws from the shared random stream: a live run's flicker (drawn at
// whatever moments its frames came) is not repeatable, so after a live seek
// it differs from any other run, as it does between any two live runs. The
// caller keeps the audio callback from running meanwhile.
demo_moment seek_demo(const song_map& map, int64_t frame, int fps);

// What a listener hears now: the moment of the sample being played once
// `produced` frames have been mixed and `latency` of them still wait in the
// buffers in front of the loudspeaker.
demo_moment heard_moment(const song_map& map, int64_t produced, int64_t latency);
