// The eight built-in palettes, by number, so that tables can name them in a
// 32-bit field.
#pragma once
#include <cstdint>

enum palette_id : int32_t {
    PALETTE_NONE = -1,  // ends the fade schedule
    PALETTE_BLACK = 0,
    PALETTE_GREY,
    PALETTE_BLUE,
    PALETTE_BRIGHT,
    PALETTE_GREEN,
    PALETTE_RED,
    PALETTE_WHITE,
    PALETTE_SEPIA,
};

// The 768 bytes of a built-in palette (PALETTE_NONE gives nullptr).
const uint8_t* palette_bytes(palette_id id);
