// The halftone dot screen: a staggered grid of light dots whose size follows
// the brightness under them.
#pragma once
#include <cstdint>

constexpr int DOT_SIDE = 7;                     // the dot stencil is 7×7, centre (3, 3)
constexpr int DOT_CELLS = DOT_SIDE * DOT_SIDE;
constexpr int32_t DOT_OUTSIDE = -1;            // stencil cell outside the disc
// Distance of each stencil cell from the centre, 256 ≈ 2.75 pixels, or DOT_OUTSIDE.
extern int32_t dot_table[DOT_CELLS];

// Records the picture size used by draw_halftone and fills dot_table.
void halftone_init(int width, int height);
// The pixels that must come out right: rows [top, bottom), columns [left, right).
struct halftone_window {
    int top, bottom, left, right;
};

// Adds dots measured from `src` onto `dest` (distinct buffers of the recorded
// size). `step` is the gain: 255 maps brightness to dot size one to one.
void draw_halftone(uint8_t* dest, const uint8_t* src, int step);
// The same inside `shown`; a dot that adds nothing there is left out (what
// is covered afterwards need not be drawn).
void draw_halftone(uint8_t* dest, const uint8_t* src, int step, halftone_window shown);
