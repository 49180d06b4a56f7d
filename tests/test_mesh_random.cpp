// The mesh renderer against the plain one in tests/reference, frame after
// frame of random meshes: draw_mesh one mesh after another and draw_meshes all
// at once must give the reference's pixels, draw_mesh its depths too, and
// draw_meshes must leave the depth buffer as it found it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "effects/mesh.h"
#include "tests/reference/mesh_reference.h"

namespace {

constexpr int FRAMES = 3000;  // about a second here, four under the sanitizers

constexpr int32_t UNIT = 65536;
constexpr int32_t NEAR_PLANE = UNIT / 16;  // nearest usable distance
constexpr int32_t FARTHEST = 100000000;    // the empty depth's distance
constexpr int32_t SCALE = 600;              // screen pixels per unit at distance 1
constexpr uint8_t BACKGROUND = 3;

struct frame_maker {
    std::mt19937 random;

    int32_t between(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); }
    bool chance(int percent) { return between(0, 99) < percent; }

    // 1..40 runs of one colour over the 256 entries, neighbours differing
    // (the last run may meet the first across the wrap with the same colour).
    std::vector<uint8_t> depth_table() {
        const int runs = chance(10) ? 1 : between(1, 40);
        std::vector<int> starts{0};
        while (int(starts.size()) < runs) starts.push_back(between(1, 255));
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        std::vector<uint8_t> table(256);
        uint8_t colour = uint8_t(between(0, 255));
        for (size_t r = 0; r < starts.size(); ++r) {
            if (r > 0) colour = uint8_t(colour + between(1, 255));
            const int end = r + 1 < starts.size() ? starts[r + 1] : 256;
            std::fill(table.begin() + starts[r], table.begin() + end, colour);
        }
        return table;
    }

    // Camera-space distance (positive) of a vertex: mostly inside the frame's
    // depth range, now and then on or just either side of the near plane, at
    // the far limit, or the same as an earlier vertex's.
    int32_t distance(int32_t nearest, int32_t farthest, const std::vector<int32_t>& mesh) {
        const int kind = between(0, 99);
        if (kind < 2) return NEAR_PLANE + between(-1, 1);
        if (kind < 3) return FARTHEST + between(-1, 0);
        if (kind < 8 && mesh.size() > 4) return -mesh[size_t(between(0, int32_t(mesh.size() / 3) - 1)) * 3 + 3];
        return between(nearest, farthest);
    }

    // Vertices on a random walk over the screen (neighbouring indices lie
    // close, so most triangles are small), now and then jumping far outside
    // it, around the limit past which a vertex is dropped; triangles mostly
    // from neighbouring indices, some repeating an index, a few spanning the
    // mesh; rarely an index out of range, which makes the mesh draw nothing.
    std::vector<int32_t> mesh() {
        const int32_t n = chance(30) ? between(1, 1000) : between(3, 60);
        const int32_t nearest = chance(50) ? between(NEAR_PLANE, 8 * UNIT) : between(NEAR_PLANE, 40 * UNIT);
        const int32_t farthest = nearest + (chance(50) ? between(0, 2 * UNIT) : between(0, 60 * UNIT));
        std::vector<int32_t> m{n};
        int32_t sx = between(-60, 380), sy = between(-40, 240);
        const int32_t stride = chance(70) ? between(1, 30) : between(30, 300);
        for (int32_t k = 0; k < n; ++k) {
            sx += between(-stride, stride);
            sy += between(-stride, stride);
            int32_t px = sx, py = sy;
            if (chance(3)) px = (chance(50) ? 1 : -1) * between(8000, 9000);
            if (chance(3)) py = (chance(50) ? 1 : -1) * between(8000, 9000);
            if (chance(5)) px = chance(50) ? between(-2, 2) : between(317, 322);
            const int32_t d = distance(nearest, farthest, m);
            // x' = (px − 160) · d / 600, kept inside 32 bits.
            const auto camera = [d](int32_t screen) {
                return int32_t(std::clamp<int64_t>(int64_t(screen) * d / SCALE, INT32_MIN, INT32_MAX));
            };
            m.push_back(camera(px - PICTURE_WIDTH / 2));
            m.push_back(camera(PICTURE_HEIGHT / 2 - py));
            m.push_back(-d);
        }
        const int32_t f = between(1, std::min(2 * n, 1200));
        m.push_back(f);
        for (int32_t t = 0; t < f; ++t) {
            const int32_t a = between(0, n - 1);
            int32_t corner[3] = {a, std::clamp(a + between(-3, 3), 0, n - 1), std::clamp(a + between(-3, 3), 0, n - 1)};
            if (chance(2)) corner[1] = between(0, n - 1);
            if (chance(10)) corner[2] = corner[between(0, 1)];
            for (const int32_t c : corner) m.push_back(c);
        }
        if (chance(2)) m[m.size() - size_t(between(1, 3 * f))] = n;
        return m;
    }

    // Identity mostly; otherwise a turn about the view axis (depths kept) or
    // a small turn about the others, with a shift.
    void matrix(int32_t out[MATRIX_WORDS]) {
        matrix_identity();
        if (chance(30)) {
            matrix_translate(float(between(-200, 200)) / 100, float(between(-200, 200)) / 100,
                             float(between(-100, 100)) / 100);
            matrix_rotate_z(float(between(-314, 314)) / 100);
            if (chance(50)) matrix_rotate_x(float(between(-30, 30)) / 100);
            if (chance(50)) matrix_rotate_y(float(between(-30, 30)) / 100);
        }
        std::copy(current_matrix, current_matrix + MATRIX_WORDS, out);
    }
};

TEST(MeshRandom, FramesMatchTheReference) {
    frame_maker make{std::mt19937(20261215)};
    std::vector<int32_t> meshes[3];
    placed_mesh placed[3];
    std::vector<uint8_t> got(PICTURE_BYTES), want(PICTURE_BYTES);
    std::vector<int32_t> want_depth(PICTURE_BYTES), depth_before(PICTURE_BYTES);
    int drawn = 0, mismatched = 0;
    for (int frame = 0; frame < FRAMES && mismatched < 5; ++frame) {
        const std::vector<uint8_t> table = make.depth_table();
        const int count = make.between(1, 3);
        for (int k = 0; k < count; ++k) {
            meshes[k] = make.mesh();
            placed[k].mesh = meshes[k];
            make.matrix(placed[k].matrix);
        }
        // A third of the frames draw the same mesh twice in one place: every
        // depth ties with one drawn before.
        if (count == 2 && make.chance(33)) {
            meshes[1] = meshes[0];
            placed[1].mesh = meshes[1];
            std::copy(placed[0].matrix, placed[0].matrix + MATRIX_WORDS, placed[1].matrix);
        }

        std::fill(want.begin(), want.end(), BACKGROUND);
        clear_zbuffer();
        for (int k = 0; k < count; ++k) {
            std::copy(placed[k].matrix, placed[k].matrix + MATRIX_WORDS, current_matrix);
            reference_draw_mesh(placed[k].mesh, want.data(), table.data());
        }
        std::copy(zbuffer, zbuffer + PICTURE_BYTES, want_depth.begin());
        drawn += std::count(want.begin(), want.end(), BACKGROUND) != PICTURE_BYTES;

        std::fill(got.begin(), got.end(), BACKGROUND);
        clear_zbuffer();
        for (int k = 0; k < count; ++k) {
            std::copy(placed[k].matrix, placed[k].matrix + MATRIX_WORDS, current_matrix);
            draw_mesh(placed[k].mesh, got.data(), table.data());
        }
        const bool mesh_pixels = got == want;
        const bool mesh_depths = std::equal(want_depth.begin(), want_depth.end(), zbuffer);
        EXPECT_TRUE(mesh_pixels) << "draw_mesh pixels, frame " << frame;
        EXPECT_TRUE(mesh_depths) << "draw_mesh depths, frame " << frame;

        // draw_meshes over depths it must neither read nor change: those of
        // the reference's frame with one pixel in 64 moved nearer.
        for (size_t i = 0; i < depth_before.size(); ++i) depth_before[i] = want_depth[i] + (i % 64 == 0);
        std::copy(depth_before.begin(), depth_before.end(), zbuffer);
        std::fill(got.begin(), got.end(), BACKGROUND);
        draw_meshes(std::span(placed, size_t(count)), got.data(), table.data());
        const bool meshes_pixels = got == want;
        const bool meshes_depths = std::equal(depth_before.begin(), depth_before.end(), zbuffer);
        EXPECT_TRUE(meshes_pixels) << "draw_meshes pixels, frame " << frame;
        EXPECT_TRUE(meshes_depths) << "draw_meshes changed the depth buffer, frame " << frame;
        mismatched += !(mesh_pixels && mesh_depths && meshes_pixels && meshes_depths);
    }
    // Most frames must show something, or the comparison proves little.
    EXPECT_GT(drawn, FRAMES * 3 / 4);
}

}  // namespace
