// Every item of the pictures group, one builder each; main.cpp writes them.
#pragma once
#include "assets/gen/common/gen_common.h"

constexpr int PICTURE_WIDTH = 320;
constexpr int PICTURE_HEIGHT = 200;
constexpr int STRIP_WIDTH = 512;
constexpr int STRIP_HEIGHT = 80;
constexpr int WIDE_WIDTH = 800;
constexpr int WIDE_HEIGHT = 200;
constexpr int TEXTURE_SIZE = 256;
constexpr int LETTERING_ROWS = 1256;
constexpr int LETTERING_FIRST_ROW = 256;  // rows before this stay black
constexpr int LETTERING_END_ROW = 1000;   // rows from this on stay black
constexpr uint8_t SEE_THROUGH = 255;      // rose frame: keep the picture below

bytes make_title_picture();
bytes make_rose_picture();
bytes make_portrait(int number);  // 1..3
bytes make_strip(int number);     // 1..3
bytes make_wide_background();     // 800×200 followed by two zero bytes
bytes make_tree_mask();
bytes make_rose_frame();
bytes make_ornament_texture();
bytes make_lettering_strip();
