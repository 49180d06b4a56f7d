// The display palette. Only the palette fades change it; the presentation step
// hands it to the display once per frame when it has changed, so setting an
// entry is a plain array write.
#pragma once
#include <cstdint>

#include "core/screen.h"

extern uint8_t display_palette[PALETTE_BYTES];

void set_palette_entry(int index, uint8_t r, uint8_t g, uint8_t b);
// Sets entries first..first+count-1 from rgb (3 bytes per entry); count <= 0 does nothing.
void set_palette_range(int first, int count, const uint8_t* rgb);

// True once after any entry was set since the last call.
bool take_palette_change();
