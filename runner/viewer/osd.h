// The on-screen display: elapsed and total time, the scene, the song position
// and the frame rate, drawn in the screen's black bands above and below the
// picture (which it leaves untouched), in the built-in status font.
#pragma once
#include <cstdint>

#include "core/screen.h"

constexpr int BAND_HEIGHT = PICTURE_TOP_LINE;  // lines 0..19 and 220..239
constexpr int BAND_BYTES = SCREEN_WIDTH * BAND_HEIGHT;

struct osd_info {
    int elapsed_ms;
    int total_ms;
    const char* scene;
    int position;
    int fps;
};

// The palette entries with the most and least light (the first of equals):
// text and shadow stay readable through every palette and fade.
int lightest_entry(const uint8_t* palette);
int darkest_entry(const uint8_t* palette);

// Writes `text` with its top-left corner at (x, y) of a band, in `colour`
// where the font's coverage is at least half; characters outside printable
// ASCII show as '?'. Returns the x after the text.
int draw_status_text(uint8_t* band, int x, int y, const char* text, uint8_t colour);

// Clears both bands to entry 0 and draws the display into them, each line
// with a shadow one pixel down and right, for `palette` (768 bytes).
void draw_osd(uint8_t* top_band, uint8_t* bottom_band, const osd_info& info, const uint8_t* palette);
