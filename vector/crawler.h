// The crawler scene: worms and centipedes along a looping path.
#pragma once
#include <cstdint>

void crawler_init();
void crawler_draw_worms(uint8_t* buffer, int t, int count);
void crawler_draw_centipedes(uint8_t* buffer, int t, int count);
