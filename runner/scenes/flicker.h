// The flicker to black that ends the skull and gargoyle scenes. Both share
// one random value and the moment it was drawn (from the shared rand stream);
// this file owns them.
#pragma once

#include "runner/frame_grid.h"

void reset_flicker();

// From `threshold` on, draws a new value 0..15 in each frame that comes more
// than 30 ms after the last draw; frames before `threshold` draw nothing.
void advance_flicker(const frame_span& span, int threshold);

// Whether a frame at `position` is black: from `threshold` + k on, when the
// value is below k (a chance of k in 16), always from `threshold` + 16.
bool flicker_black(int position, int threshold);
