// The mesh scenes: the spiked balls of the forest and the bouncing letters
// (with the halftone, the letter scene's second half).
#pragma once
#include <cstdint>
#include <span>

#include "effects/mesh.h"

// The depth colour table both scenes draw with: a colour for each of the 256
// depths, in the first bytes of the scratch buffer.
constexpr int DEPTH_COLOURS = 256;
constexpr uint8_t DEPTH_BLACK = 0;
uint8_t* depth_colours();
// `mesh` with the matrix built so far.
void place_mesh(placed_mesh& placed, std::span<const int32_t> mesh);

constexpr int LETTER_SLOTS = 5;

// The letter scene's own state: when it and its halftone half began
// (SCENE_NOT_STARTED until then), and each letter slot's x in world units.
struct letter_scene_state {
    int32_t letters_start;
    int32_t halftone_start;
    float letter_x[LETTER_SLOTS];
};
extern letter_scene_state letter_scene;

// Called by the forest scene after the wide background and before the tree mask.
void draw_forest_meshes(int position, int elapsed);

// Height (world units) of letter slot `slot` at `t` ms into the letter scene.
double letter_slot_y(int slot, int t);
// Halftone gain at `position` (its first position or later), `since` ms after
// the halftone began.
int halftone_step(int position, int since);
