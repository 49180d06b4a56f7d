// The drawing routines as they were before they were made faster, kept for
// the tests to hold the fast ones against until they have proved equal over
// the whole demo.
#pragma once
#include <cstdint>

// The triangle filler with span tables reset row by row and three edge walks.
void reference_raster_triangle(uint8_t* buffer, const int32_t* coords, int32_t colour);

// The thick-line drawer that plotted every point of every step, each through
// the clipping plot, whether or not it landed in the buffer.
void reference_raster_line(uint8_t* buffer, const int32_t* coords, int32_t width, int32_t colour);
