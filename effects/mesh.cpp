// Everything the mesh renderer owns happens here: the transform matrix, the
// depth buffer, and the transform, projection and filling of triangles.
#include "effects/mesh.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

#include "assets/catalogue.h"
#include "core/byte_order.h"
#include "core/fill_bytes.h"
#include "core/fixed.h"
#include "core/portable_math.h"

int32_t current_matrix[MATRIX_WORDS] = {
    FX12_ONE, 0, 0, 0,  //
    0, FX12_ONE, 0, 0,  //
    0, 0, FX12_ONE, 0,  //
    0, 0, 0, FX12_ONE,
};
int32_t zbuffer[PICTURE_BYTES];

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
// A row starts empty: left beyond any right, right before any left.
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

projected_vertex projected[MESH_MAX_VERTICES];

// A span's depth step without a division: n / count for count 1..320 is
// (n · ⌈2^36 / count⌉) >> 36 exactly while |n| < 2^27 (n · count < 2^36).
// Depth differences on a span stay below 10^8 < 2^27.
constexpr int RECIPROCAL_SHIFT = 36;
[[maybe_unused]] constexpr int32_t RECIPROCAL_EXACT_BELOW = 1 << 27;
struct reciprocal_lookup {
    uint64_t value[PICTURE_WIDTH + 1];
};
constexpr reciprocal_lookup span_reciprocal = [] {
    reciprocal_lookup table{};
    for (uint64_t d = 1; d <= PICTURE_WIDTH; ++d) table.value[d] = ((uint64_t(1) << RECIPROCAL_SHIFT) + d - 1) / d;
    return table;
}();

// n / count truncated toward zero, for count 1..320 and |n| < 2^27: span ends
// take their depths from the corners', all inside (FAR_Z, 0).
int32_t span_step(int32_t n, int32_t count) {
    assert(n < RECIPROCAL_EXACT_BELOW && n > -RECIPROCAL_EXACT_BELOW);
    // Signed: the product rounds down for n >= 0 and, biased by 2^36 − 1,
    // up for n < 0 (|n| · count < 2^36 keeps both exact), so no sign juggling.
    const int64_t product = int64_t(n) * int64_t(span_reciprocal.value[count]);
    constexpr int64_t ROUND_UP = (int64_t(1) << RECIPROCAL_SHIFT) - 1;
    return int32_t((product + ((product >> 63) & ROUND_UP)) >> RECIPROCAL_SHIFT);
}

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
    const int32_t c = trunc_to_int32(portable_cos(double(angle)) * FX12_ONE);
    const int32_t s = trunc_to_int32(portable_sin(double(angle)) * FX12_ONE);
    int32_t r[MATRIX_WORDS] = {FX12_ONE, 0, 0, 0, 0, FX12_ONE, 0, 0, 0, 0, FX12_ONE, 0, 0, 0, 0, FX12_ONE};
    switch (about) {
    case AXIS_X: r[5] = c; r[6] = -s; r[9] = s; r[10] = c; break;
    case AXIS_Y: r[0] = c; r[2] = s; r[8] = -s; r[10] = c; break;
    case AXIS_Z: r[0] = c; r[1] = -s; r[4] = s; r[5] = c; break;
    }
    matrix_multiply(current_matrix, r);
}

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

void transform_and_project(const int32_t* vertex, int n, const int32_t* m) {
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

// One edge down the screen in 16.16 x and in z, whole steps per row from its
// upper corner (a horizontal edge adds nothing to any row).
struct edge_walk {
    int32_t top, bottom;  // rows
    int32_t x, dx;        // x at row `top`, and per row
    int32_t z, dz;
};

bool start_edge(edge_walk& e, const projected_vertex& a, const projected_vertex& b) {
    if (a.y == b.y) return false;
    const projected_vertex& upper = a.y < b.y ? a : b;
    const projected_vertex& lower = a.y < b.y ? b : a;
    const int32_t dy = lower.y - upper.y;
    e.top = upper.y;
    e.bottom = lower.y;
    e.x = upper.x * FX16_ONE;
    e.dx = (lower.x * FX16_ONE - upper.x * FX16_ONE) / dy;
    e.z = upper.z;
    e.dz = (lower.z - upper.z) / dy;
    return true;
}

// The edge's x and z at row y, as many whole steps below its top.
struct edge_point {
    int32_t x, z;
};
edge_point edge_at(const edge_walk& e, int32_t y) {
    const int32_t rows_down = y - e.top;
    return {e.x + rows_down * e.dx, e.z + rows_down * e.dz};
}

// Per entry of the depth colour table, how many entries from it on (wrapping
// at 256) have its colour; EVERY_DEPTH when the whole table is one colour.
constexpr int32_t EVERY_DEPTH = std::numeric_limits<int32_t>::max();
int32_t same_colour_run[DEPTH_COLOUR_MASK + 1];

uint8_t runs_found_for[DEPTH_COLOUR_MASK + 1];
bool runs_found = false;

// The table back to front, looked up with depth − 1 in place of −depth:
// −d = ~(d − 1), and an arithmetic shift keeps the complement, so
// ((−d) >> s) & 255 = 255 − (((d − 1) >> s) & 255). The span loop then needs
// no negated depth of its own.
uint8_t colour_by_depth_less_one[DEPTH_COLOUR_MASK + 1];

void find_colour_runs(const uint8_t* table) {
    // Scenes draw several meshes with one table: find the runs once.
    if (runs_found && std::memcmp(runs_found_for, table, sizeof runs_found_for) == 0) return;
    std::memcpy(runs_found_for, table, sizeof runs_found_for);
    runs_found = true;
    for (int i = 0; i <= DEPTH_COLOUR_MASK; ++i) colour_by_depth_less_one[i] = table[DEPTH_COLOUR_MASK - i];
    constexpr int last = DEPTH_COLOUR_MASK;
    same_colour_run[last] = 1;
    for (int i = last - 1; i >= 0; --i) same_colour_run[i] = table[i] == table[i + 1] ? same_colour_run[i + 1] + 1 : 1;
    if (same_colour_run[0] > last) {
        std::fill(same_colour_run, same_colour_run + last + 1, EVERY_DEPTH);
        return;
    }
    // The run reaching the table's end carries on at its start.
    if (table[last] == table[0])
        for (int i = last; i >= 0 && table[i] == table[last]; --i) same_colour_run[i] += same_colour_run[0];
}

// What a span does with depths: test and write them, or (where every depth
// has the same colour, so that only coverage shows) neither.
enum span_depth { DEPTH_TESTED, DEPTH_IGNORED };

// Where every pixel of a triangle has one colour the span loop stores it
// without looking it up.
struct span_colour {
    const uint8_t* table;  // colour_by_depth_less_one
    uint8_t colour;
};

// One row's span between its left and right edge points; depth steps from
// left to right and the strict test keeps the first surface drawn at a depth.
// `row` is the row's first pixel. INSIDE: the triangle lies within the
// picture's columns, so no span needs clipping.
template <span_depth DEPTH, bool ONE_COLOUR, bool INSIDE>
inline void fill_span(int32_t row, edge_point l, edge_point r, uint8_t* dest, span_colour colours) {
    int32_t xl, xr;
    if (INSIDE) {
        xl = l.x >> FX16_SHIFT;
        xr = r.x >> FX16_SHIFT;
    } else {
        if (r.x < 0 || l.x > SPAN_X_LIMIT) return;
        // Clipping moves the ends but keeps their depths, as the edges left them.
        xl = std::max(l.x, 0) >> FX16_SHIFT;
        xr = (r.x > SPAN_X_LIMIT ? SPAN_X_LAST : r.x) >> FX16_SHIFT;
        if (xr < xl) return;
    }
    const int32_t count = xr - xl + 1;
    if (DEPTH == DEPTH_IGNORED) {
        fill_bytes(dest + row + xl, count, fill_pattern(colours.colour));
        return;
    }
    const int32_t step = span_step(r.z - l.z, count);
    int32_t depth = l.z;
    // Indexed from the span's end with n running up to 0: one counter for both
    // buffers. A span has at least one pixel.
    const intptr_t end = row + xr + 1;
    int32_t* z = zbuffer + end;
    uint8_t* pixel = dest + end;
    intptr_t n = -intptr_t(count);
    do {
        if (z[n] < depth) {
            pixel[n] = ONE_COLOUR ? colours.colour
                                  : colours.table[((depth - 1) >> DEPTH_COLOUR_SHIFT) & DEPTH_COLOUR_MASK];
            z[n] = depth;
        }
        depth += step;
    } while (++n != 0);
}

// Rows y0..y1 of a span from `l` to `r`, whose x is the larger on every one.
template <span_depth DEPTH, bool ONE_COLOUR, bool INSIDE>
void fill_ordered_rows(edge_point l, int32_t ldx, int32_t ldz, edge_point r, int32_t rdx, int32_t rdz, int32_t y0,
                       int32_t y1, uint8_t* dest, span_colour colours) {
    const int32_t end_row = (y1 + 1) * PICTURE_WIDTH;
    for (int32_t row = y0 * PICTURE_WIDTH; row != end_row; row += PICTURE_WIDTH) {
        fill_span<DEPTH, ONE_COLOUR, INSIDE>(row, l, r, dest, colours);
        l.x += ldx;
        l.z += ldz;
        r.x += rdx;
        r.z += rdz;
    }
}

// Rows y0..y1 crossed by exactly two edges, `first` before `second` in the
// triangle's edge order: the left end is the smaller x, the first edge's on a tie.
template <span_depth DEPTH, bool ONE_COLOUR, bool INSIDE>
void fill_rows(const edge_walk& first, const edge_walk& second, int32_t y0, int32_t y1, uint8_t* dest,
               span_colour colours) {
    const auto row_span = [&](int32_t y) {
        const edge_point a = edge_at(first, y), b = edge_at(second, y);
        fill_span<DEPTH, ONE_COLOUR, INSIDE>(y * PICTURE_WIDTH, b.x < a.x ? b : a, b.x > a.x ? b : a, dest, colours);
    };
    // How far the second edge lies right of the first: a straight line over
    // the rows, so where it has one sign at both ends of a run of rows the
    // edges keep their order on all of them and no row needs to compare.
    const auto gap = [&](int32_t y) { return int64_t(edge_at(second, y).x) - edge_at(first, y).x; };
    // A row where the edges meet is one pixel at the first edge's depth,
    // which a left first edge gives anyway, and a left second edge too where
    // the depths also meet (as at a shared corner).
    const int64_t gap_first = gap(y0), gap_last = gap(y1);
    const auto depths_meet = [&](int32_t y) { return edge_at(first, y).z == edge_at(second, y).z; };
    if (gap_first >= 0 && gap_last >= 0) {
        fill_ordered_rows<DEPTH, ONE_COLOUR, INSIDE>(edge_at(first, y0), first.dx, first.dz, edge_at(second, y0),
                                                     second.dx, second.dz, y0, y1, dest, colours);
        return;
    }
    if (gap_first <= 0 && gap_last <= 0 && (gap_first != 0 || depths_meet(y0)) && (gap_last != 0 || depths_meet(y1))) {
        fill_ordered_rows<DEPTH, ONE_COLOUR, INSIDE>(edge_at(second, y0), second.dx, second.dz, edge_at(first, y0),
                                                     first.dx, first.dz, y0, y1, dest, colours);
        return;
    }
    // Otherwise the edges cross, or meet at different depths, at the first
    // or last row: those go on their own.
    if (gap(y0) == 0) {
        row_span(y0);
        if (++y0 > y1) return;
    }
    const int64_t gap_top = gap(y0);
    const bool last_apart = (gap(y1) > 0) == (gap_top > 0) && gap(y1) != 0;
    const int32_t y_end = last_apart ? y1 : y1 - 1;
    if (y0 <= y_end) {
        if ((gap(y_end) > 0) != (gap_top > 0) || gap(y_end) == 0) {
            for (int32_t y = y0; y <= y_end; ++y) row_span(y);
        } else {
            const edge_point a = edge_at(first, y0), b = edge_at(second, y0);
            if (gap_top > 0)
                fill_ordered_rows<DEPTH, ONE_COLOUR, INSIDE>(a, first.dx, first.dz, b, second.dx, second.dz, y0, y_end,
                                                             dest, colours);
            else
                fill_ordered_rows<DEPTH, ONE_COLOUR, INSIDE>(b, second.dx, second.dz, a, first.dx, first.dz, y0, y_end,
                                                             dest, colours);
        }
    }
    if (!last_apart) row_span(y1);
}

template <span_depth DEPTH, bool ONE_COLOUR, bool INSIDE>
void fill_triangle(const edge_walk* edges, int n, int32_t min_y, int32_t mid_y, int32_t max_y, uint8_t* dest,
                   span_colour colours) {
    const int32_t first_row = std::max(min_y, 0), last_row = std::min(max_y, PICTURE_HEIGHT - 1);
    // Above and below the middle corner each row meets two edges (those
    // covering it); the middle corner's row meets every sloping edge.
    const auto covering = [&](int32_t y0, int32_t y1, int which[2]) {
        int found = 0;
        for (int k = 0; k < n; ++k)
            if (edges[k].top <= y0 && edges[k].bottom >= y1) which[found++] = k;
    };
    int pair[2];
    if (first_row < mid_y) {
        const int32_t y1 = std::min(mid_y - 1, last_row);
        covering(first_row, y1, pair);
        fill_rows<DEPTH, ONE_COLOUR, INSIDE>(edges[pair[0]], edges[pair[1]], first_row, y1, dest, colours);
    }
    if (mid_y >= first_row && mid_y <= last_row) {
        // Left is the smallest x, right the largest, the earlier edge on a tie.
        edge_point l{ROW_EMPTY_LEFT, 0}, r{ROW_EMPTY_RIGHT, 0};
        for (int k = 0; k < n; ++k) {
            if (edges[k].top > mid_y || edges[k].bottom < mid_y) continue;
            const edge_point e = edge_at(edges[k], mid_y);
            if (e.x < l.x) l = e;
            if (e.x > r.x) r = e;
        }
        fill_span<DEPTH, ONE_COLOUR, INSIDE>(mid_y * PICTURE_WIDTH, l, r, dest, colours);
    }
    if (last_row > mid_y) {
        const int32_t y0 = std::max(mid_y + 1, first_row);
        covering(y0, last_row, pair);
        fill_rows<DEPTH, ONE_COLOUR, INSIDE>(edges[pair[0]], edges[pair[1]], y0, last_row, dest, colours);
    }
}

template <span_depth DEPTH>
void draw_triangle(const projected_vertex& p0, const projected_vertex& p1, const projected_vertex& p2,
                   uint8_t* dest, const uint8_t* depth_colour_table) {
    if (p0.z == UNUSABLE_Z || p1.z == UNUSABLE_Z || p2.z == UNUSABLE_Z) return;
    // Counter-clockwise on the screen (y down) is a front face.
    if ((p1.x - p0.x) * (p0.y - p2.y) + (p1.y - p0.y) * (p2.x - p0.x) <= 0) return;
    const int32_t min_y = std::min({p0.y, p1.y, p2.y});
    const int32_t max_y = std::max({p0.y, p1.y, p2.y});
    if (min_y > PICTURE_HEIGHT - 1 || max_y < 0) return;
    // Edge positions lie between their corners: wholly left or right of the
    // picture fills no span.
    if (std::max({p0.x, p1.x, p2.x}) < 0 || std::min({p0.x, p1.x, p2.x}) > PICTURE_WIDTH - 1) return;
    // The edges in their order; a front face is never flat, so at most one is horizontal.
    edge_walk edges[3];
    int n = 0;
    n += start_edge(edges[n], p0, p1);
    n += start_edge(edges[n], p1, p2);
    n += start_edge(edges[n], p2, p0);
    const int32_t mid_y = p0.y + p1.y + p2.y - min_y - max_y;
    // Every depth drawn lies between the corners' (edge and span steps are
    // truncated toward zero), and the colour band grows with -z.
    const int32_t nearest_band = (-std::max({p0.z, p1.z, p2.z})) >> DEPTH_COLOUR_SHIFT;
    const int32_t farthest_band = (-std::min({p0.z, p1.z, p2.z})) >> DEPTH_COLOUR_SHIFT;
    const int32_t first_entry = nearest_band & DEPTH_COLOUR_MASK;
    // Edge and span ends lie between the corners too.
    const bool inside = std::min({p0.x, p1.x, p2.x}) >= 0 && std::max({p0.x, p1.x, p2.x}) <= PICTURE_WIDTH - 1;
    const bool one_colour = farthest_band - nearest_band < same_colour_run[first_entry];
    const span_colour colours = one_colour ? span_colour{nullptr, depth_colour_table[first_entry]}
                                           : span_colour{colour_by_depth_less_one, 0};
    if (one_colour) {
        if (inside)
            fill_triangle<DEPTH, true, true>(edges, n, min_y, mid_y, max_y, dest, colours);
        else
            fill_triangle<DEPTH, true, false>(edges, n, min_y, mid_y, max_y, dest, colours);
    } else if constexpr (DEPTH == DEPTH_TESTED) {
        if (inside)
            fill_triangle<DEPTH, false, true>(edges, n, min_y, mid_y, max_y, dest, colours);
        else
            fill_triangle<DEPTH, false, false>(edges, n, min_y, mid_y, max_y, dest, colours);
    }
}

// Draws a mesh through matrix `m`.
template <span_depth DEPTH>
void draw_triangles(std::span<const int32_t> mesh, const int32_t* m, uint8_t* dest, const uint8_t* depth_colour_table) {
    if (!mesh_is_valid(mesh)) return;
    const int n = mesh[0];
    transform_and_project(mesh.data() + MESH_HEADER_WORDS, n, m);
    const size_t face_count_word = MESH_HEADER_WORDS + VERTEX_WORDS * size_t(n);
    const int f = mesh[face_count_word];
    const int32_t* index = mesh.data() + face_count_word + 1;
    for (int k = 0; k < f; ++k, index += TRIANGLE_WORDS)
        draw_triangle<DEPTH>(projected[index[0]], projected[index[1]], projected[index[2]], dest, depth_colour_table);
}

}  // namespace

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

void clear_zbuffer() {
    // Row by row from one empty row: the library's block copy is far quicker
    // than a word-by-word fill.
    static int32_t empty_row[PICTURE_WIDTH];
    if (empty_row[0] != ZBUFFER_EMPTY) std::fill(empty_row, empty_row + PICTURE_WIDTH, ZBUFFER_EMPTY);
    for (int y = 0; y < PICTURE_HEIGHT; ++y) std::memcpy(zbuffer + y * PICTURE_WIDTH, empty_row, sizeof empty_row);
}

void draw_mesh(std::span<const int32_t> mesh, uint8_t* dest, const uint8_t* depth_colour_table) {
    find_colour_runs(depth_colour_table);
    draw_triangles<DEPTH_TESTED>(mesh, current_matrix, dest, depth_colour_table);
}

void draw_meshes(std::span<const placed_mesh> meshes, uint8_t* dest, const uint8_t* depth_colour_table) {
    find_colour_runs(depth_colour_table);
    // With one colour at every depth only the triangles' coverage shows.
    const bool one_colour = same_colour_run[0] == EVERY_DEPTH;
    if (!one_colour) clear_zbuffer();
    for (const placed_mesh& placed : meshes) {
        if (one_colour)
            draw_triangles<DEPTH_IGNORED>(placed.mesh, placed.matrix, dest, depth_colour_table);
        else
            draw_triangles<DEPTH_TESTED>(placed.mesh, placed.matrix, dest, depth_colour_table);
    }
}

// Meshes are stored as little-endian words, except the spiked ball, which
// start-up turns to native order. A big-endian processor reads the others
// through native copies, made once each in a fixed pool (nothing is allocated
// while frames run); a mesh that does not fit gets no words and draws nothing.
std::span<const int32_t> mesh_words(const uint8_t* begin, const uint8_t* end) {
    const size_t count = size_t(end - begin) / sizeof(int32_t);
    if constexpr (std::endian::native == std::endian::big) {
        if (begin != asset_spiked_ball) {
            constexpr size_t POOL_WORDS = 4096, POOL_MESHES = 8;
            struct native_copy {
                const uint8_t* begin;
                size_t first, count;
            };
            static int32_t pool[POOL_WORDS];
            static native_copy copies[POOL_MESHES];
            static size_t copy_count = 0, used = 0;
            for (size_t k = 0; k < copy_count; ++k)
                if (copies[k].begin == begin && copies[k].count == count) return {pool + copies[k].first, count};
            if (copy_count == POOL_MESHES || count > POOL_WORDS - used) return {};
            for (size_t i = 0; i < count; ++i) pool[used + i] = int32_t(read_le32(begin + 4 * i));
            copies[copy_count++] = {begin, used, count};
            used += count;
            return {pool + used - count, count};
        }
    }
    return {reinterpret_cast<const int32_t*>(begin), count};
}
