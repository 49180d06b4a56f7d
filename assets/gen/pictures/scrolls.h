// Scrollwork: tendrils that curl ever tighter towards their tips and sprout
// smaller curls and leaves, drawn into coverage masks. The ornament texture,
// the lettering strip and the rose frame are all dressed with it.
#pragma once
#include "assets/gen/pictures/draw.h"
#include "assets/gen/pictures/noise.h"

struct scroll_style {
    float length;  // along the curve, pixels
    float width;   // stroke radius at the root
    float turn;    // signed curl: positive turns clockwise on screen
    int depth;     // generations of side curls
    float leaves;  // chance of a leaf at each side-curl site, 0..1
};

void draw_scroll(canvas& mask, point start, float angle, const scroll_style& style, rng& r);

// A pointed leaf from `base` along `angle`, `length` long, `width` wide at its
// middle, with a dark midrib cut into the coverage.
void draw_leaf(canvas& mask, point base, float angle, float length, float width);
