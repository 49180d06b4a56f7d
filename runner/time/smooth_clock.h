// The picture's clock where the sound's own clock moves in coarse steps (a
// browser's audio context): each frame goes on by the time the frame took,
// pulled toward the sound's moment, so a 60 Hz display never shows the same
// moment twice and never goes back. A seek or a start sets it afresh.
#pragma once

struct smooth_clock {
    bool set = false;       // false: the next step takes the sound's moment as it is
    double shown_ms = 0;    // the moment shown, ms since the demo's start
    double frame_at = 0;    // the real time (ms) of the latest step
};

// Beyond this the picture jumps to the sound (a start, a tab back from the
// background) rather than catching up.
constexpr double SMOOTH_SNAP_MS = 250;
// The picture runs at most this far ahead of a sound that stopped moving
// (an audio context still starting, a starved device) before it waits.
constexpr double SMOOTH_LEAD_MS = 40;

// The moment to show at real time `now_ms`, with the sound at `sound_ms`.
// `sound_runs`: the sound is playing (false while its device starts or
// resumes, or before the first sound of a seek is heard): the picture holds.
double smooth_step(smooth_clock& clock, double sound_ms, double now_ms, bool sound_runs);

// After a seek (or at a start) at real time `now_ms`: the clock shows `ms`
// until the sound moves on from there.
void smooth_reset(smooth_clock& clock, double ms, double now_ms);
