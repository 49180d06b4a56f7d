// The mesh scenes: the spiked balls of the forest and the bouncing letters.
#pragma once

// Called by the forest scene after the wide background and before the tree mask.
void draw_forest_meshes(int position, int elapsed);
// The whole letter scene, positions 1800..2199.
void draw_letter_scene(int position, int elapsed);
