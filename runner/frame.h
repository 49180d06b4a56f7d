// One frame of the demo, as a function of the song position and the elapsed
// milliseconds (with the state the frames keep): the same code runs in real
// time, in the offline capture and, for its advancing half, in a seek.
#pragma once
#include <cstdint>

#include "runner/frame_grid.h"
#include "runner/script/schedule.h"

// Palette fades, scenes, text cues and film damage. Returns the frame target,
// the 320×200 picture to show. It is the two halves below, one after the other.
uint8_t* draw_frame(int position, int elapsed);

// Advancing time over a stretch of frames at one position: the fades and
// text cues that start (and the fades that finish), and the scene's own
// state (start times, the flicker's draws from the shared random stream).
void advance_frames(const frame_span& span);
// Painting the last frame advanced to: the display palette as the fades left
// it, the scene, the running text cues and the film damage. It changes no
// state the next frame depends on, but for the picture in the buffers.
uint8_t* paint_frame(int position, int elapsed);

// The state the frames keep, as at the start of a run: fades, text cues and
// every scene's own state.
void reset_frame_state();

// Start-up steps that put the runner's state in its initial form: no quit
// asked for, and the frames' state as at the start. Every run (and every
// test) begins here.
void reset_runner_state();

// Start-up steps that build the scenes' tables (halftone, crawler, division
// table, texture map runs, mesh byte order). The crawler origins come from the
// shared rand stream as it stands; the mesh swap happens once per process.
void prepare_scene_tables();

// True when the frame loop stops after a frame at this position.
bool frame_loop_done(int position);

// The demo ends with its last scene, at the first frame beyond this position.
constexpr int LAST_POSITION = demo_scenes[DEMO_SCENES - 1].end_position - 1;
