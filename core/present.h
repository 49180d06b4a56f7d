#pragma once
#include <cstdint>

// Copies a 320×200 picture onto screen lines 20..219 of a 320×240 8-bit
// surface whose lines are `pitch` bytes apart: one block copy when the pitch
// is 320, line by line otherwise. The border lines are not touched.
void copy_frame_to_surface(uint8_t* pixels, int pitch, const uint8_t* source);
