// Dried roses: shaded rose heads built from layers of cupped petals, leaves,
// thorned stems and soft shadows. The rose picture and the rose frame are
// both composed from these.
#pragma once
#include "assets/gen/pictures/draw.h"
#include "assets/gen/pictures/noise.h"

struct rose_pose {
    point centre;
    float radius;    // of the outer petals, pixels
    float tilt;      // 1 seen from above, smaller when seen from the side
    float rotation;  // of the tilt axis, radians
    float tone;      // overall brightness of the petals, 0..1
    uint64_t seed;
};

// Paints the rose head into `img`; when `cover` is given, its coverage is
// added there too (for masks).
void draw_rose(canvas& img, canvas* cover, const rose_pose& pose);

// A dried leaf: lit along its midrib, darker and curled at the rim; without
// serration and midrib it serves as a fallen petal.
void draw_shaded_leaf(canvas& img, canvas* cover, point base, float angle, float length, float width, float tone,
                      bool serrated = true);

// A thorned stem along a cubic curve: rounded, lit on one side.
void draw_stem(canvas& img, canvas* cover, point p0, point p1, point p2, point p3, float radius, float tone,
               uint64_t seed);

// A soft shadow: multiplies the image towards `depth` under a blurred disc.
void draw_shadow(canvas& img, point centre, float radius, float depth);
