// Stand-in until the mesh scenes issue lands.
#include "effects/halftone.h"

void halftone_init(int, int) {}
void draw_halftone(uint8_t*, const uint8_t*, int) {}
