// The rasteriser: points, filled triangles, thick lines and whole vector
// objects drawn into a 320×200 buffer of palette indices. Coordinates are
// quarter pixels (pixel = (v + 2) >> 2), origin top-left, y down.
#pragma once
#include <cstdint>

#include "vector/vector_object.h"

// Coordinates given to the triangle filler and the line drawer are clamped to
// this range, so that values shifted left by 14 and their differences stay
// within 32 bits.
constexpr int32_t RASTER_COORD_LIMIT = 65535;

// The point transform's parameters: scale (pixels per object unit), tx, ty
// (quarter pixels from the buffer centre, ty down) and a 2×2 matrix with
// 4096 = 1.0.
struct xform_parameters {
    int32_t scale;
    int32_t tx;
    int32_t ty;
    int32_t xx;
    int32_t xy;
    int32_t yx;
    int32_t yy;
};
extern xform_parameters xform_params;

using point_function = void (*)(int32_t x, int32_t y, int32_t* out_x, int32_t* out_y);

void raster_clear(uint8_t* buffer);
void raster_plot(uint8_t* buffer, int32_t x, int32_t y, int32_t colour);
// coords: x0, y0, x1, y1, x2, y2.
void raster_triangle(uint8_t* buffer, const int32_t* coords, int32_t colour);
// coords: x0, y0, x1, y1; width in whole pixels (0 or less draws nothing).
void raster_line(uint8_t* buffer, const int32_t* coords, int32_t width, int32_t colour);
void vobj_draw(const vector_object* object, uint8_t* buffer, point_function point_fn);
// An object drawn often under the same matrix and scale at different
// translations: vobj_place_corners works out, once, every corner's offset
// from the translation (object_corner_pairs(object) x, y pairs, primitive by
// primitive) and returns the largest |offset|; vobj_draw_placed, given both,
// then draws the same pixels as vobj_draw with xform_point under those
// parameters at (tx, ty). Only objects of filled triangles with corner tables
// can be placed (object_corner_pairs 0 else), and only translations with
// |tx|, |ty| <= PLACED_TRANSLATION_LIMIT drawn so.
constexpr int32_t PLACED_TRANSLATION_LIMIT = 1 << 28;
int32_t object_corner_pairs(const vector_object* object);
int32_t vobj_place_corners(const vector_object* object, const xform_parameters& p, int32_t* offsets);
void vobj_draw_placed(const vector_object* object, uint8_t* buffer, const int32_t* offsets, int32_t reach, int32_t tx,
                      int32_t ty);
// Object point (16.16, y up) -> buffer quarter pixels, through xform_params.
void xform_point(int32_t x, int32_t y, int32_t* out_x, int32_t* out_y);
