// Stand-in until the scenes issue lands.
#include "effects/blur.h"

void build_division_table() {}
void draw_text_line(uint8_t*, int, int, int, int) {}
