// The mesh renderer: matrix operations, projection, filling, depth test and
// the limits a malformed mesh or an extreme transform runs into; and the
// built-in meshes' shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>
#include <vector>

#include "assets/catalogue.h"
#include "effects/mesh.h"
#include "runner/frame.h"
#include "runner/runner_state.h"

namespace {

constexpr int32_t UNIT = 65536;
constexpr uint8_t BACKGROUND = 77;

struct point {
    double x, y, z;  // world units
};

// One mesh table from triangles given by their corners, in that winding.
std::vector<int32_t> mesh_of(const std::vector<std::array<point, 3>>& triangles) {
    std::vector<int32_t> m{int32_t(3 * triangles.size())};
    for (const auto& t : triangles)
        for (const point& p : t) {
            m.push_back(int32_t(std::lround(p.x * UNIT)));
            m.push_back(int32_t(std::lround(p.y * UNIT)));
            m.push_back(int32_t(std::lround(p.z * UNIT)));
        }
    m.push_back(int32_t(triangles.size()));
    for (int32_t k = 0; k < 3 * int32_t(triangles.size()); ++k) m.push_back(k);
    return m;
}

// A square facing the camera at depth z, counter-clockwise seen from the camera.
std::vector<std::array<point, 3>> square(double half, double z) {
    return {{{{-half, -half, z}, {half, -half, z}, {half, half, z}}},
            {{{-half, -half, z}, {half, half, z}, {-half, half, z}}}};
}

std::array<uint8_t, 256> flat_table(uint8_t colour) {
    std::array<uint8_t, 256> t;
    t.fill(colour);
    return t;
}

std::array<uint8_t, 256> identity_table() {
    std::array<uint8_t, 256> t;
    for (int i = 0; i < 256; ++i) t[i] = uint8_t(i);
    return t;
}

std::vector<uint8_t> blank() { return std::vector<uint8_t>(PICTURE_BYTES, BACKGROUND); }

int changed_pixels(const std::vector<uint8_t>& buf) {
    int n = 0;
    for (uint8_t p : buf) n += p != BACKGROUND;
    return n;
}

uint8_t at(const std::vector<uint8_t>& buf, int x, int y) { return buf[y * PICTURE_WIDTH + x]; }

class Mesh : public ::testing::Test {
protected:
    void SetUp() override {
        matrix_identity();
        clear_zbuffer();
    }
};

TEST_F(Mesh, MatrixOperations) {
    struct rotation_case {
        const char* name;
        void (*rotate)(float);
        std::array<int32_t, 12> rows;  // rows 0..2 after rotating identity by π/2
    };
    // π/2 in single precision lies just above π/2: cos × 4096 truncates to 0,
    // and sin × 4096 = 4095.99999999999... truncates to 4095.
    const rotation_case cases[] = {
        {"x", matrix_rotate_x, {4096, 0, 0, 0, 0, 0, -4095, 0, 0, 4095, 0, 0}},
        {"y", matrix_rotate_y, {0, 0, 4095, 0, 0, 4096, 0, 0, -4095, 0, 0, 0}},
        {"z", matrix_rotate_z, {0, -4095, 0, 0, 4095, 0, 0, 0, 0, 0, 4096, 0}},
    };
    for (const rotation_case& c : cases) {
        matrix_identity();
        c.rotate(float(std::numbers::pi / 2));
        for (int k = 0; k < 12; ++k) EXPECT_EQ(current_matrix[k], c.rows[k]) << c.name << " word " << k;
        EXPECT_EQ(current_matrix[15], 4096) << c.name;
    }

    // Translation is single precision, truncated, and accumulates.
    matrix_identity();
    matrix_translate(0.5f, -1.25f, -19.0f);
    matrix_translate(0.0001f, 0.0f, -0.5f);
    EXPECT_EQ(current_matrix[3], 2048);
    EXPECT_EQ(current_matrix[7], -5120);
    EXPECT_EQ(current_matrix[11], -79872);

    // Each product is truncated toward zero on its own: 3·2048/4096 = 1.5 -> 1,
    // so two of them sum to 2 (not 3); negative halves go to -1 (not -2).
    int32_t m[16] = {3, 3, 0, 0, -3, -3, 0, 0, 0, 0, 4096, 0, 0, 0, 0, 4096};
    const int32_t n[16] = {2048, 0, 0, 0, 2048, 0, 0, 0, 0, 0, 4096, 0, 0, 0, 0, 4096};
    matrix_multiply(m, n);
    EXPECT_EQ(m[0], 2);
    EXPECT_EQ(m[4], -2);
    EXPECT_EQ(m[10], 4096);
}

TEST_F(Mesh, RotationsEqualTheFullProductByTheirMatrix) {
    // Matrices of small, large and extreme entries (sums that saturate), by
    // turns of every quarter and between: each rotation as the product by
    // the matrix it makes of the identity.
    uint32_t seed = 4242;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    void (*const rotations[])(float) = {matrix_rotate_x, matrix_rotate_y, matrix_rotate_z};
    for (int t = 0; t < 200; ++t) {
        int32_t start[MATRIX_WORDS];
        for (int32_t& e : start) {
            const uint32_t r = next();
            e = t % 4 == 0 ? int32_t(r) : t % 4 == 1 ? int32_t(r >> 24) - 128 : t % 4 == 2 ? int32_t(r >> 12) - (1 << 19)
                                                                                         : (r & 1 ? INT32_MAX : INT32_MIN);
        }
        const float angle = float(int32_t(next() >> 20) - 2048) / 300.0f;
        for (auto* const rotate : rotations) {
            matrix_identity();
            rotate(angle);
            const std::vector<int32_t> turn(current_matrix, current_matrix + MATRIX_WORDS);
            int32_t want[MATRIX_WORDS];
            std::copy(start, start + MATRIX_WORDS, want);
            matrix_multiply(want, turn.data());
            std::copy(start, start + MATRIX_WORDS, current_matrix);
            rotate(angle);
            for (int k = 0; k < MATRIX_WORDS; ++k) ASSERT_EQ(current_matrix[k], want[k]) << t << " word " << k;
        }
    }
}

TEST_F(Mesh, ProjectsTheUnitVertexAt191And100) {
    // Top corner at (1, 0, 0): after translate(0, 0, -19) it is the only pixel of row 100.
    const auto mesh = mesh_of({{{{1, 0, 0}, {1, -1, 0}, {2, -1, 0}}}});
    matrix_translate(0, 0, -19);
    auto buf = blank();
    const auto table = flat_table(200);
    draw_mesh(mesh, buf.data(), table.data());
    EXPECT_EQ(at(buf, 191, 100), 200);
    EXPECT_EQ(at(buf, 190, 100), BACKGROUND);
    EXPECT_EQ(at(buf, 192, 100), BACKGROUND);
    for (int x = 0; x < PICTURE_WIDTH; ++x) EXPECT_EQ(at(buf, x, 99), BACKGROUND) << x;
}

TEST_F(Mesh, ClockwiseTrianglesAreNotDrawn) {
    const auto table = flat_table(200);
    for (double z : {-3.0, -19.0, -200.0}) {
        auto front = blank(), back = blank();
        const auto ccw = mesh_of({{{{-1, -1, z}, {1, -1, z}, {0, 1, z}}}});
        const auto cw = mesh_of({{{{-1, -1, z}, {0, 1, z}, {1, -1, z}}}});
        draw_mesh(ccw, front.data(), table.data());
        clear_zbuffer();
        draw_mesh(cw, back.data(), table.data());
        EXPECT_GT(changed_pixels(front), 0) << z;
        EXPECT_EQ(changed_pixels(back), 0) << z;
    }
}

TEST_F(Mesh, NearerSurfaceWinsWhicheverIsDrawnFirstAndTiesKeepTheFirst) {
    const auto near_mesh = mesh_of(square(1, -10)), far_mesh = mesh_of(square(2, -12));
    const auto near_colour = flat_table(10), far_colour = flat_table(20), other_colour = flat_table(30);
    for (bool near_first : {true, false}) {
        auto buf = blank();
        clear_zbuffer();
        if (near_first) draw_mesh(near_mesh, buf.data(), near_colour.data());
        draw_mesh(far_mesh, buf.data(), far_colour.data());
        if (!near_first) draw_mesh(near_mesh, buf.data(), near_colour.data());
        EXPECT_EQ(at(buf, 160, 100), 10) << near_first;  // both cover the centre
        EXPECT_EQ(at(buf, 160, 100 + 80), 20) << near_first;  // only the far square
    }
    // Equal depth: the strict test keeps the surface drawn first.
    auto buf = blank();
    clear_zbuffer();
    draw_mesh(near_mesh, buf.data(), near_colour.data());
    draw_mesh(near_mesh, buf.data(), other_colour.data());
    EXPECT_EQ(at(buf, 160, 100), 10);
}

TEST_F(Mesh, ClippedLeftEndKeepsItsOwnDepth) {
    // Left corner far off the left edge at depth 8.25 units, right side at 16:
    // row 100 starts at the left corner, so column 0 gets its colour,
    // (540672 >> 10) & 255 = 16, not that of the depth interpolated at column 0.
    const auto mesh = mesh_of({{{{-4, 0, -8.25}, {2, -2, -16}, {2, 2, -16}}}});
    auto buf = blank();
    const auto table = identity_table();
    draw_mesh(mesh, buf.data(), table.data());
    EXPECT_EQ(at(buf, 0, 100), 16);
    EXPECT_GT(at(buf, 100, 100), 100);  // further right the depth has moved towards 16 units
}

TEST_F(Mesh, SpikedBallNearTheCameraStaysInsideTheBuffer) {
    prepare_scene_tables();
    const auto ball = mesh_words(asset_spiked_ball, asset_spiked_ball_end);
    ASSERT_EQ(ball[0], 192);
    constexpr int GUARD = 4096;
    const auto table = flat_table(200);
    bool reached_edges = false;
    for (int elapsed = 0; elapsed < 20000; elapsed += 1250) {
        std::vector<uint8_t> buf(PICTURE_BYTES + 2 * GUARD, BACKGROUND);
        clear_zbuffer();
        matrix_identity();
        matrix_translate(float(2 * std::sin(elapsed * 0.0005 + 0.3)), 0.0f, -18.5f);
        matrix_rotate_z(float(-elapsed / 1910.0));
        matrix_rotate_x(float(-elapsed / 1000.0));
        draw_mesh(ball, buf.data() + GUARD, table.data());
        for (int k = 0; k < GUARD; ++k) {
            ASSERT_EQ(buf[k], BACKGROUND) << elapsed;
            ASSERT_EQ(buf[GUARD + PICTURE_BYTES + k], BACKGROUND) << elapsed;
        }
        const uint8_t* pic = buf.data() + GUARD;
        for (int y = 0; y < PICTURE_HEIGHT; ++y)
            reached_edges |= pic[y * PICTURE_WIDTH] == 200 || pic[y * PICTURE_WIDTH + PICTURE_WIDTH - 1] == 200;
    }
    EXPECT_TRUE(reached_edges);
}

TEST_F(Mesh, MalformedMeshesAndUnsafeTransformsDrawNothing) {
    const auto table = flat_table(200);
    const auto good = mesh_of(square(1, -10));
    {
        auto buf = blank();
        draw_mesh(good, buf.data(), table.data());
        ASSERT_GT(changed_pixels(buf), 0) << "the control square must draw";
    }
    const size_t face_count_word = 1 + 3 * size_t(good[0]);
    std::vector<std::pair<const char*, std::vector<int32_t>>> bad;
    auto with = [&](const char* name, size_t word, int32_t value) {
        auto m = good;
        m[word] = value;
        bad.push_back({name, m});
    };
    with("index equal to N", face_count_word + 2, good[0]);
    with("negative index", face_count_word + 1, -1);
    with("negative triangle count", face_count_word, -1);
    with("more triangles than words", face_count_word, 3);
    with("negative vertex count", 0, -1);
    bad.push_back({"cut short", std::vector<int32_t>(good.begin(), good.end() - 1)});
    bad.push_back({"empty", {}});
    {
        // 1001 vertices, all in front of the camera, with one visible triangle.
        std::vector<int32_t> m{1001};
        for (int k = 0; k < 1001; ++k) m.insert(m.end(), {good[1 + 3 * (k % 3)], good[2 + 3 * (k % 3)], good[3 + 3 * (k % 3)]});
        m.insert(m.end(), {1, 0, 1, 2});
        bad.push_back({"1001 vertices", m});
    }
    for (const auto& [name, mesh] : bad) {
        auto buf = blank();
        clear_zbuffer();
        draw_mesh(mesh, buf.data(), table.data());
        EXPECT_EQ(changed_pixels(buf), 0) << name;
    }

    // Vertices at z' = 0, behind the camera, or at coordinates whose products
    // leave 32 bits: those triangles are dropped, without a division by zero
    // or an overflow (the sanitizer build checks that).
    const std::vector<std::pair<const char*, std::vector<int32_t>>> unsafe = {
        {"vertex at the camera plane", mesh_of({{{{-1, -1, -10}, {1, -1, -10}, {0, 1, 0}}}})},
        {"crossing behind the camera", mesh_of({{{{-1, -1, -10}, {1, -1, -10}, {0, 1, 5}}}})},
        {"huge coordinates", {3, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN, 0, INT32_MIN, INT32_MIN, 1, 0, 1, 2}},
    };
    for (const auto& [name, mesh] : unsafe) {
        auto buf = blank();
        clear_zbuffer();
        matrix_identity();
        matrix_rotate_y(0.5f);
        draw_mesh(mesh, buf.data(), table.data());
        EXPECT_EQ(changed_pixels(buf), 0) << name;
    }
    // A translation far beyond 32 bits saturates instead of overflowing.
    matrix_identity();
    matrix_translate(1e12f, -1e12f, -1e12f);
    EXPECT_EQ(current_matrix[3], INT32_MAX);
    EXPECT_EQ(current_matrix[7], INT32_MIN);
    matrix_rotate_x(1.0f);
    auto buf = blank();
    clear_zbuffer();
    draw_mesh(good, buf.data(), table.data());
    EXPECT_EQ(changed_pixels(buf), 0);
}

TEST(BuiltInMeshes, AreClosedWoundOutwardsAndHaveTheirCounts) {
    prepare_scene_tables();  // the ball in native order
    struct mesh_case {
        const char* name;
        const uint8_t *begin, *end;
        int vertices, triangles;
        int32_t z_min, z_max;  // 0, 0: not checked
    };
    const mesh_case cases[] = {
        {"spiked ball", asset_spiked_ball, asset_spiked_ball_end, 192, 380, 0, 0},
        {"letter 1", asset_letter_1, asset_letter_1_end, 102, 204, 546, 13653},
        {"letter 2", asset_letter_2, asset_letter_2_end, 70, 136, -6553, 6553},
        {"letter 3", asset_letter_3, asset_letter_3_end, 24, 44, -6553, 6553},
        {"letter 4", asset_letter_4, asset_letter_4_end, 60, 116, -6553, 6553},
    };
    for (const mesh_case& c : cases) {
        const auto m = mesh_words(c.begin, c.end);
        ASSERT_EQ(m[0], c.vertices) << c.name;
        ASSERT_EQ(m.size(), size_t(2 + 3 * c.vertices + 3 * c.triangles)) << c.name;
        ASSERT_EQ(m[1 + 3 * c.vertices], c.triangles) << c.name;
        const int32_t* v = m.data() + 1;
        const int32_t* tri = m.data() + 2 + 3 * c.vertices;
        std::map<std::pair<int, int>, int> edges;
        double volume = 0;  // six times the signed volume: positive when wound outwards
        for (int t = 0; t < c.triangles; ++t) {
            const int a = tri[3 * t], b = tri[3 * t + 1], d = tri[3 * t + 2];
            ++edges[{a, b}];
            ++edges[{b, d}];
            ++edges[{d, a}];
            auto p = [&](int i, int k) { return double(v[3 * i + k]) / UNIT; };
            volume += p(a, 0) * (p(b, 1) * p(d, 2) - p(b, 2) * p(d, 1)) - p(a, 1) * (p(b, 0) * p(d, 2) - p(b, 2) * p(d, 0)) +
                      p(a, 2) * (p(b, 0) * p(d, 1) - p(b, 1) * p(d, 0));
        }
        for (const auto& [e, count] : edges) {
            EXPECT_EQ(count, 1) << c.name << " edge " << e.first << "->" << e.second;
            EXPECT_EQ(edges.count({e.second, e.first}), 1u) << c.name << " edge " << e.first << "->" << e.second;
        }
        EXPECT_GT(volume, 0) << c.name;
        if (c.z_min != c.z_max) {
            for (int i = 0; i < c.vertices; ++i) {
                const int32_t z = v[3 * i + 2];
                EXPECT_TRUE(z == c.z_min || z == c.z_max) << c.name << " vertex " << i;
            }
        }
        for (int i = 0; i < 3 * c.vertices; ++i) EXPECT_LE(std::abs(v[i]), 330487) << c.name;
    }
}

}  // namespace
