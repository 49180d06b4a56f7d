/*
 * Renders a vector object into an indexed picture by running the fixed-size rasteriser once per
 * tile and copying out the part that fits. Pixels and palette are filled by separate calls, in
 * either order. Drawing overwrites the global xform_params and does not restore it.
 */
#include "tools/shape/shape_draw.h"

#include <algorithm>
#include <cmath>

#include "core/screen.h"
#include "vector/raster.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int32_t MATRIX_ONE = 4096;  // rotation entries: 4096 = 1.0
constexpr int DEFAULT_RADIUS_PERCENT = 45;

}  // namespace

void draw_shape(const vector_object* object, int width, int height, int radius, double degrees, shape_picture& out) {
    out.width = width;
    out.height = height;
    out.pixels.assign(size_t(width) * height, 0);
    // Zero is kept as given; only negatives take the default, so 320×200 gives 200 * 45 / 100 =
    // 90.
    if (radius < 0) radius = std::min(width, height) * DEFAULT_RADIUS_PERCENT / 100;
    const double radians = degrees * PI / 180.0;
    // Rounded, since truncation could lose a unit when the floating-point product falls just below
    // a whole number.
    const int32_t c = int32_t(std::lround(std::cos(radians) * MATRIX_ONE));
    const int32_t s = int32_t(std::lround(std::sin(radians) * MATRIX_ONE));
    // The rasteriser draws 320×200 pictures: a larger picture is drawn tile by
    // tile, moving the object under the tile.
    std::vector<uint8_t> tile(PICTURE_BYTES);
    for (int oy = 0; oy < height; oy += PICTURE_HEIGHT)
        for (int ox = 0; ox < width; ox += PICTURE_WIDTH) {
            // The tile is reused, so the previous tile's pixels would otherwise show through. For
            // width 640 the x offset is 640 at ox = 0 and -640 at ox = 320, which meet at column
            // 320.
            std::fill(tile.begin(), tile.end(), 0);
            // Object centre at the picture centre, in this tile's quarter pixels.
            xform_params = {radius, 4 * (width / 2 - ox) - 4 * PICTURE_WIDTH / 2,
                            4 * (height / 2 - oy) - 4 * PICTURE_HEIGHT / 2, c, -s, s, c};
            vobj_draw(object, tile.data(), xform_point);
            for (int y = 0; y < PICTURE_HEIGHT && oy + y < height; ++y)
                for (int x = 0; x < PICTURE_WIDTH && ox + x < width; ++x)
                    out.pixels[size_t(oy + y) * width + ox + x] = tile[size_t(y) * PICTURE_WIDTH + x];
        }
}

bool drawn_colours_black(const vector_object* object) {
    // The range test runs first and guards the table read; indices past colour_count count as
    // black, matching shape_palette.
    auto black = [&](int32_t index) { return index < 1 || index > object->colour_count || object->colours[index] == 0; };
    for (const vector_prim* p = object->prims; p; p = p->next) {
        // A colour counts only if its flag is set; an object without primitives yields true.
        if ((p->flags & PRIM_FILLED) && !black(p->fill_colour)) return false;
        if ((p->flags & PRIM_OUTLINE) && !black(p->line_colour)) return false;
    }
    return true;
}

void shape_palette(const vector_object* object, int32_t background, shape_picture& out) {
    for (int k = 0; k < 256; ++k) {
        // Entry 0 never comes from the object's table.
        const int32_t rgb = k == 0 ? background : k <= object->colour_count ? object->colours[k] : 0;
        out.palette[3 * k] = uint8_t(rgb >> 16);
        out.palette[3 * k + 1] = uint8_t(rgb >> 8);
        out.palette[3 * k + 2] = uint8_t(rgb);
    }
}
