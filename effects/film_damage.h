// The worn-film look run over every finished frame: a swinging scratch, dark
// specks and one black blot, all keyed to u = elapsed / 20.
#pragma once
#include <cstdint>

void draw_film_damage(uint8_t* buf, int u);
