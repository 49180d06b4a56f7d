// Additive credit overlays and the darkening rain streaks laid over a frame.
#pragma once
#include <cstdint>

constexpr int OVERLAY_TYPES = 3;
constexpr int OVERLAY_PICTURE_WIDTH = 196;
constexpr int OVERLAY_PICTURE_HEIGHT = 120;

// Adds credit picture `type` (0..2; others draw nothing) onto a 320×200 buffer
// with its top-left corner at column x, row y, saturating at 255. Parts that
// would fall outside the buffer are dropped.
void draw_overlay(uint8_t* dest, int type, int x, int y);

// The same for any 196×120 intensity picture.
void draw_overlay_picture(uint8_t* dest, const uint8_t* picture, int x, int y);

// Halves the pixels under 150 diagonal streaks whose places follow t, a
// non-negative time in milliseconds (negative times count as 0).
void draw_rain(uint8_t* dest, int t);

// One rain stamp: rows of four cells read from a pattern, "x" halving.
struct rain_stamp {
    const char* pattern;
    int rows;
};
constexpr int RAIN_STAMP_WIDTH = 4;
extern const rain_stamp rain_stamp_thin;   // set 1
extern const rain_stamp rain_stamp_heavy;  // set 2

// Halves the stamp's cells with its origin at row j, column k. Cells past
// column 319 run on into the next row; the stamp stops at row 200.
void stamp_rain(uint8_t* dest, const rain_stamp& stamp, int j, int k);
