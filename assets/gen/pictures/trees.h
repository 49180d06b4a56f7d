// Recursive growth of bare trees, shared by the wide background, the tree
// mask and the strips.
#pragma once
#include "assets/gen/pictures/draw.h"
#include "assets/gen/pictures/noise.h"

struct tree_style {
    float height;        // trunk-to-crown length in pixels
    float trunk_radius;  // radius at the foot of the trunk
    float spread;        // typical angle between a side branch and its parent, radians
    float upright;       // pull of every branch back towards vertical, 0..1 per segment
    float gnarl;         // random bend per segment, radians
    int depth;           // branching generations
    float spurs = 0.0f;  // chance per segment of a short side spur
};

// Draws one tree standing at `foot` into a coverage mask (1 = wood). The
// tree's shape depends only on `seed`; `thickness` scales every radius, so a
// caller can thicken the same tree until it covers a wanted share.
void grow_tree(canvas& mask, point foot, const tree_style& style, uint64_t seed, float thickness = 1.0f);
