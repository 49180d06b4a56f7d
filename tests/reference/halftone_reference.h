// The halftone dot screen as it was before it was made faster (eight-byte
// saturating additions in plain integer arithmetic), for the tests.
#pragma once
#include <cstdint>

// As draw_halftone on a width × height picture; dot_table must be filled.
void reference_draw_halftone(uint8_t* dest, const uint8_t* src, int width, int height, int step);
