// A vector object drawn into a picture of any size through the demo's own
// rasteriser, with the palette that shows it: the shape tool's drawing, and
// the assets tool's picture of a built-in shape.
#pragma once
#include <cstdint>
#include <vector>

#include "vector/vector_object.h"

constexpr int32_t NEUTRAL_GREY = 0x808080;  // behind objects whose colours are all black

struct shape_picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // palette indices: k is entry k of the object's table, 0 the background
    uint8_t palette[768] = {};
};

// Draws the object centred, `radius` pixels from centre to its unit circle
// (-1: 45% of the smaller side), turned `degrees` counter-clockwise.
void draw_shape(const vector_object* object, int width, int height, int radius, double degrees, shape_picture& out);

// True when every colour the object's primitives draw with is black: the
// demo gives such objects their colours through the screen's palette at run
// time, and on their own black background they would not show.
bool drawn_colours_black(const vector_object* object);

// The picture's palette: the object's colours, `background` at index 0.
void shape_palette(const vector_object* object, int32_t background, shape_picture& out);
