// Anti-aliased shapes for the picture generator: round-capped strokes, discs,
// filled polygons and curves, each blended into a canvas by its coverage.
#pragma once
#include <vector>

#include "assets/gen/pictures/raster.h"

struct point {
    float x, y;
};

inline point operator+(point a, point b) { return {a.x + b.x, a.y + b.y}; }
inline point operator-(point a, point b) { return {a.x - b.x, a.y - b.y}; }
inline point operator*(point a, float s) { return {a.x * s, a.y * s}; }

// A stroke from a to b whose radius changes linearly from ra to rb.
void draw_capsule(canvas& c, point a, point b, float ra, float rb, float value, float alpha = 1.0f);
void draw_disc(canvas& c, point centre, float radius, float value, float alpha = 1.0f);
// A soft round spot: value blended with weight alpha × (1 - d/r)^2 (light, shadow).
void draw_glow(canvas& c, point centre, float radius, float value, float alpha);
// Even-odd filled polygon, 4×4 supersampled coverage.
void fill_polygon(canvas& c, const std::vector<point>& poly, float value, float alpha = 1.0f);
// Coverage (0..1) of a polygon into a separate mask canvas, for shapes that
// are shaded inside afterwards.
void polygon_coverage(canvas& mask, const std::vector<point>& poly);

// Points along a cubic Bézier curve, `steps` segments.
std::vector<point> bezier(point p0, point p1, point p2, point p3, int steps);
// A stroke along a polyline, radius tapering from r0 to r1.
void draw_path(canvas& c, const std::vector<point>& path, float r0, float r1, float value, float alpha = 1.0f);
