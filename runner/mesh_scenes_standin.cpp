// Stand-in until the mesh scenes issue lands.
#include "runner/mesh_scenes.h"

void draw_forest_meshes(int, int) {}
void draw_letter_scene(int, int) {}
