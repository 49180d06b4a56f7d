#include "tests/reference/raster_reference.h"

#include <algorithm>
#include <cstring>

#include "core/fixed.h"
#include "core/screen.h"
#include "vector/raster.h"

namespace {

constexpr int32_t EMPTY_LEFT = 10000 * FX16_ONE;    // 10000 pixels as 16.16
constexpr int32_t EMPTY_RIGHT = -10000 * FX16_ONE;
constexpr int QPX_TO_FX16_SHIFT = 14;               // quarter pixel -> 16.16 pixel
constexpr int32_t FX16_ROUND_DOWN_AT_HALF = FX16_ONE / 2 - 1;  // 32767: halves go to the smaller pixel

int32_t span_left[PICTURE_HEIGHT];
int32_t span_right[PICTURE_HEIGHT];

int32_t clamp_coord(int32_t v) { return std::clamp(v, -RASTER_COORD_LIMIT, RASTER_COORD_LIMIT); }

int32_t row_of(int32_t y) { return qpx_to_px(y); }

// Walks one edge into the span tables.
void walk_edge(int32_t xa, int32_t ya_q, int32_t xb, int32_t yb_q, int32_t bottom) {
    int32_t ya = row_of(ya_q), yb = row_of(yb_q);
    if (ya > yb) {
        std::swap(ya, yb);
        std::swap(xa, xb);
    }
    if (ya == yb) return;  // horizontal after rounding: contributes nothing
    const int32_t last = std::min(yb, bottom);
    if (last < 0) return;  // wholly above the buffer
    const int32_t step = ((xb - xa) * (1 << QPX_TO_FX16_SHIFT)) / (yb - ya);
    int32_t x = xa * (1 << QPX_TO_FX16_SHIFT);
    int32_t r = ya;
    if (r < 0) {
        // Rows above the buffer are stepped through without being written.
        x = int32_t(x + int64_t(step) * -r);
        r = 0;
    }
    if (r > last) return;  // wholly below the buffer
    for (;;) {
        span_left[r] = std::min(span_left[r], x);
        span_right[r] = std::max(span_right[r], x);
        if (r == last) break;  // no step past the last row: it could leave 32 bits
        ++r;
        x += step;
    }
}

}  // namespace

void reference_raster_triangle(uint8_t* buffer, const int32_t* coords, int32_t colour) {
    int32_t c[6];
    for (int i = 0; i < 6; ++i) c[i] = clamp_coord(coords[i]);
    const int32_t top = std::max(row_of(std::min({c[1], c[3], c[5]})), 0);
    const int32_t bottom = std::min(row_of(std::max({c[1], c[3], c[5]})), PICTURE_HEIGHT - 1);
    for (int32_t r = top; r <= bottom; ++r) {
        span_left[r] = EMPTY_LEFT;
        span_right[r] = EMPTY_RIGHT;
    }
    walk_edge(c[0], c[1], c[2], c[3], bottom);
    walk_edge(c[2], c[3], c[4], c[5], bottom);
    walk_edge(c[4], c[5], c[0], c[1], bottom);
    const uint8_t value = uint8_t(colour);
    for (int32_t r = top; r <= bottom; ++r) {
        int32_t right = (span_right[r] + FX16_ROUND_DOWN_AT_HALF) >> FX16_SHIFT;
        if (right < 0) continue;  // includes rows no edge reached
        int32_t left = (span_left[r] + FX16_ROUND_DOWN_AT_HALF) >> FX16_SHIFT;
        if (left >= PICTURE_WIDTH) continue;
        left = std::max(left, 0);
        right = std::min(right, PICTURE_WIDTH - 1);
        if (left <= right) std::memset(buffer + r * PICTURE_WIDTH + left, value, size_t(right - left + 1));
    }
}
