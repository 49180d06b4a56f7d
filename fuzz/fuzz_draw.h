// Drawing for the vector fuzz targets: what a loader accepted must draw
// without touching memory outside the picture.
#pragma once
#include "vector/vector_object.h"

// Draws the object once fitted to the picture and once enlarged, rotated and
// shifted so that its edges leave the picture.
void fuzz_draw(const vector_object& object);
