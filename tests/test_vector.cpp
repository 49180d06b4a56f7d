// Vector objects: packed loading, the rasteriser's rounding rules, lines, the
// point transform, and the crawler's path and creatures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/catalogue.h"
#include "core/shared_rand.h"
#include "vector/crawler.h"
#include "vector/raster.h"
#include "vector/vector_object.h"

namespace {

using buffer = std::vector<uint8_t>;

buffer blank() { return buffer(64000, 0); }

int count_set(const buffer& b) { return int(std::count_if(b.begin(), b.end(), [](uint8_t p) { return p != 0; })); }

std::vector<int> prim_fills(const vector_object* o) {
    std::vector<int> fills;
    for (const vector_prim* p = o->prims; p; p = p->next) fills.push_back(p->fill_colour);
    return fills;
}

TEST(PackedLoader, ColoursPrimitivesAndCoordinates) {
    // Two colours; a primitive with one triangle (coordinates 0x4000, 0xC000,
    // 0xFFFE, 0, 0, 1), an empty primitive, then the end marker.
    const uint8_t data[] = {2,    0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF, 7, 1, 0x40, 0x00, 0xC0, 0x00,
                            0xFF, 0xFE, 0,    0,    0,    0,    0,    1, 9, 0,    255};
    const vector_object* o = vobj_from_memory(data);
    EXPECT_EQ(o->colour_count, 2);
    EXPECT_EQ(o->colours[0], 0);
    EXPECT_EQ(o->colours[1], 0x123456);
    EXPECT_EQ(o->colours[2], 0xABCDEF);
    EXPECT_EQ(prim_fills(o), (std::vector<int>{7, 9}));  // order kept, T = 0 still appended
    const vector_prim* p = o->prims;
    EXPECT_EQ(p->flags, PRIM_FILLED);
    EXPECT_EQ(p->tri_count, 1);
    EXPECT_EQ(p->point_count, 0);
    EXPECT_EQ(p->tris[0], 65536);
    EXPECT_EQ(p->tris[1], -65536);
    EXPECT_EQ(p->tris[2], -8);
    EXPECT_EQ(p->tris[5], 4);
    EXPECT_EQ(p->next->tri_count, 0);

    const uint8_t empty[] = {0, 255};
    const vector_object* e = vobj_from_memory(empty);
    EXPECT_EQ(e->colour_count, 0);
    EXPECT_EQ(e->prims, nullptr);
    buffer b = blank();
    vobj_draw(e, b.data(), xform_point);
    EXPECT_EQ(count_set(b), 0);
}

TEST(PackedLoader, CheckedEntryRefusesBadData) {
    struct refusal {
        std::vector<uint8_t> data;
        std::string reason;
    };
    std::vector<uint8_t> many_colours(1 + 3 * 200 + 1, 0);
    many_colours[0] = 200;
    many_colours.back() = 255;
    const refusal cases[] = {
        {{}, "empty data"},
        {many_colours, "more than 199 colours"},
        {{1, 1, 2}, "data ends before the end marker"},                 // inside the colour table
        {{0}, "data ends before the end marker"},                       // no end marker
        {{0, 3, 1, 0, 0, 0, 0}, "data ends before the end marker"},    // inside a triangle
        {{0, 3, 0}, "data ends before the end marker"},                 // T = 0 but no end marker
    };
    for (const refusal& c : cases) {
        const char* error = nullptr;
        EXPECT_EQ(vobj_from_bytes(c.data.data(), c.data.size(), &error), nullptr);
        EXPECT_EQ(error ? std::string(error) : "", c.reason);
    }
    const uint8_t good[] = {0, 3, 0, 255};
    const char* error = nullptr;
    const vector_object* o = vobj_from_bytes(good, sizeof good, &error);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(prim_fills(o), std::vector<int>{3});

    // 199 colours fit; the unchecked loader cuts 200 to 199.
    EXPECT_EQ(vobj_from_memory(many_colours.data())->colour_count, 199);
}

TEST(PackedLoader, FileLoaderReadsTheSameFormatAndRefusesMissingOrShortFiles) {
    const std::string path = testing::TempDir() + "shape.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(asset_disc_shape, 1, DISC_SHAPE_BYTES - 1, f);  // without its end marker
    std::fclose(f);
    const char* error = nullptr;
    EXPECT_EQ(vobj_from_file(path.c_str(), &error), nullptr);
    EXPECT_STREQ(error, "data ends before the end marker");
    f = std::fopen(path.c_str(), "ab");
    std::fputc(255, f);
    std::fclose(f);
    const vector_object* o = vobj_from_file(path.c_str(), &error);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->colour_count, 32);
    EXPECT_EQ(o->prims->tri_count, 6);
    EXPECT_EQ(vobj_from_file((path + ".missing").c_str(), &error), nullptr);
    EXPECT_STREQ(error, "cannot open the file");
}

TEST(Raster, RoundingOfRowsSpanEndsAndPoints) {
    buffer b = blank();
    raster_plot(b.data(), 2, 2, 5);  // half-way: plots go to the larger pixel
    EXPECT_EQ(b[1 * 320 + 1], 5);
    raster_plot(b.data(), 0, -2, 6);  // y = -2 rounds to row 0
    EXPECT_EQ(b[0], 6);
    raster_plot(b.data(), 0x1234 * 4, 0, 7);  // outside: nothing
    raster_plot(b.data(), 1277, 797, 0x1FF);  // a wide colour is cut to its low byte
    EXPECT_EQ(b[199 * 320 + 319], 0xFF);
    EXPECT_EQ(count_set(b), 3);

    // A span end exactly half-way (x = 2) goes to the smaller pixel, column 0.
    b = blank();
    const int32_t thin[] = {2, 0, 2, 40, 2, 0};
    raster_triangle(b.data(), thin, 9);
    for (int r = 0; r <= 10; ++r) EXPECT_EQ(b[r * 320], 9) << r;
    EXPECT_EQ(count_set(b), 11);

    // All corners on one row after rounding: nothing.
    b = blank();
    const int32_t flat[] = {0, 4, 400, 5, 200, 3};
    raster_triangle(b.data(), flat, 9);
    EXPECT_EQ(count_set(b), 0);
}

TEST(Raster, TrianglesAreClippedAtEverySide) {
    struct clip_case {
        int32_t coords[6];
        bool draws;
    };
    const clip_case cases[] = {
        {{-400, 100, -100, 100, -200, 300}, false},    // wholly left
        {{1400, 100, 1700, 100, 1500, 300}, false},    // wholly right
        {{100, -400, 300, -400, 200, -100}, false},    // wholly above
        {{100, 900, 300, 900, 200, 1200}, false},      // wholly below
        {{-4000, -4000, 8000, -4000, 2000, 8000}, true},  // covers the whole buffer
    };
    for (const clip_case& c : cases) {
        buffer b(64000 + 640, 0);
        raster_triangle(b.data() + 320, c.coords, 1);  // guard rows before and after
        for (int i = 0; i < 320; ++i) ASSERT_EQ(b[i], 0);
        for (int i = 64320; i < 64640; ++i) ASSERT_EQ(b[i], 0);
        EXPECT_EQ(count_set(b) > 0, c.draws);
    }
    buffer b = blank();
    const int32_t cover[] = {-4000, -4000, 8000, -4000, 2000, 8000};
    raster_triangle(b.data(), cover, 1);
    EXPECT_EQ(count_set(b), 64000);
    // Far outside the coordinate limit: clamped, never overflowing.
    const int32_t huge[] = {-2000000000, -2000000000, 2000000000, -2000000000, 0, 2000000000};
    raster_triangle(b.data(), huge, 2);
    EXPECT_EQ(b[100 * 320 + 160], 2);
}

TEST(Raster, LinesEqualEndsDiagonalsAndThickness) {
    buffer b = blank();
    const int32_t dot[] = {400, 400, 400, 400};
    raster_line(b.data(), dot, 3, 4);
    EXPECT_EQ(count_set(b), 1);

    // |dx| = |dy| is y-major: thickness spreads horizontally.
    b = blank();
    const int32_t diagonal[] = {400, 400, 440, 440};
    raster_line(b.data(), diagonal, 2, 4);
    EXPECT_EQ(b[100 * 320 + 99], 4);  // offset -4 quarter pixels = one pixel left
    EXPECT_EQ(b[100 * 320 + 100], 4);
    EXPECT_EQ(b[99 * 320 + 100], 0);

    // Horizontal line: width w stacks w rows at offsets -2w + 4j quarter pixels.
    struct width_case {
        int width;
        std::vector<int> rows;
    };
    const width_case widths[] = {{1, {100}}, {2, {99, 100}}, {3, {99, 100, 101}}, {4, {98, 99, 100, 101}}};
    for (const width_case& w : widths) {
        b = blank();
        const int32_t horizontal[] = {400, 400, 480, 400};
        raster_line(b.data(), horizontal, w.width, 1);
        std::vector<int> rows;
        for (int y = 0; y < 200; ++y)
            if (b[y * 320 + 110]) rows.push_back(y);
        EXPECT_EQ(rows, w.rows) << "width " << w.width;
    }
    b = blank();
    const int32_t zero_width[] = {0, 0, 100, 0};
    raster_line(b.data(), zero_width, 0, 1);
    EXPECT_EQ(count_set(b), 0);
}

// Every quarter-pixel step of a line, plotted with clipping: the plain form of
// the line rule, to hold the drawer's skipping of off-buffer steps against.
void reference_line(buffer& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t w, uint8_t colour) {
    const bool x_major = std::abs(x1 - x0) > std::abs(y1 - y0);
    if (!x_major) std::swap(x0, y0), std::swap(x1, y1);
    if (x0 > x1) std::swap(x0, x1), std::swap(y0, y1);
    const int32_t step = (y1 * 16384 - y0 * 16384) / (x1 - x0);
    int32_t minor = y0 * 16384 + 8192;
    for (int32_t major = x0; major <= x1; ++major, minor += step)
        for (int32_t j = 0; j < w; ++j) {
            const int32_t m = w == 1 ? minor >> 14 : (minor >> 14) - 2 * w + 4 * j;
            raster_plot(b.data(), x_major ? major : m, x_major ? m : major, colour);
        }
}

TEST(Raster, LinesFarOutsideTheBufferDrawWhatEveryStepWould) {
    const int32_t lines[][5] = {
        {-60000, -30000, 61000, 31000, 1}, {-5000, 420, 9000, 380, 3},  {640, -65535, 700, 65535, 4},
        {1300, 100, -900, 700, 2},         {-3, -3, 1281, 801, 5},        {2000, 2000, 3000, 2500, 7},
        {-2, 0, 400, 394, 1},  // its first two steps alone reach pixel (0, 0)
    };
    for (const auto& l : lines) {
        buffer got = blank(), want = blank();
        const int32_t coords[] = {l[0], l[1], l[2], l[3]};
        raster_line(got.data(), coords, l[4], 3);
        reference_line(want, l[0], l[1], l[2], l[3], l[4], 3);
        EXPECT_EQ(got, want) << l[0] << "," << l[1] << " -> " << l[2] << "," << l[3];
    }
}

TEST(Raster, PointTransform) {
    xform_params = {0, 12, -8, 4096, 0, 0, 4096};
    int32_t x = 0, y = 0;
    xform_point(65536 * 3, -65536, &x, &y);  // scale 0 collapses every point
    EXPECT_EQ(x, 652);
    EXPECT_EQ(y, 392);
    xform_params = {10, 0, 0, 4096, 0, 0, 4096};
    xform_point(65536, 65536, &x, &y);  // one unit = scale pixels; y up becomes rows up
    EXPECT_EQ(x, 640 + 40);
    EXPECT_EQ(y, 400 - 40);
}

TEST(Crawler, PathOriginsAndCreatures) {
    static int fake_stream_value = 0;
    set_shared_rand_source([] { return fake_stream_value += 7; });
    crawler_init();
    set_shared_rand_source(nullptr);

    const crawler_point first[] = {{0, 0}, {0, 0}, {0, 5}, {0, 11}, {-1, 16}};
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(crawler_path[n].x, first[n].x) << n;
        EXPECT_EQ(crawler_path[n].y, first[n].y) << n;
    }
    EXPECT_EQ(crawler_path[28].x, -94);
    EXPECT_EQ(crawler_path[28].y, 99);
    const crawler_point last[] = {{2, -16}, {1, -11}, {0, -5}};
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(crawler_path[557 + n].x, last[n].x);
        EXPECT_EQ(crawler_path[557 + n].y, last[n].y);
    }
    int min_x = 0, max_x = 0, min_y = 0, max_y = 0, max_gap = 0;
    for (int n = 0; n < CRAWLER_PATH_POINTS; ++n) {
        const crawler_point& a = crawler_path[n];
        const crawler_point& b = crawler_path[(n + 1) % CRAWLER_PATH_POINTS];  // closed loop
        min_x = std::min(min_x, a.x), max_x = std::max(max_x, a.x);
        min_y = std::min(min_y, a.y), max_y = std::max(max_y, a.y);
        max_gap = std::max({max_gap, std::abs(b.x - a.x), std::abs(b.y - a.y)});
    }
    EXPECT_EQ(min_x, -388);
    EXPECT_EQ(max_x, 194);
    EXPECT_EQ(min_y, -482);
    EXPECT_EQ(max_y, 99);
    EXPECT_LE(max_gap, 6);

    // Origins from the stream: r1 = 7, r2 = 14 for creature 0.
    EXPECT_EQ(crawler_offset_x[0], 7 - 300);
    EXPECT_EQ(crawler_offset_y[0], 14 - 300);
    EXPECT_EQ(crawler_offset_x[1], (540 + 21) % 800 - 300);

    // Worm 0 at t = 0: its head disc (scale 4) sits on path point 100.
    buffer b = blank();
    xform_params = {99, 99, 99, 99, 99, 99, 99};
    crawler_draw_worms(b.data(), 0, 0);  // count 0: nothing drawn, parameters untouched
    EXPECT_EQ(count_set(b), 0);
    EXPECT_EQ(xform_params.scale, 99);
    crawler_draw_worms(b.data(), 0, 1);
    EXPECT_EQ(xform_params.scale, 4);
    EXPECT_EQ(xform_params.tx, crawler_offset_x[0] + crawler_path[100].x);
    EXPECT_EQ(xform_params.ty, crawler_offset_y[0] + crawler_path[100].y);
    // Later, one point every 20 ms: find a moment when the head is on screen
    // and look for its disc there.
    bool head_seen = false;
    for (int t = 0; t < 560 * 20 && !head_seen; t += 20) {
        const crawler_point& head = crawler_path[(t / 20 + 100) % 560];
        const int hx = (640 + crawler_offset_x[0] + head.x + 2) >> 2;
        const int hy = (400 + crawler_offset_y[0] + head.y + 2) >> 2;
        if (hx < 8 || hx >= 312 || hy < 8 || hy >= 192) continue;
        b = blank();
        crawler_draw_worms(b.data(), t, 1);
        EXPECT_EQ(b[hy * 320 + hx], 1) << t;  // fill colour 1
        head_seen = true;
    }
    EXPECT_TRUE(head_seen);

    // Centipede 1 at t = 0 starts at point 35 and ends 125 points on.
    b = blank();
    crawler_draw_centipedes(b.data(), 0, 2);
    EXPECT_EQ(xform_params.scale, 11);
    EXPECT_EQ(xform_params.tx, crawler_offset_x[1] + crawler_path[35 + 125].x);
    EXPECT_GT(count_set(b), 0);
    // Counts above 16 are clamped.
    crawler_draw_worms(b.data(), 123456, 40);
    EXPECT_EQ(xform_params.tx, crawler_offset_x[15] + crawler_path[(35 * 15 + 123456 / 23 + 100) % 560].x);
}

}  // namespace
