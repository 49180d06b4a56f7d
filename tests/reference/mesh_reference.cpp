#include "tests/reference/mesh_reference.h"

#include <algorithm>
#include <limits>

#include "core/fixed.h"
#include "effects/mesh.h"

namespace {

// Perspective: screen = 600 · (x', y') / |z'| around the picture centre.
constexpr int32_t PROJECTION_SCALE = 600;
constexpr int32_t CENTRE_X = PICTURE_WIDTH / 2;
constexpr int32_t CENTRE_Y = PICTURE_HEIGHT / 2;
// The translation column is in 1/4096 units, vertices in 1/65536.
constexpr int64_t TRANSLATION_TO_FX16 = FX16_ONE / FX12_ONE;

// Vertices nearer than 1/16 unit (or behind the camera) drop their triangles,
// and so do vertices beyond the empty depth, which could never pass the test.
constexpr int32_t NEAR_Z = FX16_ONE / 16;
constexpr int32_t FAR_Z = ZBUFFER_EMPTY;
// 600·x' must stay within 32 bits for the projection's division.
constexpr int64_t PROJECTABLE_LIMIT = std::numeric_limits<int32_t>::max() / PROJECTION_SCALE;
// Screen coordinates beyond this drop their triangles; it keeps 16.16 edge
// steps and the back-face cross product inside 32 bits.
constexpr int32_t SCREEN_GUARD = 8191;
// A transformed vertex with this z is unusable (usable ones have z' <= -NEAR_Z).
constexpr int32_t UNUSABLE_Z = 0;

// Span limits in 16.16 screen x: just under 320 pixels, and the last column.
constexpr int32_t SPAN_X_LIMIT = PICTURE_WIDTH * FX16_ONE - 1;     // 20971519
constexpr int32_t SPAN_X_LAST = (PICTURE_WIDTH - 1) * FX16_ONE;    // 20905984
// Row records start empty: left beyond any right, right before any left.
constexpr int32_t ROW_EMPTY_LEFT = 100000000;
constexpr int32_t ROW_EMPTY_RIGHT = -100000000;
// Depth to colour: one entry per 1024 units (1/64 world unit), wrapping at 256.
constexpr int DEPTH_COLOUR_SHIFT = 10;
constexpr int32_t DEPTH_COLOUR_MASK = 255;

constexpr int MESH_HEADER_WORDS = 1;
constexpr int VERTEX_WORDS = 3;
constexpr int TRIANGLE_WORDS = 3;

struct projected_vertex {
    int32_t x;  // screen pixels
    int32_t y;
    int32_t z;  // camera-space z (16.16), UNUSABLE_Z if the vertex cannot be drawn
};

struct row_edges {
    int32_t left_x;  // 16.16 screen x
    int32_t right_x;
    int32_t left_z;
    int32_t right_z;
};

projected_vertex projected[MESH_MAX_VERTICES];
row_edges rows[PICTURE_HEIGHT];

// (a · b) / 4096 truncated toward zero, formed wide so that no product overflows.
int64_t mul_fx12_trunc(int32_t a, int32_t b) { return int64_t(a) * b / FX12_ONE; }

bool mesh_is_valid(std::span<const int32_t> mesh) {
    if (mesh.size() < 2 * MESH_HEADER_WORDS) return false;
    const int64_t n = mesh[0];
    if (n < 0 || n > MESH_MAX_VERTICES) return false;
    const size_t face_count_word = MESH_HEADER_WORDS + VERTEX_WORDS * size_t(n);
    if (mesh.size() <= face_count_word) return false;
    const int64_t f = mesh[face_count_word];
    if (f < 0 || int64_t(mesh.size() - face_count_word - 1) / TRIANGLE_WORDS < f) return false;
    const int32_t* index = mesh.data() + face_count_word + 1;
    for (int64_t k = 0; k < f * TRIANGLE_WORDS; ++k)
        if (index[k] < 0 || index[k] >= n) return false;
    return true;
}

void transform_and_project(const int32_t* vertex, int n) {
    const int32_t* m = current_matrix;
    for (int k = 0; k < n; ++k, vertex += VERTEX_WORDS) {
        const int32_t x = vertex[0], y = vertex[1], z = vertex[2];
        const int64_t tx = mul_fx12_trunc(m[0], x) + mul_fx12_trunc(m[1], y) + mul_fx12_trunc(m[2], z) +
                           TRANSLATION_TO_FX16 * m[3];
        const int64_t ty = mul_fx12_trunc(m[4], x) + mul_fx12_trunc(m[5], y) + mul_fx12_trunc(m[6], z) +
                           TRANSLATION_TO_FX16 * m[7];
        const int64_t tz = mul_fx12_trunc(m[8], x) + mul_fx12_trunc(m[9], y) + mul_fx12_trunc(m[10], z) +
                           TRANSLATION_TO_FX16 * m[11];
        projected_vertex& p = projected[k];
        p.z = UNUSABLE_Z;
        if (tz > -NEAR_Z || tz <= FAR_Z) continue;
        if (tx > PROJECTABLE_LIMIT || tx < -PROJECTABLE_LIMIT || ty > PROJECTABLE_LIMIT || ty < -PROJECTABLE_LIMIT)
            continue;
        // |z'| = -z' here: the camera looks down -z.
        const int32_t distance = int32_t(-tz);
        const int32_t sx = PROJECTION_SCALE * int32_t(tx) / distance + CENTRE_X;
        const int32_t sy = -PROJECTION_SCALE * int32_t(ty) / distance + CENTRE_Y;
        if (sx > SCREEN_GUARD || sx < -SCREEN_GUARD || sy > SCREEN_GUARD || sy < -SCREEN_GUARD) continue;
        p = {sx, sy, int32_t(tz)};
    }
}

// Walks one edge down the screen, widening the row records it crosses.
void walk_edge(const projected_vertex& a, const projected_vertex& b) {
    if (a.y == b.y) return;
    const projected_vertex& upper = a.y < b.y ? a : b;
    const projected_vertex& lower = a.y < b.y ? b : a;
    const int32_t dy = lower.y - upper.y;
    int32_t x = upper.x * FX16_ONE;
    const int32_t dx = (lower.x * FX16_ONE - upper.x * FX16_ONE) / dy;
    int32_t z = upper.z;
    const int32_t dz = (lower.z - upper.z) / dy;
    int32_t y = upper.y;
    if (y < 0) {
        // Rows above the screen only advance x and z: skip them in one step
        // (exact, since the steps are whole numbers; -y <= dy keeps it in range).
        if (lower.y < 0) return;
        x += -y * dx;
        z += -y * dz;
        y = 0;
    }
    const int32_t last = std::min(lower.y, PICTURE_HEIGHT - 1);
    for (; y <= last; ++y, x += dx, z += dz) {
        row_edges& r = rows[y];
        if (x < r.left_x) {
            r.left_x = x;
            r.left_z = z;
        }
        if (x > r.right_x) {
            r.right_x = x;
            r.right_z = z;
        }
    }
}

void fill_spans(int min_y, int max_y, uint8_t* dest, const uint8_t* depth_colour_table) {
    for (int y = min_y; y <= max_y; ++y) {
        const row_edges& r = rows[y];
        if (r.right_x < 0 || r.left_x > SPAN_X_LIMIT) continue;
        // Clipping moves the ends but keeps their depths, as the edges left them.
        const int32_t left = std::max(r.left_x, 0);
        const int32_t right = r.right_x > SPAN_X_LIMIT ? SPAN_X_LAST : r.right_x;
        const int32_t xl = left >> FX16_SHIFT;
        const int32_t xr = right >> FX16_SHIFT;
        if (xr < xl) continue;
        const int32_t count = xr - xl + 1;
        const int32_t step = (r.right_z - r.left_z) / count;
        int32_t depth = r.left_z;
        // Indexed from the span's end with n running up to 0: one counter for both buffers.
        const intptr_t end = y * PICTURE_WIDTH + xr + 1;
        int32_t* z = zbuffer + end;
        uint8_t* pixel = dest + end;
        for (intptr_t n = -intptr_t(count); n != 0; ++n, depth += step) {
            // Strict: of two surfaces at equal depth the first drawn stays.
            if (z[n] < depth) {
                pixel[n] = depth_colour_table[((-depth) >> DEPTH_COLOUR_SHIFT) & DEPTH_COLOUR_MASK];
                z[n] = depth;
            }
        }
    }
}

void draw_triangle(const projected_vertex& p0, const projected_vertex& p1, const projected_vertex& p2,
                   uint8_t* dest, const uint8_t* depth_colour_table) {
    if (p0.z == UNUSABLE_Z || p1.z == UNUSABLE_Z || p2.z == UNUSABLE_Z) return;
    // Counter-clockwise on the screen (y down) is a front face.
    if ((p1.x - p0.x) * (p0.y - p2.y) + (p1.y - p0.y) * (p2.x - p0.x) <= 0) return;
    int min_y = std::min({p0.y, p1.y, p2.y});
    int max_y = std::max({p0.y, p1.y, p2.y});
    if (min_y > PICTURE_HEIGHT - 1 || max_y < 0) return;
    min_y = std::max(min_y, 0);
    max_y = std::min(max_y, PICTURE_HEIGHT - 1);
    for (int y = min_y; y <= max_y; ++y) {
        rows[y].left_x = ROW_EMPTY_LEFT;
        rows[y].right_x = ROW_EMPTY_RIGHT;
    }
    walk_edge(p0, p1);
    walk_edge(p1, p2);
    walk_edge(p2, p0);
    fill_spans(min_y, max_y, dest, depth_colour_table);
}

}  // namespace

void reference_draw_mesh(std::span<const int32_t> mesh, uint8_t* dest, const uint8_t* depth_colour_table) {
    if (!mesh_is_valid(mesh)) return;
    const int n = mesh[0];
    transform_and_project(mesh.data() + MESH_HEADER_WORDS, n);
    const size_t face_count_word = MESH_HEADER_WORDS + VERTEX_WORDS * size_t(n);
    const int f = mesh[face_count_word];
    const int32_t* index = mesh.data() + face_count_word + 1;
    for (int k = 0; k < f; ++k, index += TRIANGLE_WORDS)
        draw_triangle(projected[index[0]], projected[index[1]], projected[index[2]], dest, depth_colour_table);
}
