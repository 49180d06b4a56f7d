// Everything that sets the display palette happens here.
#include "runner/script/fades.h"

#include <cstring>

#include "core/palette.h"

// clang-format off
const palette_fade fade_schedule[FADE_ROWS + 1] = {
    {  32,  500, 0, PALETTE_BLACK,  PALETTE_GREY,   FADE_WAITING},  //  0
    { 100, 2000, 0, PALETTE_GREY,   PALETTE_RED,    FADE_WAITING},
    { 132, 2000, 0, PALETTE_RED,    PALETTE_GREY,   FADE_WAITING},
    { 200, 2000, 0, PALETTE_GREY,   PALETTE_SEPIA,  FADE_WAITING},
    { 220,  500, 0, PALETTE_SEPIA,  PALETTE_BLACK,  FADE_WAITING},
    { 232,  300, 0, PALETTE_BLACK,  PALETTE_GREY,   FADE_WAITING},  //  5
    { 250, 1000, 0, PALETTE_GREY,   PALETTE_WHITE,  FADE_WAITING},
    { 300,  200, 0, PALETTE_WHITE,  PALETTE_SEPIA,  FADE_WAITING},
    { 332,  200, 0, PALETTE_SEPIA,  PALETTE_BRIGHT, FADE_WAITING},
    { 334,  500, 0, PALETTE_BRIGHT, PALETTE_SEPIA,  FADE_WAITING},
    { 400,  200, 0, PALETTE_SEPIA,  PALETTE_BRIGHT, FADE_WAITING},  // 10
    { 402,  500, 0, PALETTE_BRIGHT, PALETTE_SEPIA,  FADE_WAITING},
    { 432,  200, 0, PALETTE_SEPIA,  PALETTE_BRIGHT, FADE_WAITING},
    { 434,  500, 0, PALETTE_BRIGHT, PALETTE_SEPIA,  FADE_WAITING},
    { 500,  200, 0, PALETTE_SEPIA,  PALETTE_WHITE,  FADE_WAITING},
    { 502,  500, 0, PALETTE_WHITE,  PALETTE_RED,    FADE_WAITING},  // 15
    { 532,  200, 0, PALETTE_RED,    PALETTE_WHITE,  FADE_WAITING},
    { 534,  500, 0, PALETTE_WHITE,  PALETTE_SEPIA,  FADE_WAITING},
    { 600,  200, 0, PALETTE_SEPIA,  PALETTE_WHITE,  FADE_WAITING},
    { 602,  500, 0, PALETTE_WHITE,  PALETTE_RED,    FADE_WAITING},
    { 632,  200, 0, PALETTE_RED,    PALETTE_WHITE,  FADE_WAITING},  // 20
    { 634,  500, 0, PALETTE_WHITE,  PALETTE_SEPIA,  FADE_WAITING},
    { 662,  200, 0, PALETTE_WHITE,  PALETTE_WHITE,  FADE_WAITING},
    { 700, 1000, 0, PALETTE_WHITE,  PALETTE_SEPIA,  FADE_WAITING},
    { 900,  200, 0, PALETTE_SEPIA,  PALETTE_WHITE,  FADE_WAITING},
    { 902, 1000, 0, PALETTE_WHITE,  PALETTE_BLUE,   FADE_WAITING},  // 25
    {1000,  200, 0, PALETTE_BLUE,   PALETTE_WHITE,  FADE_WAITING},
    {1002, 1000, 0, PALETTE_WHITE,  PALETTE_SEPIA,  FADE_WAITING},
    {1050, 1000, 0, PALETTE_SEPIA,  PALETTE_BLACK,  FADE_WAITING},
    {1100, 2000, 0, PALETTE_BLACK,  PALETTE_RED,    FADE_WAITING},
    {1248,  200, 0, PALETTE_RED,    PALETTE_BRIGHT, FADE_WAITING},  // 30
    {1250,  500, 0, PALETTE_BRIGHT, PALETTE_SEPIA,  FADE_WAITING},
    {1254, 1000, 0, PALETTE_SEPIA,  PALETTE_BLACK,  FADE_WAITING},
    {1300,  200, 0, PALETTE_BLACK,  PALETTE_SEPIA,  FADE_WAITING},
    {1432,  200, 0, PALETTE_SEPIA,  PALETTE_BRIGHT, FADE_WAITING},
    {1434,  500, 0, PALETTE_BRIGHT, PALETTE_SEPIA,  FADE_WAITING},  // 35
    {1462,  200, 0, PALETTE_SEPIA,  PALETTE_BLACK,  FADE_WAITING},
    {1500, 1000, 0, PALETTE_BLACK,  PALETTE_GREEN,  FADE_WAITING},
    {1632,  200, 0, PALETTE_GREEN,  PALETTE_BRIGHT, FADE_WAITING},
    {1634,  500, 0, PALETTE_BRIGHT, PALETTE_GREEN,  FADE_WAITING},
    {1700,   70, 0, PALETTE_GREEN,  PALETTE_WHITE,  FADE_WAITING},  // 40
    {1702,  800, 0, PALETTE_WHITE,  PALETTE_RED,    FADE_WAITING},
    {1732,   70, 0, PALETTE_RED,    PALETTE_WHITE,  FADE_WAITING},
    {1734,  800, 0, PALETTE_WHITE,  PALETTE_BLUE,   FADE_WAITING},
    {1900, 2000, 0, PALETTE_BLUE,   PALETTE_GREEN,  FADE_WAITING},
    {2000, 2000, 0, PALETTE_GREEN,  PALETTE_GREY,   FADE_WAITING},  // 45
    {2100, 2000, 0, PALETTE_GREY,   PALETTE_SEPIA,  FADE_WAITING},
    {2200, 1000, 0, PALETTE_WHITE,  PALETTE_GREEN,  FADE_WAITING},
    {2240,  200, 0, PALETTE_GREEN,  PALETTE_BLACK,  FADE_WAITING},
    {2242,  100, 0, PALETTE_BLACK,  PALETTE_BLUE,   FADE_WAITING},
    {2318,  100, 0, PALETTE_BLUE,   PALETTE_BLACK,  FADE_WAITING},  // 50
    {2320,  500, 0, PALETTE_BLACK,  PALETTE_GREY,   FADE_WAITING},
    {2400, 6000, 0, PALETTE_GREY,   PALETTE_SEPIA,  FADE_WAITING},
    {2462,  200, 0, PALETTE_SEPIA,  PALETTE_WHITE,  FADE_WAITING},
    {2500, 2000, 0, PALETTE_WHITE,  PALETTE_RED,    FADE_WAITING},
    {2600, 7000, 0, PALETTE_RED,    PALETTE_GREEN,  FADE_WAITING},  // 55
    {2732, 1500, 0, PALETTE_GREEN,  PALETTE_BLACK,  FADE_WAITING},
    {2800,  500, 0, PALETTE_BLACK,  PALETTE_GREEN,  FADE_WAITING},
    {2920, 4000, 0, PALETTE_GREEN,  PALETTE_BLACK,  FADE_WAITING},
    {   0,    0, 0, PALETTE_NONE,   PALETTE_NONE,   FADE_WAITING},  // end
};
// clang-format on

palette_fade fade_rows[FADE_ROWS + 1];
uint8_t fade_palette[768];

void reset_palette_fades() { std::memcpy(fade_rows, fade_schedule, sizeof fade_rows); }

void fade_colours(const palette_fade& row, int32_t t, uint8_t* out) {
    const uint8_t* from = palette_bytes(row.from);
    const uint8_t* to = palette_bytes(row.to);
    const int32_t d = row.duration_ms;
    // Two truncating divisions, then added: t = 0 gives exactly `from`.
    for (int k = 0; k < 768; ++k) out[k] = uint8_t(from[k] * (d - t) / d + to[k] * t / d);
}

void run_palette_fades(int position, int elapsed) {
    for (palette_fade* row = fade_rows; row->from != PALETTE_NONE; ++row) {
        if (row->start_position <= position && row->started_at == FADE_WAITING) row->started_at = elapsed;
        if (row->started_at < 0) continue;
        const int32_t d = row->duration_ms;
        const int32_t t = elapsed - row->started_at;
        if (t < d) {
            fade_colours(*row, t, fade_palette);
            set_palette_range(0, 256, fade_palette);
        } else {
            set_palette_range(0, 256, palette_bytes(row->to));
            row->started_at = FADE_FINISHED;
        }
    }
}
