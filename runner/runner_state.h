// The runner's program-wide state: the buffers every scene draws into and the
// state the frame loop keeps from frame to frame.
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

// Start-up steps that put the runner's state in its initial form: no quit
// asked for, and the frames' state as at the start (reset_frame_state). Every
// run (and every test) begins here.
void reset_runner_state();

// Start-up steps that build the scenes' tables (halftone, crawler, division
// table, mesh byte order). The crawler origins come from the shared rand
// stream as it stands; the mesh swap happens once per process.
void prepare_scene_tables();
