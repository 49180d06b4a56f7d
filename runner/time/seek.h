// Going to any moment of the demo at once: the song, its voices and the
// runner's state brought to where an uninterrupted run would have them.
#pragma once
#include <cstdint>

#include "runner/frame_grid.h"
#include "runner/time/moment.h"
#include "runner/time/song_map.h"

// A live run is matched on a grid of 1000 frames a second, one frame a
// millisecond; the capture tool draws on a grid of its own (frame_grid.h).
constexpr int LIVE_FPS = MAX_GRID_FPS;

struct demo_moment {
    int64_t frame;     // on the grid
    int64_t produced;  // frames of sound mixed so far: the frame's own step mixes on from here
    int elapsed;       // ms
    int position;      // the song position the song stands at
};

constexpr demo_moment grid_moment(int64_t frame, int fps) {
    return {frame, frame_sample(frame, fps), frame_elapsed(frame, fps), 0};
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
// there), then the frames' state, by the frame loop's own advancing over each
// song step the earlier frames saw (fades, text cues, each scene's state),
// and the display palette. Where the frame draws no scene (past the song's
// end), the frame before it is painted too, so the buffer holds what it left.
// The flicker to black draws from the shared random stream on this grid: a
// live run's flicker (drawn at whatever moments its frames came) is not
// repeatable, so after a live seek it differs from any other run, as it does
// between any two live runs. The caller keeps the audio callback from
// running meanwhile.
demo_moment seek_demo(const song_map& map, int64_t frame, int fps);

// What a listener hears now: the moment of the sample being played once
// `produced` frames have been mixed and `latency` of them still wait in the
// buffers in front of the loudspeaker.
demo_moment heard_moment(const song_map& map, int64_t produced, int64_t latency);
