// Everything the box blur and the glowing text lines compute happens here: the
// division table, both filters, and the text's padded scratch rows.
#include "effects/blur.h"

#include <cassert>
#include <cstring>
#include <type_traits>

#include "assets/catalogue.h"
#include "core/screen.h"
#include "core/word_access.h"
#include "effects/saturating_add.h"

int32_t division_table[DIVISION_WIDTHS * DIVISION_VALUES];

namespace {

constexpr int32_t EMPTY_BOX_VALUE = 255;  // row n = 0 of the table

// Padded text rows: left margin, the 320 text bytes, right margin, so the blur
// can spread 32 columns out on each side.
constexpr int SCRATCH_WIDTH = TEXT_MARGIN + TEXT_WIDTH + TEXT_MARGIN;  // 384
// Aligned to a vector: a row's ink is looked for a word at a time, and the
// compiler copies rows in whole vectors.
alignas(16) uint8_t sharp_rows[TEXT_HEIGHT * SCRATCH_WIDTH];
alignas(16) uint8_t blurred_rows[TEXT_HEIGHT * SCRATCH_WIDTH];
static_assert(TEXT_MARGIN % 4 == 0 && SCRATCH_WIDTH % 4 == 0);

static_assert(TEXT_LINES * TEXT_WIDTH * TEXT_HEIGHT <= int(TEXT_LINES_BYTES));

// One line of `length` pixels, `step` bytes apart, as a running sum of
// pre-divided values in four phases. A step known when compiled (a row's
// 1) lets the steady phase run four pixels a turn at fixed offsets.
template <typename Step>
void blur_line(const uint8_t* s, uint8_t* d, int length, Step step, int n) {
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
#pragma GCC unroll 4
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

// The padded columns first..last-1 of a line at buffer column x that are
// laid down: only the first 320, left margin included, and only those that
// land inside the buffer's columns.
struct column_span {
    int first, last;
};
column_span laid_columns(int x) {
    return {x < 0 ? -x : 0, x + TEXT_WIDTH > PICTURE_WIDTH ? PICTURE_WIDTH - x : TEXT_WIDTH};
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
        blur_line(src + (src_y + r) * stride + src_x, dst + (dst_y + r) * stride + dst_x, width,
                  std::integral_constant<int, 1>{}, n);
}

void box_blur_vertical(const uint8_t* src, uint8_t* dst, int src_x, int src_y, int dst_x, int dst_y,
                       int width, int height, int stride, int n) {
    for (int c = 0; c < width; ++c)
        blur_line(src + src_y * stride + src_x + c, dst + dst_y * stride + dst_x + c, height, stride, n);
}

void draw_text_bitmap(uint8_t* dest, const uint8_t* text, int x, int y, int strength) {
    if (strength <= 1) {
        const auto [first, last] = laid_columns(x);
        // Sharp: the margins add nothing, so the text's own columns are added
        // from the bitmap as it is.
        const int from = first > TEXT_MARGIN ? first : TEXT_MARGIN;
        const int to = last < TEXT_MARGIN + TEXT_WIDTH ? last : TEXT_MARGIN + TEXT_WIDTH;
        if (from >= to) return;
        for (int i = 0; i < TEXT_HEIGHT; ++i) {
            const int row = y + i;
            if (row < 0 || row >= PICTURE_HEIGHT) continue;
            add_saturated(dest + row * PICTURE_WIDTH + x + from, text + i * TEXT_WIDTH + (from - TEXT_MARGIN), to - from);
        }
        return;
    }
    for (int i = 0; i < TEXT_HEIGHT; ++i) {
        uint8_t* row = sharp_rows + i * SCRATCH_WIDTH;
        std::memset(row, 0, TEXT_MARGIN);
        std::memcpy(row + TEXT_MARGIN, text + i * TEXT_WIDTH, TEXT_WIDTH);
        std::memset(row + TEXT_MARGIN + TEXT_WIDTH, 0, TEXT_MARGIN);
    }
    // Wider boxes than the padded row are outside what the schedule asks.
    const int n = strength < SCRATCH_WIDTH ? strength : SCRATCH_WIDTH, h = n / 2;
    for (int i = 0; i < TEXT_HEIGHT; ++i) {
        const uint8_t* sharp_row = sharp_rows + i * SCRATCH_WIDTH;
        uint8_t* blurred_row = blurred_rows + i * SCRATCH_WIDTH;
        // The row's ink lies in words ink_first..ink_last (by whole words;
        // none: a row without ink blurs to zeros, every pre-divided 0 being 0).
        constexpr int FIRST_WORD = TEXT_MARGIN / 4, END_WORD = (TEXT_MARGIN + TEXT_WIDTH) / 4;
        int ink_first = FIRST_WORD, ink_last = END_WORD - 1;
        while (ink_first < END_WORD && load_aligned32(sharp_row + 4 * ink_first) == 0) ++ink_first;
        if (ink_first == END_WORD) {
            std::memset(blurred_row, 0, SCRATCH_WIDTH);
            continue;
        }
        while (load_aligned32(sharp_row + 4 * ink_last) == 0) --ink_last;
        // Output j sums inputs j + h - n + 1 .. j + h: outside from..to-1
        // every window misses the ink, and inside it the blur of the
        // stretch alone is the blur of the row (what lies beyond is 0).
        int from = 4 * ink_first - h, to = 4 * ink_last + 3 - h + n;
        if (from < 0) from = 0;
        if (to > SCRATCH_WIDTH) to = SCRATCH_WIDTH;
        if (to - from < n) from = 0, to = SCRATCH_WIDTH;
        std::memset(blurred_row, 0, size_t(from));
        blur_line(sharp_row + from, blurred_row + from, to - from, std::integral_constant<int, 1>{}, n);
        std::memset(blurred_row + to, 0, size_t(SCRATCH_WIDTH - to));
    }

    const auto [first, last] = laid_columns(x);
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
