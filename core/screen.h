// The picture every scene draws into: 320×200 bytes of palette indices, shown
// on lines 20..219 of a 320×240 screen.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int PICTURE_WIDTH = 320;
constexpr int PICTURE_HEIGHT = 200;
constexpr int PICTURE_BYTES = PICTURE_WIDTH * PICTURE_HEIGHT;  // 64000

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 240;
constexpr int SCREEN_BYTES = SCREEN_WIDTH * SCREEN_HEIGHT;     // 76800
constexpr int PICTURE_TOP_LINE = 20;                           // picture covers lines 20..219
constexpr int PICTURE_SCREEN_OFFSET = PICTURE_TOP_LINE * SCREEN_WIDTH;  // 6400

constexpr int SCRATCH_BYTES = 65536;

constexpr int PALETTE_ENTRIES = 256;
constexpr int PALETTE_BYTES = PALETTE_ENTRIES * 3;  // 768: r, g, b per entry
