// Everything the box blur and the glowing text lines compute happens here: the
// division table, both filters, and the text's padded scratch rows.
#include "effects/blur.h"

#include <cassert>
#include <cstring>

#include "assets/catalogue.h"
#include "core/screen.h"
#include "effects/saturating_add.h"

int32_t division_table[DIVISION_WIDTHS * DIVISION_VALUES];

namespace {

constexpr int32_t EMPTY_BOX_VALUE = 255;  // row n = 0 of the table

// Padded text rows: left margin, the 320 text bytes, right margin, so the blur
// can spread 32 columns out on each side.
constexpr int SCRATCH_WIDTH = TEXT_MARGIN + TEXT_WIDTH + TEXT_MARGIN;  // 384
uint8_t sharp_rows[TEXT_HEIGHT * SCRATCH_WIDTH];
uint8_t blurred_rows[TEXT_HEIGHT * SCRATCH_WIDTH];

static_assert(TEXT_LINES * TEXT_WIDTH * TEXT_HEIGHT <= int(TEXT_LINES_BYTES));

// One line of `length` pixels, `step` bytes apart, as a running sum of
// pre-divided values in four phases.
void blur_line(const uint8_t* s, uint8_t* d, int length, int step, int n) {
    assert(n >= 1 && n <= length && n < DIVISION_WIDTHS);
    const int32_t* divided = division_table + n * DIVISION_VALUES;
    const int h = n / 2;
    const uint8_t* enter = s;  // next input to join the window
    const uint8_t* leave = s;  // next input to drop out of it
    int32_t sum = 0;
    // 1: the first h inputs join without an output.
    for (int k = 0; k < h; ++k, enter += step) sum += divided[*enter];
    // 2: the window grows until its trailing edge reaches the line's start.
    for (int k = 0; k < n - h; ++k, enter += step, d += step) {
        sum += divided[*enter];
        *d = uint8_t(sum);
    }
    // 3: steady state, one input in and one out per output.
    for (int k = 0; k < length - n; ++k, enter += step, leave += step, d += step) {
        sum += divided[*enter] - divided[*leave];
        *d = uint8_t(sum);
    }
    // 4: the window runs off the end; inputs beyond it count as 0.
    for (int k = 0; k < h; ++k, leave += step, d += step) {
        sum -= divided[*leave];
        *d = uint8_t(sum);
    }
}

}  // namespace

void build_division_table() {
    for (int n = 0; n < DIVISION_WIDTHS; ++n)
        for (int v = 0; v < DIVISION_VALUES; ++v)
            division_table[n * DIVISION_VALUES + v] = n == 0 ? EMPTY_BOX_VALUE : v / n;
}

void box_blur_horizontal(const uint8_t* src, uint8_t* dst, int src_x, int src_y, int dst_x, int dst_y,
                         int width, int height, int stride, int n) {
    for (int r = 0; r < height; ++r)
        blur_line(src + (src_y + r) * stride + src_x, dst + (dst_y + r) * stride + dst_x, width, 1, n);
}

void box_blur_vertical(const uint8_t* src, uint8_t* dst, int src_x, int src_y, int dst_x, int dst_y,
                       int width, int height, int stride, int n) {
    for (int c = 0; c < width; ++c)
        blur_line(src + src_y * stride + src_x + c, dst + dst_y * stride + dst_x + c, height, stride, n);
}

void draw_text_bitmap(uint8_t* dest, const uint8_t* text, int x, int y, int strength) {
    const bool sharp = strength <= 1;
    uint8_t* rows = sharp ? blurred_rows : sharp_rows;
    for (int i = 0; i < TEXT_HEIGHT; ++i) {
        uint8_t* row = rows + i * SCRATCH_WIDTH;
        std::memset(row, 0, TEXT_MARGIN);
        std::memcpy(row + TEXT_MARGIN, text + i * TEXT_WIDTH, TEXT_WIDTH);
        std::memset(row + TEXT_MARGIN + TEXT_WIDTH, 0, TEXT_MARGIN);
    }
    if (!sharp) {
        // Wider boxes than the padded row are outside what the schedule asks.
        const int n = strength < SCRATCH_WIDTH ? strength : SCRATCH_WIDTH;
        for (int i = 0; i < TEXT_HEIGHT; ++i) {
            // A row without ink blurs to zeros (every pre-divided 0 is 0).
            const uint8_t* text_row = text + i * TEXT_WIDTH;
            uint8_t ink = 0;
            for (int j = 0; j < TEXT_WIDTH; ++j) ink |= text_row[j];
            if (ink == 0)
                std::memset(blurred_rows + i * SCRATCH_WIDTH, 0, SCRATCH_WIDTH);
            else
                box_blur_horizontal(sharp_rows, blurred_rows, 0, i, 0, i, SCRATCH_WIDTH, 1, SCRATCH_WIDTH, n);
        }
    }

    // Only the first 320 padded columns are laid down, left margin included;
    // pixels that would fall outside the buffer's columns are dropped.
    const int first = x < 0 ? -x : 0;
    const int last = x + TEXT_WIDTH > PICTURE_WIDTH ? PICTURE_WIDTH - x : TEXT_WIDTH;
    if (first >= last) return;
    for (int i = 0; i < TEXT_HEIGHT; ++i) {
        const int row = y + i;
        if (row < 0 || row >= PICTURE_HEIGHT) continue;
        add_saturated(dest + row * PICTURE_WIDTH + x + first, blurred_rows + i * SCRATCH_WIDTH + first,
                      last - first);
    }
}

void draw_text_line(uint8_t* dest, int line, int x, int y, int strength) {
    if (line < 0 || line >= TEXT_LINES) return;
    draw_text_bitmap(dest, asset_text_lines + line * TEXT_WIDTH * TEXT_HEIGHT, x, y, strength);
}
