// Stand-ins until the scene issues land.
#include "effects/blur.h"
#include "effects/halftone.h"

void halftone_init(int, int) {}
void draw_halftone(uint8_t*, const uint8_t*, int) {}
void build_division_table() {}
void draw_text_line(uint8_t*, int, int, int, int) {}
