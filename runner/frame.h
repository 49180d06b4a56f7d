// One frame's drawing, as a function of the song position and the elapsed
// milliseconds (with the runner state): the same code runs in real time and
// in the offline capture.
#pragma once
#include <cstdint>

// Palette fades, scenes, text cues and film damage. Returns the frame target,
// the 320×200 picture to show.
uint8_t* draw_frame(int position, int elapsed);

// True when the frame loop stops after a frame at this position.
bool frame_loop_done(int position);

constexpr int LAST_POSITION = 2999;  // the demo ends at the first frame beyond
