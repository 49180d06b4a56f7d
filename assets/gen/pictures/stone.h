// Stone and light, shared by the title picture and the strips: a wall of
// weathered ashlar blocks, and a pointed window with tracery whose light falls
// across the wall in shafts.
#pragma once
#include "assets/gen/pictures/draw.h"
#include "assets/gen/pictures/noise.h"

// Fills the canvas with a block wall, blocks `block_w` × `block_h` pixels,
// brightness around `tone`. Honours wrap_x (block rows then tile).
void lay_stone_wall(canvas& img, float block_w, float block_h, float tone, uint32_t seed);

// Coverage of a pointed (two-centred) arch window with a mullion and a round
// opening in its head: 1 where light comes through. `sill` is its lower edge.
void window_cover(canvas& mask, float centre_x, float sill, float width, float height);

// Coverage of the plain pointed-arch opening alone (no tracery): for reveals
// and mouldings around a window.
void window_opening(canvas& mask, float centre_x, float sill, float width, float height);

// Light falling from the window: brightens the image along a direction, with
// streaks, fading with distance. (dx, dy) is the direction of the light.
void cast_light_shafts(canvas& img, const canvas& window, float dx, float dy, float length, float strength);
