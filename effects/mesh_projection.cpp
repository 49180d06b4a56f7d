// Transform and projection: the matrix a mesh is drawn through, and each
// vertex from mesh space to screen pixels and camera-space depth.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/portable_math.h"
#include "core/reciprocal.h"
#include "effects/mesh_projection.h"

int32_t current_matrix[MATRIX_WORDS] = {
    FX12_ONE, 0, 0, 0,  //
    0, FX12_ONE, 0, 0,  //
    0, 0, FX12_ONE, 0,  //
    0, 0, 0, FX12_ONE,
};

namespace mesh_detail {

projected_vertex projected[PROJECTED_VERTICES];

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

// double -> int32 dropping the fraction; out-of-range values saturate, NaN gives 0.
int32_t trunc_to_int32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (v <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

int32_t saturate_int32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// (a · b) / 4096 truncated toward zero, formed wide so that no product overflows.
int64_t mul_fx12_trunc(int32_t a, int32_t b) { return int64_t(a) * b / FX12_ONE; }

enum axis { AXIS_X, AXIS_Y, AXIS_Z };

void rotate(axis about, float angle) {
    int32_t c, s;
    if (!sin_cos_fx12(angle, s, c)) {
        c = trunc_to_int32(portable_cos(double(angle)) * FX12_ONE);
        s = trunc_to_int32(portable_sin(double(angle)) * FX12_ONE);
    }
    int32_t r[MATRIX_WORDS] = {FX12_ONE, 0, 0, 0, 0, FX12_ONE, 0, 0, 0, 0, FX12_ONE, 0, 0, 0, 0, FX12_ONE};
    switch (about) {
    case AXIS_X: r[5] = c; r[6] = -s; r[9] = s; r[10] = c; break;
    case AXIS_Y: r[0] = c; r[2] = s; r[8] = -s; r[10] = c; break;
    case AXIS_Z: r[0] = c; r[1] = -s; r[4] = s; r[5] = c; break;
    }
    matrix_multiply(current_matrix, r);
}

}  // namespace

bool mesh_is_valid(std::span<const int32_t> mesh) {
    if (mesh.size() < 2 * MESH_HEADER_WORDS) return false;
    const int64_t n = mesh[0];
    if (n < 0 || n > MESH_MAX_VERTICES) return false;
    const size_t face_count_word = MESH_HEADER_WORDS + VERTEX_WORDS * size_t(n);
    if (mesh.size() <= face_count_word) return false;
    const int64_t f = mesh[face_count_word];
    if (f < 0 || int64_t(mesh.size() - face_count_word - 1) / TRIANGLE_WORDS < f) return false;
    const int32_t* index = mesh.data() + face_count_word + 1;
    // No early exit: the whole check is one compare per index in vector lanes.
    uint32_t outside = 0;
    for (int64_t k = 0; k < f * TRIANGLE_WORDS; ++k) outside |= uint32_t(index[k]) >= uint32_t(n);
    return outside == 0;
}

void transform_and_project(const int32_t* vertex, int n, const int32_t* m, projected_vertex* out,
                           depth_range& range) {
    for (int k = 0; k < n; ++k, vertex += VERTEX_WORDS) {
        const int32_t x = vertex[0], y = vertex[1], z = vertex[2];
        const int64_t tx = mul_fx12_trunc(m[0], x) + mul_fx12_trunc(m[1], y) + mul_fx12_trunc(m[2], z) +
                           TRANSLATION_TO_FX16 * m[3];
        const int64_t ty = mul_fx12_trunc(m[4], x) + mul_fx12_trunc(m[5], y) + mul_fx12_trunc(m[6], z) +
                           TRANSLATION_TO_FX16 * m[7];
        const int64_t tz = mul_fx12_trunc(m[8], x) + mul_fx12_trunc(m[9], y) + mul_fx12_trunc(m[10], z) +
                           TRANSLATION_TO_FX16 * m[11];
        projected_vertex& p = out[k];
        p.z = UNUSABLE_Z;
        if (tz > -NEAR_Z || tz <= FAR_Z) continue;
        if (tx > PROJECTABLE_LIMIT || tx < -PROJECTABLE_LIMIT || ty > PROJECTABLE_LIMIT || ty < -PROJECTABLE_LIMIT)
            continue;
        // |z'| = -z' here: the camera looks down -z.
        const int32_t distance = int32_t(-tz);
        int32_t sx = PROJECTION_SCALE * int32_t(tx), sy = -PROJECTION_SCALE * int32_t(ty);
        if constexpr (HARDWARE_DIVIDE) {
            sx = sx / distance + CENTRE_X;
            sy = sy / distance + CENTRE_Y;
        } else {
            // Without a divide instruction: one library division for both.
            const shared_divisor by_distance(distance);
            sx = by_distance.divide(sx) + CENTRE_X;
            sy = by_distance.divide(sy) + CENTRE_Y;
        }
        if (sx > SCREEN_GUARD || sx < -SCREEN_GUARD || sy > SCREEN_GUARD || sy < -SCREEN_GUARD) continue;
        p = {sx, sy, int32_t(tz)};
        range.nearest = std::max(range.nearest, p.z);
        range.farthest = std::min(range.farthest, p.z);
    }
}

}  // namespace mesh_detail

using namespace mesh_detail;

void matrix_identity() {
    std::fill(current_matrix, current_matrix + MATRIX_WORDS, 0);
    for (int k = 0; k < 4; ++k) current_matrix[5 * k] = FX12_ONE;
}

void matrix_multiply(int32_t m[MATRIX_WORDS], const int32_t n[MATRIX_WORDS]) {
    int32_t result[MATRIX_WORDS];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            int64_t sum = 0;
            for (int k = 0; k < 4; ++k) sum += mul_fx12_trunc(m[4 * i + k], n[4 * k + j]);
            result[4 * i + j] = saturate_int32(sum);
        }
    std::copy(result, result + MATRIX_WORDS, m);
}

void matrix_translate(float x, float y, float z) {
    // Single precision, as the matrix set-up always was.
    current_matrix[3] = trunc_to_int32(float(current_matrix[3]) + x * float(FX12_ONE));
    current_matrix[7] = trunc_to_int32(float(current_matrix[7]) + y * float(FX12_ONE));
    current_matrix[11] = trunc_to_int32(float(current_matrix[11]) + z * float(FX12_ONE));
}

void matrix_rotate_x(float angle) { rotate(AXIS_X, angle); }
void matrix_rotate_y(float angle) { rotate(AXIS_Y, angle); }
void matrix_rotate_z(float angle) { rotate(AXIS_Z, angle); }
