// The runner's program-wide data: the buffers every scene draws into, and
// what the viewer keeps for the whole run. Resetting it is a start-up step
// (frame.h).
#pragma once
#include <cstdint>

#include "core/screen.h"

extern uint8_t work_buffer[PICTURE_BYTES];
extern uint8_t scratch_buffer[SCRATCH_BYTES];
// The buffer shown at the end of the frame: the work buffer, or the scratch
// buffer in the second half of the letter scene.
extern uint8_t* frame_target;

// What the viewer keeps for the whole run (the scenes keep their own state).
struct runner_state {
    int volume_left;   // PCM volume pair, 0..99 after the first change
    int volume_right;
    int quit_requests;
};

extern runner_state runner;
