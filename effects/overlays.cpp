// Everything the credit overlays add and the rain darkens happens here; both
// touch only the pixels they change and keep no state.
#include "effects/overlays.h"

#include <cassert>
#include <cstdint>

#include "assets/catalogue.h"
#include "core/screen.h"
#include "effects/saturating_add.h"

static_assert(OVERLAY_PICTURE_WIDTH == int(OVERLAY_WIDTH) && OVERLAY_PICTURE_HEIGHT == int(OVERLAY_HEIGHT));

// Stamp A: a thin diagonal, top right to bottom left. Stamp B: a longer, heavier streak.
const rain_stamp rain_stamp_thin = {"   x  x  x  x   ", 4};
const rain_stamp rain_stamp_heavy = {"   x   x  x  xx xx  xx  ", 6};

namespace {

constexpr char HALVING_CELL = 'x';

constexpr int THIN_STREAKS = 100;
constexpr int HEAVY_STREAKS = 50;
constexpr int STREAK_ROW_SPACING = 123;
constexpr int STREAK_COLUMN_SPACING = 27;
// Keeps the leftward column term positive for about 80 days of t.
constexpr int64_t COLUMN_BASE = 1000000000;
// Origins this close to the bottom-right corner move four columns left, so
// the stamp's last cell stays inside the buffer.
constexpr int THIN_CORNER_ROW = 195;
constexpr int HEAVY_CORNER_ROW = 193;
constexpr int CORNER_COLUMN = 316;
constexpr int CORNER_SHIFT = 4;

int wrap(int64_t value, int period) {
    const int64_t r = value % period;
    return int(r < 0 ? r + period : r);
}

void stamp_set(uint8_t* dest, const rain_stamp& stamp, int streaks, int64_t row_term, int64_t column_term,
               int corner_row) {
    for (int i = 0; i < streaks; ++i) {
        const int j = wrap(row_term + int64_t(STREAK_ROW_SPACING) * i, PICTURE_HEIGHT);
        int k = wrap(COLUMN_BASE - column_term + int64_t(STREAK_COLUMN_SPACING) * i, PICTURE_WIDTH);
        if (j > corner_row && k > CORNER_COLUMN) k -= CORNER_SHIFT;
        stamp_rain(dest, stamp, j, k);
    }
}

}  // namespace

void draw_overlay_picture(uint8_t* dest, const uint8_t* picture, int x, int y) {
    const int first_col = x < 0 ? -x : 0;
    const int last_col = x + OVERLAY_PICTURE_WIDTH > PICTURE_WIDTH ? PICTURE_WIDTH - x : OVERLAY_PICTURE_WIDTH;
    for (int r = 0; r < OVERLAY_PICTURE_HEIGHT; ++r) {
        const int row = y + r;
        if (row < 0 || row >= PICTURE_HEIGHT) continue;
        add_saturated(dest + row * PICTURE_WIDTH + x + first_col, picture + r * OVERLAY_PICTURE_WIDTH + first_col,
                      last_col - first_col);
    }
}

void draw_overlay(uint8_t* dest, int type, int x, int y) {
    if (type < 0 || type >= OVERLAY_TYPES) return;
    draw_overlay_picture(dest, asset_credit_overlays + type * OVERLAY_PICTURE_WIDTH * OVERLAY_PICTURE_HEIGHT, x, y);
}

void stamp_rain(uint8_t* dest, const rain_stamp& stamp, int j, int k) {
    assert(j >= 0 && j < PICTURE_HEIGHT && k >= 0 && k < PICTURE_WIDTH);
    for (int a = 0; a < stamp.rows && j + a < PICTURE_HEIGHT; ++a) {
        uint8_t* row = dest + (j + a) * PICTURE_WIDTH + k;
        for (int b = 0; b < RAIN_STAMP_WIDTH; ++b)
            if (stamp.pattern[a * RAIN_STAMP_WIDTH + b] == HALVING_CELL) {
                assert(row + b < dest + PICTURE_BYTES);
                row[b] = uint8_t(row[b] >> 1);
            }
    }
}

void draw_rain(uint8_t* dest, int t) {
    const int64_t time = t < 0 ? 0 : t;
    // Set 1 falls a row every 3 ms and drifts a column left every 7 ms; set 2
    // falls 0.3 rows per ms and drifts a column left every 8 ms.
    stamp_set(dest, rain_stamp_thin, THIN_STREAKS, time / 3, time / 7, THIN_CORNER_ROW);
    stamp_set(dest, rain_stamp_heavy, HEAVY_STREAKS, (12 * time) / 40, time / 8, HEAVY_CORNER_ROW);
}
