/*
 * Stores the display colours with one shared flag: setters raise it, and take_palette_change reads
 * and clears it, so many writes report as one change.
 */
#include "core/palette.h"

uint8_t display_palette[PALETTE_BYTES];

namespace {
bool palette_changed = true;  // the first frame always hands the palette over
}

void set_palette_entry(int index, uint8_t r, uint8_t g, uint8_t b) {
    // An index outside 0..255 is dropped without raising the flag.
    if (index < 0 || index >= PALETTE_ENTRIES) return;
    display_palette[3 * index] = r;
    display_palette[3 * index + 1] = g;
    display_palette[3 * index + 2] = b;
    palette_changed = true;
}

void set_palette_range(int first, int count, const uint8_t* rgb) {
    for (int i = 0; i < count; ++i) set_palette_entry(first + i, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
}

bool take_palette_change() {
    const bool changed = palette_changed;
    palette_changed = false;
    return changed;
}
