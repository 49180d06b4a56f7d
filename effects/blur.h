// Running-sum box blur and the glowing text lines.
#pragma once
#include <cstdint>

void build_division_table();
void draw_text_line(uint8_t* dest, int line, int x, int y, int strength);
