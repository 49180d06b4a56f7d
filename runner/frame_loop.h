#pragma once
#include <cstdint>

// What the frame loop needs of the machine it runs on, handed in by the
// program's entry point: the runner itself knows no platform.
struct frame_host {
    uint32_t (*clock)();                          // milliseconds, any origin
    void (*poll_buttons)(void (*on_button)(int));  // drains events; every button-down to on_button
    void (*present)(const uint8_t* picture);       // shows a 320×200 picture on screen lines 20..219
};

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
frame_step_result run_frame_step(const frame_host& host, uint32_t start_ticks);
