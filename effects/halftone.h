// The halftone dot screen.
#pragma once
#include <cstdint>

void halftone_init(int width, int height);
void draw_halftone(uint8_t* dest, const uint8_t* src, int step);
