#include "tests/reference/raster_reference.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/fixed.h"
#include "core/screen.h"
#include "vector/raster.h"

namespace {

constexpr int32_t EMPTY_LEFT = 10000 * FX16_ONE;    // 10000 pixels as 16.16
constexpr int32_t EMPTY_RIGHT = -10000 * FX16_ONE;
constexpr int QPX_TO_FX16_SHIFT = 14;               // quarter pixel -> 16.16 pixel
constexpr int32_t LINE_CENTRE = 1 << (QPX_TO_FX16_SHIFT - 1);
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

void reference_raster_line(uint8_t* buffer, const int32_t* coords, int32_t width, int32_t colour) {
    int32_t x0 = clamp_coord(coords[0]), y0 = clamp_coord(coords[1]);
    int32_t x1 = clamp_coord(coords[2]), y1 = clamp_coord(coords[3]);
    if (x0 == x1 && y0 == y1) {
        raster_plot(buffer, x0, y0, colour);
        return;
    }
    if (width <= 0) return;
    const bool x_major = std::abs(x1 - x0) > std::abs(y1 - y0);
    if (!x_major) {
        // Draw a y-major line as an x-major one with the axes exchanged.
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int32_t step = (y1 * (1 << QPX_TO_FX16_SHIFT) - y0 * (1 << QPX_TO_FX16_SHIFT)) / (x1 - x0);
    // Only the steps whose major coordinate lands on a pixel of the buffer can
    // plot anything: skip the rest, advancing the minor axis by the same steps.
    const int32_t extent = x_major ? PICTURE_WIDTH : PICTURE_HEIGHT;
    const int32_t first = std::max(x0, -2), last = std::min(x1, 4 * extent - 3);
    if (first > last) return;
    int32_t minor = int32_t(int64_t(y0) * (1 << QPX_TO_FX16_SHIFT) + LINE_CENTRE + int64_t(first - x0) * step);
    for (int32_t major = first; major <= last; ++major, minor += step) {
        const int32_t centre = minor >> QPX_TO_FX16_SHIFT;
        for (int32_t j = 0; j < width; ++j) {
            // Width 1 plots the centre; wider lines stack points a pixel apart.
            const int32_t m = width == 1 ? centre : centre - 2 * width + 4 * j;
            if (x_major)
                raster_plot(buffer, major, m, colour);
            else
                raster_plot(buffer, m, major, colour);
        }
    }
}
