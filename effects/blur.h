// Running-sum box blur and the glowing text lines laid over the scenes.
#pragma once
#include <cstdint>

// division_table[n · 256 + v] = v / n (truncated) for box widths n = 1..639,
// and 255 for every v when n = 0. Filled once by build_division_table().
constexpr int DIVISION_WIDTHS = 640;
constexpr int DIVISION_VALUES = 256;
extern int32_t division_table[DIVISION_WIDTHS * DIVISION_VALUES];

void build_division_table();

// Box filters of width n over `height` rows (or `width` columns) of 8-bit
// pixels. Row r of the source starts at src + (src_y + r) · stride + src_x, and
// the destination alike. Every output is a sum of pre-divided inputs, so a full
// window of 255s gives n · (255 / n). The window is centred for odd n and
// reaches one further right (down) for even n; pixels outside count as 0.
// Requires 1 <= n <= the filtered length and n < DIVISION_WIDTHS; source and
// destination must not overlap.
void box_blur_horizontal(const uint8_t* src, uint8_t* dst, int src_x, int src_y, int dst_x, int dst_y,
                         int width, int height, int stride, int n);
void box_blur_vertical(const uint8_t* src, uint8_t* dst, int src_x, int src_y, int dst_x, int dst_y,
                       int width, int height, int stride, int n);

// Text bitmaps: 24 rows of 320 intensity bytes, glyphs left-aligned.
constexpr int TEXT_WIDTH = 320;
constexpr int TEXT_HEIGHT = 24;
constexpr int TEXT_LINES = 26;
// Text column t lands at buffer column x + TEXT_MARGIN + t: the blur's spill
// to the left of the text shows in columns x .. x + 31.
constexpr int TEXT_MARGIN = 32;

// Adds built-in text line `line` (0..25; others draw nothing) blurred by
// `strength` onto a 320×200 buffer, row 0 of the line on buffer row y.
// Strengths below 2 draw the line sharp. Rows outside the buffer are skipped,
// and so are pixels that would land outside columns 0..319.
void draw_text_line(uint8_t* dest, int line, int x, int y, int strength);

// The same for any 320×24 text bitmap.
void draw_text_bitmap(uint8_t* dest, const uint8_t* text, int x, int y, int strength);
