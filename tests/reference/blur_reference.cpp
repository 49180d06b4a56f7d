#include "tests/reference/blur_reference.h"

#include <cstring>

#include "core/screen.h"
#include "effects/blur.h"
#include "effects/saturating_add.h"

namespace {

constexpr int SCRATCH_WIDTH = TEXT_MARGIN + TEXT_WIDTH + TEXT_MARGIN;
uint8_t sharp_rows[TEXT_HEIGHT * SCRATCH_WIDTH];
uint8_t blurred_rows[TEXT_HEIGHT * SCRATCH_WIDTH];

}  // namespace

void reference_draw_text_bitmap(uint8_t* dest, const uint8_t* text, int x, int y, int strength) {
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
        box_blur_horizontal(sharp_rows, blurred_rows, 0, 0, 0, 0, SCRATCH_WIDTH, TEXT_HEIGHT, SCRATCH_WIDTH, n);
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
