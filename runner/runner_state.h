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

constexpr int32_t SCENE_NOT_STARTED = -1;

struct runner_state {
    int volume_left;   // PCM volume pair, 0..99 after the first change
    int volume_right;
    int quit_requests;
    // Scene start times in elapsed milliseconds, SCENE_NOT_STARTED until then.
    int32_t skull_start;
    int32_t cathedral_start;
    int32_t letters_start;
    int32_t halftone_start;
    int flicker_value;
    int flicker_time;
};

extern runner_state runner;

// Start-up steps that put the runner's state in its initial form: the writable
// table copies and the scene start times. Every run (and every test) begins here.
void reset_runner_state();

// Start-up steps that build the scenes' tables (halftone, crawler, division
// table, mesh byte order). The crawler origins come from the shared rand
// stream as it stands; the mesh swap happens once per process.
void prepare_scene_tables();
