// The mesh scenes: the spiked balls of the forest and the bouncing letters.
#pragma once

constexpr int LETTER_SLOTS = 5;
// The letter scene turns into the halftone dot screen here.
constexpr int HALFTONE_FROM = 2000;
// Writable x of each letter slot (world units), reset by reset_letter_positions().
extern float letter_x[LETTER_SLOTS];
void reset_letter_positions();

// Called by the forest scene after the wide background and before the tree mask.
void draw_forest_meshes(int position, int elapsed);
// The whole letter scene, positions 1800..2199.
void draw_letter_scene(int position, int elapsed);

// Height (world units) of letter slot `slot` at `t` ms into the letter scene.
double letter_slot_y(int slot, int t);
// Halftone gain at `position` (2000 or later), `since` ms after the halftone began.
int halftone_step(int position, int since);
