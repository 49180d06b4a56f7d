#pragma once
#include <cstdint>

// What one pass of the loop drew and showed.
struct frame_step_result {
    const uint8_t* picture;  // the 320×200 picture shown
    int position;            // the song position it was drawn for
    int elapsed;             // ms since start_ticks
    bool done;               // the loop stops after this frame
};

// One pass of the loop: the button events, the clock and the song position,
// the frame's drawing and its presentation. Hosts that must return to their
// caller after every frame (the browser) call this once per frame.
frame_step_result run_frame_step(uint32_t start_ticks);

// Runs frames from start_ticks on until the song passes its end or a quit
// button was pressed.
void run_frame_loop(uint32_t start_ticks);
