// The pre-rendered objects and the film clip, one source file each.
#pragma once
#include "assets/gen/maps/render.h"

// Pair 1 or 2 of each object (see the scene files for what each shows).
map_pair render_skull_map(int pair);
map_pair render_gargoyle_map(int pair);
map_pair render_cathedral_map(int pair);

constexpr int FILM_FRAME_COUNT = 29;
constexpr int FILM_SIDE = 256;
// The 29 frames of 256×256 grey pixels, one after the other.
bytes render_film_clip();
