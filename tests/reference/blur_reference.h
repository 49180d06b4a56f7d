// The glowing text as it was before rows without ink skipped the blur.
#pragma once
#include <cstdint>

// As draw_text_bitmap; the division table must be built.
void reference_draw_text_bitmap(uint8_t* dest, const uint8_t* text, int x, int y, int strength);
