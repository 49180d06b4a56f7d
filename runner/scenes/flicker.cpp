#include "runner/scenes/flicker.h"

#include "core/shared_rand.h"

namespace {

// The value lies in 0..15 and is held for more than 30 ms.
constexpr int FLICKER_STEPS = 16;
constexpr int FLICKER_HOLD_MS = 30;

int flicker_value = 0;
int flicker_time = 0;

}  // namespace

void reset_flicker() {
    flicker_value = 0;
    flicker_time = 0;
}

void advance_flicker(const frame_span& span, int threshold) {
    if (span.position < threshold) return;
    // Only the frames that draw change anything, so only those are visited:
    // a seek over a long stretch costs a draw, not a frame.
    for (int ms = span.first_frame_from(int64_t(flicker_time) + FLICKER_HOLD_MS + 1); ms <= span.last_ms;
         ms = span.first_frame_from(int64_t(flicker_time) + FLICKER_HOLD_MS + 1)) {
        flicker_value = shared_rand() % FLICKER_STEPS;
        flicker_time = ms;
    }
}

bool flicker_black(int position, int threshold) { return position >= threshold && flicker_value < position - threshold; }
