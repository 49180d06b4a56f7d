#include "runner/time/smooth_clock.h"

#include <algorithm>

namespace {
// Each frame moves on by its own duration and a fifth of the distance to the
// sound: the sound's steps are spread over several frames.
constexpr double PULL = 0.2;
// Steps stay between these multiples of the frame's duration: every frame
// shows a new moment, and catching up never races.
constexpr double SLOWEST = 0.5;
constexpr double FASTEST = 2.0;
}  // namespace

double smooth_step(smooth_clock& clock, double sound_ms, double now_ms, bool sound_runs) {
    const double dt = std::max(0.0, now_ms - clock.frame_at);
    clock.frame_at = now_ms;
    if (!clock.set) {
        clock.set = true;
        clock.shown_ms = sound_ms;
        return clock.shown_ms;
    }
    if (!sound_runs) return clock.shown_ms;
    if (sound_ms - clock.shown_ms > SMOOTH_SNAP_MS) {
        clock.shown_ms = sound_ms;
        return clock.shown_ms;
    }
    double step = dt + PULL * (sound_ms - (clock.shown_ms + dt));
    step = std::clamp(step, SLOWEST * dt, FASTEST * dt);
    // Never further ahead of the sound than the lead, and never back.
    step = std::min(step, std::max(0.0, sound_ms + SMOOTH_LEAD_MS - clock.shown_ms));
    clock.shown_ms += step;
    return clock.shown_ms;
}

void smooth_reset(smooth_clock& clock, double ms, double now_ms) {
    clock.set = true;
    clock.shown_ms = ms;
    clock.frame_at = now_ms;
}
