// The fast triangle filler and vector object drawing against the plain
// routines they replaced: the same pixels for awkward triangles, for many
// random ones around the picture's edges, and for the crawler's shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "assets/catalogue.h"
#include "core/fill_bytes.h"
#include "tests/reference/raster_reference.h"
#include "vector/crawler.h"
#include "vector/raster.h"
#include "vector/vector_object.h"

namespace {

using buffer = std::vector<uint8_t>;

// Guard rows before and after the picture catch writes outside it.
constexpr int GUARD = 320;

void expect_same_triangle(const int32_t (&c)[6]) {
    buffer got(64000 + 2 * GUARD, 7), want(64000 + 2 * GUARD, 7);
    raster_triangle(got.data() + GUARD, c, 0x1A5);
    reference_raster_triangle(want.data() + GUARD, c, 0x1A5);
    EXPECT_EQ(got, want) << c[0] << "," << c[1] << " " << c[2] << "," << c[3] << " " << c[4] << "," << c[5];
}

TEST(RasterEqual, SpanFillsExactlyItsBytesAtEveryAlignment) {
    // Heads and tails of every size around words: the bytes before and after
    // a span keep their value.
    for (int offset = 0; offset < 8; ++offset)
        for (int n = 1; n <= 40; ++n) {
            buffer got(64, 7), want(64, 7);
            std::fill(want.begin() + 8 + offset, want.begin() + 8 + offset + n, 0xA5);
            fill_bytes(got.data() + 8 + offset, n, fill_pattern(0xA5));
            ASSERT_EQ(got, want) << offset << " " << n;
        }
}

TEST(RasterEqual, AwkwardTrianglesDrawAsBefore) {
    const int32_t cases[][6] = {
        {2, 0, 2, 40, 2, 0},                     // zero width: one column of half-way ends
        {0, 4, 400, 5, 200, 3},                  // zero height after rounding
        {400, 400, 400, 400, 400, 400},          // one point
        {401, 401, 403, 401, 402, 403},          // one pixel
        {398, 398, 402, 398, 400, 402},          // corners on pixel boundaries
        {100, 100, 900, 100, 500, 600},          // level top
        {500, 100, 100, 600, 900, 600},          // level bottom
        {100, 100, 900, 300, 300, 700},          // middle corner on the right
        {900, 100, 100, 300, 700, 700},          // middle corner on the left
        {-40, 100, 60, 120, 20, 300},            // crossing the left edge
        {-9, 100, -3, 120, -6, 300},             // just left: ends round to column -1 and 0
        {1240, 100, 1320, 120, 1290, 300},       // crossing the right edge
        {1274, 100, 1278, 140, 1290, 300},       // touching the right edge
        {300, -40, 500, 20, 400, 60},            // crossing the top
        {300, -10, 500, -3, 400, -6},            // touching the top from above
        {300, 760, 500, 790, 400, 860},          // crossing the bottom
        {300, 797, 500, 797, 400, 900},          // starting on the last row
        {-4000, -4000, 8000, -4000, 2000, 8000}, // covering the picture
        {-2000000000, -2000000000, 2000000000, -2000000000, 0, 2000000000},  // clamped
        {-65535, 10, 65535, 790, 0, 400},        // extreme steps across every row
        {640, -65535, 641, 65535, 642, 0},       // tall sliver through the picture
        {0, 0, 1279, 799, 0, 799},               // corner to corner
        {1279, 0, 0, 799, 1279, 799},
    };
    for (const auto& c : cases) expect_same_triangle(c);
}

TEST(RasterEqual, RandomTrianglesAroundThePictureDrawAsBefore) {
    // Corners within two picture sizes of it, small and large triangles alike.
    uint32_t seed = 12345;
    auto next = [&seed](int32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return int32_t((seed >> 8) % uint32_t(range));
    };
    for (int k = 0; k < 3000; ++k) {
        const int32_t size = k % 3 == 0 ? 3000 : k % 3 == 1 ? 120 : 16;
        const int32_t x = next(3840) - 1280, y = next(2400) - 800;
        const int32_t c[6] = {x, y, x + next(size) - size / 2, y + next(size) - size / 2,
                              x + next(size) - size / 2, y + next(size) - size / 2};
        expect_same_triangle(c);
    }
}

// The filled primitives as they were drawn before: every corner of every
// triangle through the point transform, then the plain filler.
void reference_draw(const vector_object* object, uint8_t* picture) {
    for (const vector_prim* prim = object->prims; prim; prim = prim->next)
        for (int32_t t = 0; t < prim->tri_count; ++t) {
            int32_t c[6];
            for (int v = 0; v < 3; ++v) xform_point(prim->tris[6 * t + 2 * v], prim->tris[6 * t + 2 * v + 1], &c[2 * v], &c[2 * v + 1]);
            reference_raster_triangle(picture, c, prim->fill_colour & 0xFF);
        }
}

// xform_point under another name: vobj_draw takes its general path.
void via_function(int32_t x, int32_t y, int32_t* out_x, int32_t* out_y) { xform_point(x, y, out_x, out_y); }

TEST(RasterEqual, ObjectsWithCornerTablesDrawAsTriangleByTriangle) {
    const vector_object* shapes[] = {vobj_from_memory(asset_disc_shape), vobj_from_memory(asset_legged_shape)};
    for (const vector_object* shape : shapes) ASSERT_GT(shape->prims->corner_count, 0);
    const xform_parameters placements[] = {
        {4, 0, 0, 4096, 0, 0, 4096},                 // a small worm disc at the centre
        {8, -650, 390, 4096, 0, 0, 4096},            // half off the top-left corner
        {11, 300, -100, 160 * 37, 160 * -12, 160 * 12, 160 * 37},  // a centipede segment
        {11, -640, 0, 160 * -20, 160 * 30, 160 * -30, 160 * -20},  // across the left edge
        {3000, 0, 0, 4096, 0, 0, 4096},              // far larger than the picture
        {1 << 20, 1 << 28, 0, 1 << 20, 0, 0, 1 << 20},  // saturating transforms
    };
    for (const vector_object* shape : shapes)
        for (const xform_parameters& p : placements) {
            xform_params = p;
            buffer got(64000, 0), general(64000, 0), want(64000, 0);
            vobj_draw(shape, got.data(), xform_point);
            vobj_draw(shape, general.data(), via_function);
            reference_draw(shape, want.data());
            EXPECT_EQ(got, want) << "scale " << p.scale << " at " << p.tx << "," << p.ty;
            EXPECT_EQ(general, want) << "scale " << p.scale << " at " << p.tx << "," << p.ty;
            // Corners placed once, drawn at the translation (and at another).
            const int32_t pairs = object_corner_pairs(shape);
            ASSERT_GT(pairs, 0);
            std::vector<int32_t> offsets(2 * size_t(pairs));
            const int32_t reach = vobj_place_corners(shape, p, offsets.data());
            buffer placed(64000, 0);
            vobj_draw_placed(shape, placed.data(), offsets.data(), reach, p.tx, p.ty);
            EXPECT_EQ(placed, want) << "placed, scale " << p.scale << " at " << p.tx << "," << p.ty;
            xform_params.tx = -p.ty / 3 - 17, xform_params.ty = p.tx / 2 + 5;
            std::fill(placed.begin(), placed.end(), 0);
            std::fill(want.begin(), want.end(), 0);
            vobj_draw_placed(shape, placed.data(), offsets.data(), reach, xform_params.tx, xform_params.ty);
            reference_draw(shape, want.data());
            EXPECT_EQ(placed, want) << "placed, scale " << p.scale << " moved to " << xform_params.tx << ","
                                    << xform_params.ty;
        }
}

TEST(RasterEqual, CentipedesDrawAsTheirSegmentsTransformed) {
    crawler_init();
    const vector_object* legged = vobj_from_memory(asset_legged_shape);
    const auto path_index = [](int p) { return ((p % CRAWLER_PATH_POINTS) + CRAWLER_PATH_POINTS) % CRAWLER_PATH_POINTS; };
    for (int t : {0, 777, 12345, 98765}) {
        buffer got(64000 + 2 * GUARD, 7), want(64000 + 2 * GUARD, 7);
        crawler_draw_centipedes(got.data() + GUARD, t, CRAWLER_MAX_CREATURES);
        for (int i = 0; i < CRAWLER_MAX_CREATURES; ++i) {
            int p = path_index(35 * i + t / (i / 5 + 20));
            for (int s = 0; s < CRAWLER_SEGMENTS; ++s) {
                const int q = path_index(p + 5);
                const int32_t dx = crawler_path[q].x - crawler_path[p].x, dy = crawler_path[q].y - crawler_path[p].y;
                xform_params = {11, crawler_offset_x[i] + crawler_path[q].x, crawler_offset_y[i] + crawler_path[q].y,
                                160 * dx, 160 * dy, -160 * dy, 160 * dx};
                vobj_draw(legged, want.data() + GUARD, xform_point);
                p = q;
            }
        }
        EXPECT_EQ(got, want) << "at " << t << " ms";
    }
}

TEST(RasterEqual, WormDiscsDrawAsTheirTriangles) {
    // Every scale the worms use and two beyond, every quarter-pixel phase,
    // offsets negative and positive, across each edge of the picture, wholly
    // outside it, and near the filler's coordinate limit.
    crawler_init();
    const vector_object* disc = vobj_from_memory(asset_disc_shape);
    const auto with_phases = [](std::initializer_list<int32_t> bases) {
        std::vector<int32_t> offsets;
        for (int32_t base : bases)
            for (int32_t phase = 0; phase < 4; ++phase) offsets.push_back(base + phase);
        return offsets;
    };
    const std::vector<int32_t> across = with_phases({-660, -640, -9, 0, 636, 644, 61436, -65535});
    const std::vector<int32_t> down = with_phases({-404, -396, 0, 396, 404, -61440, 61436, 65532});
    const xform_parameters untouched = {99, 99, 99, 99, 99, 99, 99};
    buffer got(64000 + 2 * GUARD), want(64000 + 2 * GUARD);
    for (int32_t scale = 3; scale <= 8; ++scale)
        for (int32_t tx : across)
            for (int32_t ty : down) {
                std::fill(got.begin(), got.end(), 7);
                std::fill(want.begin(), want.end(), 7);
                xform_params = untouched;
                crawler_draw_disc(got.data() + GUARD, tx, ty, scale);
                const xform_parameters left = xform_params;
                xform_params = {scale, tx, ty, 4096, 0, 0, 4096};
                vobj_draw(disc, want.data() + GUARD, xform_point);
                ASSERT_EQ(got, want) << "scale " << scale << " at " << tx << "," << ty;
                ASSERT_EQ(std::vector<int32_t>({left.scale, left.tx, left.ty, left.xx, left.xy, left.yx, left.yy}),
                          std::vector<int32_t>({scale, tx, ty, 4096, 0, 0, 4096}));
            }
}

}  // namespace

void expect_same_line(const int32_t (&c)[4], int32_t width) {
    buffer got(64000 + 2 * GUARD, 7), want(64000 + 2 * GUARD, 7);
    raster_line(got.data() + GUARD, c, width, 0x1A5);
    reference_raster_line(want.data() + GUARD, c, width, 0x1A5);
    EXPECT_EQ(got, want) << c[0] << "," << c[1] << " -> " << c[2] << "," << c[3] << " width " << width;
}

TEST(RasterEqual, ThickLinesDrawAsBefore) {
    // Lines in quarter pixels: level, upright and diagonal ones, shallow and
    // steep, ending on and between pixel boundaries, across every edge, beside
    // the picture with only the band's edge inside it, far outside, and at
    // the clamp; each at widths from a point to the widest.
    const int32_t cases[][4] = {
        {100, 100, 900, 100},    {100, 100, 100, 700},    {0, 0, 1279, 799},       {1279, 0, 0, 799},
        {-200, 300, 1500, 301},  {640, -300, 641, 1200},  {-2, -2, 1277, 797},     {1, 1, 5, 2},
        {400, 400, 403, 404},    {400, 400, 404, 403},    {600, 300, 601, 300},    {600, 300, 600, 301},
        {100, -500, 1200, -30},  {100, 830, 1200, 1400},  {-900, 100, -10, 700},   {1300, 100, 2400, 700},
        {-65535, -65535, 65535, 65535}, {-65535, 400, 65535, 401}, {-3000000, 10, 3000000, 790},
        {500, 390, 900, 410},    {700, 0, 699, 799},      {0, 398, 1279, 402},     {-6, 401, 1285, 399},
    };
    for (const auto& c : cases)
        for (int32_t width : {1, 2, 3, 4, 7, 40, 255}) expect_same_line(c, width);
}

TEST(RasterEqual, RandomThickLinesAroundThePictureDrawAsBefore) {
    uint32_t seed = 777;
    auto next = [&seed](int32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return int32_t((seed >> 8) % uint32_t(range));
    };
    for (int k = 0; k < 3000; ++k) {
        const int32_t size = k % 3 == 0 ? 4000 : k % 3 == 1 ? 200 : 12;
        const int32_t x = next(3840) - 1280, y = next(2400) - 800;
        const int32_t c[4] = {x, y, x + next(size) - size / 2, y + next(size) - size / 2};
        expect_same_line(c, 1 + next(k % 2 ? 8 : 255));
    }
}
