// Drawing for the vector fuzz targets: what a loader accepted must draw
// without touching memory outside the picture.
#pragma once
#include "vector/vector_object.h"

// Draws the object once fitted to the picture and once enlarged, rotated and
// shifted so that its edges leave the picture.
void fuzz_draw(const vector_object& object);

// What both vector targets do with a loader's answer: an accepted object must
// hold what `check` demands (it aborts otherwise) and then draw; a refusal
// must say why. The loader's objects are released afterwards.
void fuzz_check_and_draw(const vector_object* object, const char* error, void (*check)(const vector_object&));
