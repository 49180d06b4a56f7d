// Stand-in until the vector objects issue lands.
#include "vector/crawler.h"

void crawler_init() {}
void crawler_draw_worms(uint8_t*, int, int) {}
void crawler_draw_centipedes(uint8_t*, int, int) {}
