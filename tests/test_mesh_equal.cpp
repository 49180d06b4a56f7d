// The mesh renderer against its earlier form: the same pixels and depths for
// meshes behind, across and beside the view, spans of every width with steep
// depth, the built-in meshes, and many random ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "assets/catalogue.h"
#include "effects/mesh.h"
#include "runner/frame.h"
#include "runner/runner_state.h"
#include "tests/reference/mesh_reference.h"

namespace {

constexpr int32_t UNIT = 65536;

// Depth colour tables: every entry its own colour, one colour throughout,
// narrow bands (one of them running over the table's end into its start), and
// one wide band on black, of one colour or of two: those last two change
// colour seldom enough over a frame's depths for draw_meshes to rank them
// without the depth buffer, with two colours in all and with three.
std::vector<std::vector<uint8_t>> depth_tables() {
    std::vector<uint8_t> distinct(256), one(256, 9), bands(256), wide(256), wide_two(256);
    for (int i = 0; i < 256; ++i) {
        distinct[size_t(i)] = uint8_t(i * 7 + 3);
        bands[size_t(i)] = (i + 2) % 64 < 5 ? 255 : 0;
        wide[size_t(i)] = i > 100 && i < 112 ? 255 : 0;
        wide_two[size_t(i)] = i > 100 && i < 112 ? (i < 106 ? 77 : 255) : 0;
    }
    return {distinct, one, bands, wide, wide_two};
}

// Draws `mesh` with both renderers from the same depth buffer, over a picture
// already holding other meshes' pixels, and compares pixels and depths, with
// each depth colour table. Returns the pixels the mesh changed.
int expect_same_drawing(const std::vector<int32_t>& mesh, const char* what) {
    int changed = 0;
    for (const std::vector<uint8_t>& table : depth_tables()) {
        std::vector<uint8_t> got(PICTURE_BYTES, 5), want(PICTURE_BYTES, 5);
        clear_zbuffer();
        // A far wall first, so that depth tests both pass and fail.
        const std::vector<int32_t> wall = {4, -40 * UNIT, -30 * UNIT, -30 * UNIT, 40 * UNIT, -30 * UNIT, -30 * UNIT,
                                           40 * UNIT,  30 * UNIT,  -10 * UNIT, -40 * UNIT, 30 * UNIT,  -10 * UNIT,
                                           2, 0, 1, 2, 0, 2, 3};
        const std::vector<int32_t> saved(current_matrix, current_matrix + MATRIX_WORDS);
        matrix_identity();
        draw_mesh(wall, got.data(), table.data());
        std::copy(saved.begin(), saved.end(), current_matrix);
        const std::vector<int32_t> zbuffer_start(zbuffer, zbuffer + PICTURE_BYTES);
        want = got;

        draw_mesh(mesh, got.data(), table.data());
        const std::vector<int32_t> got_depth(zbuffer, zbuffer + PICTURE_BYTES);
        std::copy(zbuffer_start.begin(), zbuffer_start.end(), zbuffer);
        reference_draw_mesh(mesh, want.data(), table.data());
        const std::vector<int32_t> want_depth(zbuffer, zbuffer + PICTURE_BYTES);
        EXPECT_EQ(got, want) << what << ", table " << int(table[1]);
        EXPECT_EQ(got_depth, want_depth) << what << ", table " << int(table[1]);
        changed = 0;
        for (size_t i = 0; i < got_depth.size(); ++i) changed += got_depth[i] != zbuffer_start[i];

        // draw_meshes, alone and behind the wall: the reference's pixels from
        // an empty depth buffer, however the frame's depths are ranked.
        placed_mesh placed[2];
        matrix_identity();
        placed[0].mesh = wall;
        std::copy(current_matrix, current_matrix + MATRIX_WORDS, placed[0].matrix);
        placed[1].mesh = mesh;
        std::copy(saved.begin(), saved.end(), placed[1].matrix);
        for (const size_t first : {size_t(1), size_t(0)}) {
            std::vector<uint8_t> together(PICTURE_BYTES, 5), want_together(PICTURE_BYTES, 5);
            clear_zbuffer();
            for (size_t k = first; k < 2; ++k) {
                std::copy(placed[k].matrix, placed[k].matrix + MATRIX_WORDS, current_matrix);
                reference_draw_mesh(placed[k].mesh, want_together.data(), table.data());
            }
            draw_meshes(std::span(placed).subspan(first), together.data(), table.data());
            EXPECT_EQ(together, want_together) << what << " with draw_meshes, " << 2 - first << " meshes, table "
                                               << int(table[1]) << "/" << int(table[105]);
        }
        std::copy(saved.begin(), saved.end(), current_matrix);
    }
    return changed;
}

// One triangle per three corners (world units × 65536), indices in order.
std::vector<int32_t> triangles(const std::vector<int32_t>& corners) {
    std::vector<int32_t> m{int32_t(corners.size() / 3)};
    m.insert(m.end(), corners.begin(), corners.end());
    m.push_back(int32_t(corners.size() / 9));
    for (int32_t k = 0; k < int32_t(corners.size() / 3); ++k) m.push_back(k);
    return m;
}

TEST(MeshEqual, AwkwardMeshesDrawAsBefore) {
    struct mesh_case {
        const char* what;
        std::vector<int32_t> corners;  // x, y, z of each corner, world units × 65536
        bool draws;
    };
    const int32_t U = UNIT;
    const mesh_case cases[] = {
        {"in front", {-U, -U, -5 * U, U, -U, -5 * U, 0, U, -5 * U}, true},
        {"back face", {-U, -U, -5 * U, 0, U, -5 * U, U, -U, -5 * U}, false},
        {"behind the camera", {-U, -U, 5 * U, U, -U, 5 * U, 0, U, 5 * U}, false},
        {"across the near plane", {-U, -U, -5 * U, U, -U, U, 0, U, -5 * U}, false},
        {"beside on the left", {-30 * U, -U, -5 * U, -20 * U, -U, -5 * U, -25 * U, U, -5 * U}, false},
        {"beside on the right", {20 * U, -U, -5 * U, 30 * U, -U, -5 * U, 25 * U, U, -5 * U}, false},
        {"across the left edge", {-4 * U, -U, -5 * U, U, -U, -5 * U, 0, U, -5 * U}, true},
        {"across the right edge", {-U, -U, -5 * U, 4 * U, -U, -6 * U, 0, U, -4 * U}, true},
        {"above and below", {-U, -9 * U, -5 * U, U, -9 * U, -5 * U, 0, 9 * U, -5 * U}, true},
        {"wider than the picture, steep in depth",
         {-50 * U, -U, -40 * U, 50 * U, -U, -12 * U, 0, 2 * U, -3 * U}, true},
        {"far past the right edge", {-U, -U, -5 * U, 30 * U, -U, -5 * U, 0, U, -5 * U}, true},
        {"far past the left edge", {-30 * U, -U, -5 * U, U, -U, -5 * U, 0, U, -5 * U}, true},
        {"middle corner above the picture", {-U, 9 * U, -5 * U, 0, -9 * U, -5 * U, U, 6 * U, -5 * U}, true},
        {"middle corner below the picture", {-U, -9 * U, -5 * U, U, -6 * U, -5 * U, 0, 9 * U, -5 * U}, true},
        {"one pixel", {0, 0, -5 * U, U / 100, 0, -5 * U, 0, U / 100, -5 * U}, true},
        {"level", {-U, 0, -5 * U, U, 0, -5 * U, 0, 0, -6 * U}, false},
    };
    for (const mesh_case& c : cases) {
        matrix_identity();
        EXPECT_EQ(expect_same_drawing(triangles(c.corners), c.what) > 0, c.draws) << c.what;
    }
}

// Two edges that end at one pixel but, their depth steps truncated, at
// different depths; each corner order, and the mirror image, so that either
// edge may be the first and either the left one.
TEST(MeshEqual, EdgesMeetingAtDifferentDepthsDrawAsBefore) {
    // Distances that are multiples of 600 put corners on exact pixels.
    const auto corner = [](int32_t sx, int32_t sy, int32_t k) {
        return std::vector<int32_t>{(sx - 160) * k, (100 - sy) * k, -600 * k};
    };
    int drawn = 0;
    for (const int32_t side : {20, -20}) {
        // A vertical long edge over 49 rows, and a short one over 4 rows
        // whose x steps exactly: both reach column 100 on row 100.
        const std::vector<int32_t> c[3] = {corner(100, 51, 500), corner(100 + side, 96, 600), corner(100, 100, 701)};
        for (const auto& order : {std::array{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}) {
            std::vector<int32_t> corners;
            for (const int k : order) corners.insert(corners.end(), c[k].begin(), c[k].end());
            matrix_identity();
            drawn += expect_same_drawing(triangles(corners), "edges meeting") > 0;
        }
    }
    EXPECT_EQ(drawn, 6);  // the front faces: three orders of each image
}

TEST(MeshEqual, BuiltInAndRandomMeshesDrawAsBefore) {
    prepare_scene_tables();  // the spiked ball's words in native order
    const std::span<const int32_t> ball = mesh_words(asset_spiked_ball, asset_spiked_ball_end);
    const std::span<const int32_t> letter = mesh_words(asset_letter_1, asset_letter_1_end);
    for (int k = 0; k < 12; ++k) {
        matrix_identity();
        matrix_translate(float(k % 4 - 1.5) * 2.0f, float(k % 3 - 1), -6.0f - float(k));
        matrix_rotate_y(0.7f * float(k));
        matrix_rotate_x(0.3f * float(k));
        EXPECT_GT(expect_same_drawing(std::vector<int32_t>(ball.begin(), ball.end()), "spiked ball"), 0);
        expect_same_drawing(std::vector<int32_t>(letter.begin(), letter.end()), "letter");
    }
    uint32_t seed = 777;
    auto next = [&seed](int32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return int32_t((seed >> 8) % uint32_t(range)) - range / 2;
    };
    for (int m = 0; m < 40; ++m) {
        std::vector<int32_t> corners;
        for (int k = 0; k < 60 * 3; ++k) {
            corners.push_back(next(24 * UNIT));
            corners.push_back(next(16 * UNIT));
            corners.push_back(next(30 * UNIT) - 16 * UNIT);
        }
        matrix_identity();
        expect_same_drawing(triangles(corners), "random");
    }
}

// Corners at the magnitudes where a transform's products first need more than
// 32 bits (2^18 through a matrix of scale up to 2, 2^17 past it), just
// inside and just past them, through matrices at and beyond those scales,
// turned so that every entry is used, with translations near the largest a
// 32-bit sum takes: the pixels and depths of the wide transform.
TEST(MeshEqual, CornersAtTheLimitsOfNarrowProductsDrawAsBefore) {
    struct matrix_case {
        int32_t scale, turn, translate_z;  // 4096 = 1; the translation in 1/4096 units
        bool draws;                        // in front of the wall (the far ones lie beyond the empty depth)
    };
    const matrix_case matrices[] = {
        {4096, 0, -20 * 4096, true},      {8191, 0, -20 * 4096, true},          {8192, 0, -20 * 4096, true},
        {8191, 2000, -24 * 4096, true},   {-8191, 0, -20 * 4096, true},         {6000, -6000, -20 * 4096, true},
        {16383, 100, -24 * 4096, true},   {8191, 0, -(1 << 26), false},         {8191, 0, -(1 << 26) - 1, false},
    };
    std::vector<int32_t> corners;
    for (const int32_t edge : {(1 << 17) - 1, 1 << 17, (1 << 17) + 1, (1 << 18) - 1, 1 << 18, (1 << 18) + 1})
        for (const int32_t sign : {1, -1}) {
            const int32_t v = sign * edge;
            const std::vector<int32_t> triangle = {v, v, v, -v, v, -v / 2, 0, -v, v / 3};
            corners.insert(corners.end(), triangle.begin(), triangle.end());
            const std::vector<int32_t> facing = {v, -v, -v, -v, -v, v, 0, v, 0};
            corners.insert(corners.end(), facing.begin(), facing.end());
        }
    for (const matrix_case& c : matrices) {
        matrix_identity();
        current_matrix[0] = current_matrix[5] = current_matrix[10] = c.scale;
        current_matrix[1] = c.turn, current_matrix[4] = -c.turn;
        current_matrix[6] = c.turn / 2, current_matrix[9] = -c.turn / 2;
        current_matrix[11] = c.translate_z;
        EXPECT_EQ(expect_same_drawing(triangles(corners), "corners at the limits") > 0, c.draws)
            << c.scale << " " << c.turn << " " << c.translate_z;
    }
}

// Several meshes in one call against one draw_mesh after another: two
// spiked balls that overlap and cross the picture's edges, with each table
// (one colour throughout skips the depth test altogether).
TEST(MeshEqual, MeshesDrawnTogetherMatchOneByOne) {
    prepare_scene_tables();
    const std::span<const int32_t> ball = mesh_words(asset_spiked_ball, asset_spiked_ball_end);
    for (const std::vector<uint8_t>& table : depth_tables()) {
        for (int k = 0; k < 6; ++k) {
            placed_mesh balls[2];
            for (int b = 0; b < 2; ++b) {
                matrix_identity();
                matrix_translate(float(b * 4 - 2 + k % 3), float(k % 2) - 0.5f, -12.0f - float(k) - 0.5f * float(b));
                matrix_rotate_y(0.4f * float(k + b));
                matrix_rotate_x(0.9f * float(k) - 0.3f * float(b));
                balls[b].mesh = ball;
                std::copy(current_matrix, current_matrix + MATRIX_WORDS, balls[b].matrix);
            }
            std::vector<uint8_t> one_by_one(PICTURE_BYTES, 5), together(PICTURE_BYTES, 5);
            clear_zbuffer();
            for (const placed_mesh& b : balls) {
                std::copy(b.matrix, b.matrix + MATRIX_WORDS, current_matrix);
                draw_mesh(b.mesh, one_by_one.data(), table.data());
            }
            draw_meshes(balls, together.data(), table.data());
            EXPECT_EQ(together, one_by_one) << "placing " << k << ", table " << int(table[1]);
            EXPECT_GT(std::count(together.begin(), together.end(), 5), 0) << "the balls fill the picture";
            EXPECT_LT(std::count(together.begin(), together.end(), 5), PICTURE_BYTES) << "the balls draw nothing";
        }
    }
}

}  // namespace
