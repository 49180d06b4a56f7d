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

// 32-bit ARM (the handheld): a 64-bit sum takes two instructions, a
// truncated 64-bit quotient several, and there are no vector lanes. There,
// vertices are transformed in single multiplies where that is exact, and
// indices checked a triangle at a time; elsewhere wide products cost no more
// and the check runs in vector lanes.
#if defined(__arm__)
constexpr bool SCALAR_WORDS = true;
#else
constexpr bool SCALAR_WORDS = false;
#endif

// Vertices whose words all have magnitudes of at most 2^k, through a matrix
// whose nine rotation entries keep every product m·v within 32 bits and
// whose translation is at most 2^26 (1/4096 units), give the same sums in
// 32 bits as in 64: each truncated product is below 2^19, three of them and
// 16·2^26 below 2^31. The bound 2^k for one matrix, or 0 where its
// translation is too large; a vertex is within it when the ones' complement
// magnitudes of its words, or'ed, are below it.
constexpr int64_t NARROW_TRANSLATION_LIMIT = int64_t(1) << 26;
[[maybe_unused]] uint32_t narrow_vertex_bound(const int32_t* m) {
    for (const int k : {3, 7, 11})
        if (m[k] > NARROW_TRANSLATION_LIMIT || m[k] < -NARROW_TRANSLATION_LIMIT) return 0;
    int64_t largest = 0;
    for (const int k : {0, 1, 2, 4, 5, 6, 8, 9, 10}) largest = std::max(largest, m[k] < 0 ? -int64_t(m[k]) : int64_t(m[k]));
    constexpr int64_t PRODUCT_LIMIT = std::numeric_limits<int32_t>::max();
    int k = 31;
    while (k > 0 && largest << k > PRODUCT_LIMIT) --k;
    return uint32_t(1) << k;
}
[[maybe_unused]] inline uint32_t ones_magnitude(int32_t v) { return uint32_t(v ^ (v >> 31)); }
// p / 4096 truncated toward zero: negative products biased by 4095 before the
// shift, the bias made from the sign alone (two instructions, no compare).
[[maybe_unused]] inline int32_t fx12_trunc(int32_t p) { return (p + int32_t(uint32_t(p >> 31) >> (32 - FX12_SHIFT))) >> FX12_SHIFT; }

enum axis { AXIS_X, AXIS_Y, AXIS_Z };

// current_matrix × R, R turning columns a and b (a < b) by c and s: R's other
// entries are 4096 on its diagonal and 0, whose products with an entry are
// exact, so every column but a and b keeps its entries (saturating changes
// nothing), and in those two each sum has two terms of the four that are
// not 0: the full product's words, from a quarter of its multiplies.
void rotate(axis about, float angle) {
    int32_t c, s;
    if (!sin_cos_fx12(angle, s, c)) {
        c = trunc_to_int32(portable_cos(double(angle)) * FX12_ONE);
        s = trunc_to_int32(portable_sin(double(angle)) * FX12_ONE);
    }
    // R[a][b] and R[b][a] of each turn (the other of the pair is its negative).
    int a = 1, b = 2;
    int32_t ab = -s, ba = s;
    switch (about) {
    case AXIS_X: break;
    case AXIS_Y: a = 0, b = 2, ab = s, ba = -s; break;
    case AXIS_Z: a = 0, b = 1, ab = -s, ba = s; break;
    }
    for (int i = 0; i < 4; ++i) {
        int32_t* row = current_matrix + 4 * i;
        const int32_t at_a = row[a], at_b = row[b];
        row[a] = saturate_int32(mul_fx12_trunc(at_a, c) + mul_fx12_trunc(at_b, ba));
        row[b] = saturate_int32(mul_fx12_trunc(at_a, ab) + mul_fx12_trunc(at_b, c));
    }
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
    const int32_t* const end = index + f * TRIANGLE_WORDS;
    // No early exit: the whole check is one compare per index, in vector
    // lanes or (see SCALAR_WORDS) three indices loaded at once.
    uint32_t outside = 0;
    if constexpr (SCALAR_WORDS) {
        for (; index != end; index += TRIANGLE_WORDS)
            outside |= (uint32_t(index[0]) >= uint32_t(n)) | (uint32_t(index[1]) >= uint32_t(n)) |
                       (uint32_t(index[2]) >= uint32_t(n));
    } else {
        for (; index != end; ++index) outside |= uint32_t(*index) >= uint32_t(n);
    }
    return outside == 0;
}

void transform_and_project(const int32_t* vertex, int n, const int32_t* m, projected_vertex* out,
                           depth_range& range) {
    const uint32_t narrow_below = SCALAR_WORDS ? narrow_vertex_bound(m) : 0;
    // Kept in registers: `range` might share memory with `out`.
    int32_t nearest = range.nearest, farthest = range.farthest;
    for (int k = 0; k < n; ++k, vertex += VERTEX_WORDS) {
        const int32_t x = vertex[0], y = vertex[1], z = vertex[2];
        projected_vertex& p = out[k];
        p = {0, 0, UNUSABLE_Z};
        int32_t tx, ty, tz;
        if (SCALAR_WORDS && (ones_magnitude(x) | ones_magnitude(y) | ones_magnitude(z)) < narrow_below) {
            // Single multiplies where there is no wide one to spare (see narrow_vertex_bound).
            tx = fx12_trunc(m[0] * x) + fx12_trunc(m[1] * y) + fx12_trunc(m[2] * z) + int32_t(TRANSLATION_TO_FX16) * m[3];
            ty = fx12_trunc(m[4] * x) + fx12_trunc(m[5] * y) + fx12_trunc(m[6] * z) + int32_t(TRANSLATION_TO_FX16) * m[7];
            tz = fx12_trunc(m[8] * x) + fx12_trunc(m[9] * y) + fx12_trunc(m[10] * z) + int32_t(TRANSLATION_TO_FX16) * m[11];
        } else {
            const int64_t wide_x = mul_fx12_trunc(m[0], x) + mul_fx12_trunc(m[1], y) + mul_fx12_trunc(m[2], z) +
                                   TRANSLATION_TO_FX16 * m[3];
            const int64_t wide_y = mul_fx12_trunc(m[4], x) + mul_fx12_trunc(m[5], y) + mul_fx12_trunc(m[6], z) +
                                   TRANSLATION_TO_FX16 * m[7];
            const int64_t wide_z = mul_fx12_trunc(m[8], x) + mul_fx12_trunc(m[9], y) + mul_fx12_trunc(m[10], z) +
                                   TRANSLATION_TO_FX16 * m[11];
            // Beyond 32 bits is beyond every limit below.
            if (wide_z > -NEAR_Z || wide_z <= FAR_Z) continue;
            if (wide_x > PROJECTABLE_LIMIT || wide_x < -PROJECTABLE_LIMIT || wide_y > PROJECTABLE_LIMIT ||
                wide_y < -PROJECTABLE_LIMIT)
                continue;
            tx = int32_t(wide_x), ty = int32_t(wide_y), tz = int32_t(wide_z);
        }
        if (tz > -NEAR_Z || tz <= FAR_Z) continue;
        if (tx > PROJECTABLE_LIMIT || tx < -PROJECTABLE_LIMIT || ty > PROJECTABLE_LIMIT || ty < -PROJECTABLE_LIMIT)
            continue;
        // |z'| = -z' here: the camera looks down -z.
        const int32_t distance = int32_t(-tz);
        int32_t sx = PROJECTION_SCALE * tx, sy = -PROJECTION_SCALE * ty;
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
        p = {sx, sy, tz};
        nearest = std::max(nearest, tz);
        farthest = std::min(farthest, tz);
    }
    range = {nearest, farthest};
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

void matrix_translate_fx12(int32_t x, int32_t y, int32_t z) {
    current_matrix[3] = saturate_int32(int64_t(current_matrix[3]) + x);
    current_matrix[7] = saturate_int32(int64_t(current_matrix[7]) + y);
    current_matrix[11] = saturate_int32(int64_t(current_matrix[11]) + z);
}

void matrix_rotate_x(float angle) { rotate(AXIS_X, angle); }
void matrix_rotate_y(float angle) { rotate(AXIS_Y, angle); }
void matrix_rotate_z(float angle) { rotate(AXIS_Z, angle); }
