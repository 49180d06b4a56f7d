// Everything the mesh renderer owns happens here: the transform matrix, the
// depth buffer, and the transform, projection and filling of triangles.
//
// Words used throughout:
//   depth   camera-space z' (16.16), negative in front of the camera; a larger
//           depth is nearer.
//   entry   a depth's place in the depth colour table, ((-depth) >> 10) & 255.
//   level   (depth - 1) >> 10: one per 1024 depth units, rising toward the
//           camera, never wrapping; its low byte is 255 - entry.
//   run     neighbouring entries (or levels) of one colour.
//   key     the rank of one run among those a frame's depths cross, nearer
//           higher; draw_meshes ranks pixels by key instead of by depth.
//   span    one row's pixels of a triangle, from its left edge to its right.
//   sink    what a triangle's spans become: depth-tested pixels, bits of a
//           key's coverage, or bytes of one colour.
//
// One walker (walk_triangle) finds every triangle's spans, whichever sink
// takes them, so that all ways of drawing cover the same pixels.
#include "effects/mesh.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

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

// Room for the vertices of a frame's meshes, transformed together where the
// depths they reach are needed before any is drawn.
constexpr int PROJECTED_VERTICES = 2 * MESH_MAX_VERTICES;
projected_vertex projected[PROJECTED_VERTICES];

// The nearest and farthest depth of usable vertices.
struct depth_range {
    int32_t nearest = std::numeric_limits<int32_t>::min();
    int32_t farthest = std::numeric_limits<int32_t>::max();
};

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
        const int32_t sx = PROJECTION_SCALE * int32_t(tx) / distance + CENTRE_X;
        const int32_t sy = -PROJECTION_SCALE * int32_t(ty) / distance + CENTRE_Y;
        if (sx > SCREEN_GUARD || sx < -SCREEN_GUARD || sy > SCREEN_GUARD || sy < -SCREEN_GUARD) continue;
        p = {sx, sy, int32_t(tz)};
        range.nearest = std::max(range.nearest, p.z);
        range.farthest = std::min(range.farthest, p.z);
    }
}

// ---- The walker -----------------------------------------------------------

// An edge's 16.16 x and its depth at a row, or their change per row.
struct edge_point {
    int32_t x, z;
};

// One edge down the screen, whole steps per row from its upper corner (a
// horizontal edge reaches no row of its own).
struct edge_walk {
    int32_t top, bottom;  // rows
    edge_point start;     // at row `top`
    edge_point step;      // per row, truncated toward zero
};

// The edge from `upper` down to `lower` (on a lower row); DEPTH: with its
// depths, which sinks that only cover need not pay a division for.
template <bool DEPTH>
edge_walk start_edge(const projected_vertex& upper, const projected_vertex& lower) {
    const int32_t dy = lower.y - upper.y;
    return {upper.y, lower.y, {upper.x * FX16_ONE, DEPTH ? upper.z : 0},
            {(lower.x * FX16_ONE - upper.x * FX16_ONE) / dy, DEPTH ? (lower.z - upper.z) / dy : 0}};
}

// The edge at row y, as many whole steps below its top (inside 32 bits: it
// lies between its corners there).
edge_point edge_at(const edge_walk& e, int32_t y) {
    const int32_t rows_down = y - e.top;
    return {e.start.x + rows_down * e.step.x, e.start.z + rows_down * e.step.z};
}

// A sink takes rows y..y+count-1 of a triangle at once, between a left edge
// point `l` and a right one `r` (given at row y, and their steps per row):
//   void rows(edge_point l, edge_point dl, edge_point r, edge_point dr, int32_t y, int32_t count)
// Each row's span runs from the column of l.x to that of r.x (x >> 16), with
// depths stepped from l.z; l.x <= r.x on every row of the run. A sink whose
// USES_DEPTH is false takes the ends in either order where they meet.

// Rows y0..y1 crossed by exactly two edges, `a` before `b` in the triangle's
// edge order. A row's left end is the edge with the smaller x, its right end
// the larger, and where the two meet the span is one pixel at a's depth: so a
// may be left wherever b.x >= a.x, and b wherever b.x < a.x or the depths
// meet as well. The gap b.x - a.x is a straight line over the rows, so at
// most one change of order splits them.
template <typename SINK>
void walk_between(const edge_walk& a, const edge_walk& b, int32_t y0, int32_t y1, SINK& sink) {
    const auto a_left = [&](int32_t from, int32_t to) {
        if (from <= to) sink.rows(edge_at(a, from), a.step, edge_at(b, from), b.step, from, to - from + 1);
    };
    const auto b_left = [&](int32_t from, int32_t to) {
        if (from <= to) sink.rows(edge_at(b, from), b.step, edge_at(a, from), a.step, from, to - from + 1);
    };
    const auto gap = [&](int32_t y) { return int64_t(edge_at(b, y).x) - edge_at(a, y).x; };
    const int64_t gap_first = gap(y0), gap_last = gap(y1);
    if (gap_first >= 0 && gap_last >= 0) return a_left(y0, y1);
    if (gap_first <= 0 && gap_last <= 0) {
        if constexpr (!SINK::USES_DEPTH) return b_left(y0, y1);
        // Negative between the ends: only an end row can meet at another depth.
        const auto apart = [&](int32_t y, int64_t g) { return g == 0 && edge_at(a, y).z != edge_at(b, y).z; };
        const bool first_apart = apart(y0, gap_first), last_apart = y1 > y0 && apart(y1, gap_last);
        if (first_apart) a_left(y0, y0);
        b_left(y0 + first_apart, y1 - last_apart);
        if (last_apart) a_left(y1, y1);
        return;
    }
    // The edges cross (truncated steps can carry them past each other near a
    // shared corner): the order changes once, where the gap changes sign.
    const int64_t per_row = int64_t(b.step.x) - a.step.x;
    if (gap_first > 0) {
        const int32_t last_a = y0 + int32_t(gap_first / -per_row);  // the last row with gap >= 0
        a_left(y0, last_a);
        b_left(last_a + 1, y1);
    } else {
        const int32_t first_a = y0 + int32_t((-gap_first + per_row - 1) / per_row);  // the first with gap >= 0
        b_left(y0, first_a - 1);
        a_left(first_a, y1);
    }
}

// Edge k runs from corner k to corner k + 1 (mod 3): the edge between two
// corners, by their numbers.
constexpr int EDGE_BETWEEN[3][3] = {{-1, 0, 2}, {0, -1, 1}, {2, 1, -1}};

// A front-facing triangle's spans on the picture's rows, handed to `sink`:
// above its middle corner each row lies between the two edges that reach it
// (the long edge, from the top corner to the bottom one, and the upper), below
// it between the long and the lower edge, and the middle corner's row between
// the leftmost and the rightmost of every sloping edge (the earlier edge on a
// tie). A front face is never flat, so the top and bottom rows differ.
template <typename SINK>
void walk_triangle(const projected_vertex& p0, const projected_vertex& p1, const projected_vertex& p2, SINK& sink) {
    constexpr bool DEPTH = SINK::USES_DEPTH;
    const projected_vertex* corner[3] = {&p0, &p1, &p2};
    int t = 0, m = 1, b = 2;  // corners from the top down
    if (corner[m]->y < corner[t]->y) std::swap(t, m);
    if (corner[b]->y < corner[m]->y) std::swap(m, b);
    if (corner[m]->y < corner[t]->y) std::swap(t, m);
    const projected_vertex &top = *corner[t], &mid = *corner[m], &bottom = *corner[b];
    assert(top.y < bottom.y);
    const bool has_upper = top.y < mid.y, has_lower = mid.y < bottom.y;
    const edge_walk long_edge = start_edge<DEPTH>(top, bottom);
    const edge_walk upper_edge = has_upper ? start_edge<DEPTH>(top, mid) : edge_walk{};
    const edge_walk lower_edge = has_lower ? start_edge<DEPTH>(mid, bottom) : edge_walk{};
    const int long_order = EDGE_BETWEEN[t][b];
    // Rows y0..y1 between the long edge and another, the earlier in edge
    // order first (which only a sink that uses depths needs).
    const auto beside_long = [&](const edge_walk& other, int other_order, int32_t y0, int32_t y1) {
        if (!DEPTH || long_order < other_order)
            walk_between(long_edge, other, y0, y1, sink);
        else
            walk_between(other, long_edge, y0, y1, sink);
    };
    const int32_t first_row = std::max(top.y, 0), last_row = std::min(bottom.y, PICTURE_HEIGHT - 1);
    if (first_row < mid.y) beside_long(upper_edge, EDGE_BETWEEN[t][m], first_row, std::min(mid.y - 1, last_row));
    if (mid.y >= first_row && mid.y <= last_row) {
        // The long edge, the upper edge at its last row (its truncated steps
        // may stop short of the middle corner) and the lower edge at its first.
        const edge_point along = edge_at(long_edge, mid.y);
        const edge_point upper_end = has_upper ? edge_at(upper_edge, mid.y) : along;
        const edge_point lower_start = has_lower ? lower_edge.start : along;
        if constexpr (DEPTH) {
            edge_point at[3];
            bool sloping[3] = {false, false, false};
            at[long_order] = along;
            sloping[long_order] = true;
            if (has_upper) at[EDGE_BETWEEN[t][m]] = upper_end, sloping[EDGE_BETWEEN[t][m]] = true;
            if (has_lower) at[EDGE_BETWEEN[m][b]] = lower_start, sloping[EDGE_BETWEEN[m][b]] = true;
            edge_point l{ROW_EMPTY_LEFT, 0}, r{ROW_EMPTY_RIGHT, 0};
            for (int k = 0; k < 3; ++k) {
                if (!sloping[k]) continue;
                if (at[k].x < l.x) l = at[k];
                if (at[k].x > r.x) r = at[k];
            }
            sink.rows(l, {}, r, {}, mid.y, 1);
        } else {
            const edge_point l{std::min({along.x, upper_end.x, lower_start.x}), 0};
            const edge_point r{std::max({along.x, upper_end.x, lower_start.x}), 0};
            sink.rows(l, {}, r, {}, mid.y, 1);
        }
    }
    if (last_row > mid.y)
        beside_long(lower_edge, EDGE_BETWEEN[m][b], std::max(mid.y + 1, first_row), last_row);
}

// The columns between 16.16 x positions `lo` <= `hi` on a row; false where
// none is in the picture. Unless INSIDE (the triangle lies within the
// picture's columns), clipping moves the ends but keeps their depths, as the
// edges left them.
template <bool INSIDE>
inline bool span_columns(int32_t lo, int32_t hi, int32_t& xl, int32_t& xr) {
    if (!INSIDE) {
        if (hi < 0 || lo > SPAN_X_LIMIT) return false;
        lo = std::max(lo, 0);
        hi = std::min(hi, SPAN_X_LAST);
    }
    xl = lo >> FX16_SHIFT;
    xr = hi >> FX16_SHIFT;
    return true;
}

// ---- The depth colour table -----------------------------------------------

// What draw_mesh and draw_meshes need to know of a depth colour table,
// worked out once for as many calls as bring the same table.
struct depth_colours {
    uint8_t table[DEPTH_COLOUR_MASK + 1];  // the table it was worked out for
    bool known = false;
    // Every entry the same colour: only the triangles' coverage shows.
    bool one_colour;
    // The table by level (back to front), looked up with depth - 1 in place
    // of -depth: -d = ~(d - 1), and an arithmetic shift keeps the complement,
    // so ((-d) >> 10) & 255 = 255 - (((d - 1) >> 10) & 255). The span loop
    // then needs no negated depth of its own.
    uint8_t by_level[DEPTH_COLOUR_MASK + 1];
};

int32_t level_of(int32_t depth) { return (depth - 1) >> DEPTH_COLOUR_SHIFT; }

void learn_colours(depth_colours& c, const uint8_t* table) {
    if (c.known && std::memcmp(c.table, table, sizeof c.table) == 0) return;
    std::memcpy(c.table, table, sizeof c.table);
    c.known = true;
    constexpr int last = DEPTH_COLOUR_MASK;
    for (int i = 0; i <= last; ++i) c.by_level[i] = table[last - i];
    c.one_colour = std::all_of(table, table + last + 1, [&](uint8_t colour) { return colour == table[0]; });
}

depth_colours table_colours;

// ---- Sink: depth-tested pixels --------------------------------------------

// One span's pixels, stepping the depth from the left end; the strict test
// keeps the first surface drawn at a depth.
template <bool INSIDE>
struct tested_pixels {
    static constexpr bool USES_DEPTH = true;
    uint8_t* dest;
    int32_t* depths;
    const uint8_t* by_level;

    void span(int32_t row, edge_point l, edge_point r) const {
        int32_t xl, xr;
        if (!span_columns<INSIDE>(l.x, r.x, xl, xr)) return;
        const int32_t count = xr - xl + 1;
        const int32_t step = span_step(r.z - l.z, count);
        int32_t depth = l.z;
        // Indexed from the span's end with n running up to 0: one counter for
        // both buffers. A span has at least one pixel.
        const intptr_t end = row + xr + 1;
        int32_t* z = depths + end;
        uint8_t* pixel = dest + end;
        intptr_t n = -intptr_t(count);
        do {
            if (z[n] < depth) {
                pixel[n] = by_level[level_of(depth) & DEPTH_COLOUR_MASK];
                z[n] = depth;
            }
            depth += step;
        } while (++n != 0);
    }

    void rows(edge_point l, edge_point dl, edge_point r, edge_point dr, int32_t y, int32_t count) const {
        for (int32_t row = y * PICTURE_WIDTH; count != 0; --count, row += PICTURE_WIDTH) {
            span(row, l, r);
            l = {l.x + dl.x, l.z + dl.z};
            r = {r.x + dr.x, r.z + dr.z};
        }
    }
};

// ---- Sinks where coverage alone shows ------------------------------------

// Columns xl..xr of one row at a time, from the first row handed on.
struct byte_rows {
    uint8_t* dest;
    uint64_t pattern;
    uint8_t* row = nullptr;
    void start(int32_t y) { row = dest + y * PICTURE_WIDTH; }
    void next() { row += PICTURE_WIDTH; }
    void span(int32_t xl, int32_t xr) const { fill_bytes(row + uint32_t(xl), xr - xl + 1, pattern); }
};

// Depths ignored: each row's columns go to ROWS (bytes of one colour, or
// bits of one key's coverage).
template <bool INSIDE, typename ROWS>
struct covered {
    static constexpr bool USES_DEPTH = false;
    ROWS target;
    void rows(edge_point l, edge_point dl, edge_point r, edge_point dr, int32_t y, int32_t count) const {
        ROWS out = target;  // a copy the compiler may keep in registers
        out.start(y);
        for (int32_t lx = l.x, rx = r.x; count != 0; --count, out.next(), lx += dl.x, rx += dr.x) {
            int32_t xl, xr;
            if (span_columns<INSIDE>(lx, rx, xl, xr)) out.span(xl, xr);
        }
    }
};

// ---- Sink: keys -----------------------------------------------------------

// A pixel shows the colour of its nearest depth, and a depth's colour is a
// step function of it, so ranking depths by the run they fall in (nearer
// runs rank higher) gives every pixel the same colour as comparing the
// depths themselves: its highest key's colour. A frame's depths cross a few
// runs, so each key keeps a bitmap of the pixels it covers. A span sets bits
// there, in any order, without testing a depth or touching a pixel (one whose
// ends have different keys is split where its stepped depth crosses from one
// to the next); at the end each pixel takes the colour of the highest key
// covering it.
constexpr int KEYS = 32;
// Levels one frame's keys may reach over: 64 world units of depth.
constexpr int32_t KEYED_LEVELS = 4096;
constexpr int BITMAP_WORD_SHIFT = 6;  // 64 pixels a word; a row is five words
constexpr int BITMAP_WORD_BITS = 1 << BITMAP_WORD_SHIFT;
constexpr int BITMAP_WORDS = PICTURE_BYTES / BITMAP_WORD_BITS;
constexpr int ROW_WORDS = PICTURE_WIDTH / BITMAP_WORD_BITS;
static_assert(PICTURE_WIDTH % BITMAP_WORD_BITS == 0, "rows start on whole words");

// One frame's keys.
struct depth_keys {
    int count;
    uint8_t colour[KEYS];
    // Each key's lowest depth: the first of its lowest level.
    int32_t start_depth[KEYS];
    // Rows each key may have bits in: first and last (the triangles' rows,
    // which may reach beyond the picture's).
    int32_t first_row[KEYS], last_row[KEYS];
    // A depth's key: by_level[level - the frame's lowest level].
    uint8_t by_level[KEYED_LEVELS];
    // Pixels each key covers; all clear between frames (painting clears them).
    uint64_t coverage[KEYS][BITMAP_WORDS];
    // While painting: the pixels a higher key has painted, and where the
    // keys have two colours, those showing the second ([1]; [0] gathers the
    // first's and is never read).
    uint64_t painted[BITMAP_WORDS];
    uint64_t shows_colour[2][BITMAP_WORDS];
};

depth_keys frame_keys;

// The lowest level's first depth is start_depth[0], so this indexes by_level.
uint8_t key_of(const depth_keys& keys, int32_t depth) {
    return keys.by_level[(depth - keys.start_depth[0]) >> DEPTH_COLOUR_SHIFT];
}

// Keys for the depths from `farthest` to `nearest`; false where they cross
// more runs than keys can rank, or more levels than by_level holds.
bool prepare_keys(depth_keys& keys, const depth_colours& colours, depth_range range) {
    const int32_t nearest = range.nearest, farthest = range.farthest;
    if (nearest < farthest) {  // no usable vertex: nothing can be drawn
        keys.count = 0;
        return true;
    }
    const int32_t lowest = level_of(farthest), highest = level_of(nearest);
    if (highest - lowest >= KEYED_LEVELS) return false;
    // Keys rise by one wherever the colour changes, nearer being higher.
    int key = 0;
    uint8_t colour = colours.by_level[lowest & DEPTH_COLOUR_MASK];
    keys.colour[key] = colour;
    keys.start_depth[key] = lowest * (1 << DEPTH_COLOUR_SHIFT) + 1;
    for (int32_t level = lowest; level <= highest; ++level) {
        const uint8_t here = colours.by_level[level & DEPTH_COLOUR_MASK];
        if (here != colour) {
            if (++key == KEYS) return false;
            colour = here;
            keys.colour[key] = colour;
            keys.start_depth[key] = level * (1 << DEPTH_COLOUR_SHIFT) + 1;
        }
        keys.by_level[level - lowest] = uint8_t(key);
    }
    keys.count = key + 1;
    std::fill(keys.first_row, keys.first_row + keys.count, PICTURE_HEIGHT);
    std::fill(keys.last_row, keys.last_row + keys.count, -1);
    return true;
}

// Per column of a row: its word's bits from it on, and up to it.
struct column_masks {
    uint64_t from[PICTURE_WIDTH], to[PICTURE_WIDTH];
};
constexpr column_masks masks_by_column = [] {
    column_masks masks{};
    for (int x = 0; x < PICTURE_WIDTH; ++x) {
        const int bit = x % BITMAP_WORD_BITS;
        masks.from[x] = ~uint64_t(0) << bit;
        masks.to[x] = ~uint64_t(0) >> (BITMAP_WORD_BITS - 1 - bit);
    }
    return masks;
}();

// Words w0 < w1 of a row: the first from a bit on, the last up to one.
[[gnu::noinline]] void cover_words(uint64_t* row_words, uint32_t w0, uint32_t w1, uint64_t from, uint64_t to) {
    row_words[w0] |= from;
    for (uint32_t w = w0 + 1; w < w1; ++w) row_words[w] = ~uint64_t(0);
    row_words[w1] |= to;
}

// Columns xl..xr (xl <= xr) of a row whose words start at `row_words`.
inline void cover_columns(uint64_t* row_words, int32_t xl, int32_t xr) {
    // Unsigned columns index without a sign extension.
    const uint32_t left = uint32_t(xl), right = uint32_t(xr);
    const uint32_t w0 = left >> BITMAP_WORD_SHIFT, w1 = right >> BITMAP_WORD_SHIFT;
    const uint64_t from = masks_by_column.from[left], to = masks_by_column.to[right];
    if (w0 == w1) [[likely]]
        row_words[w0] |= from & to;
    else
        cover_words(row_words, w0, w1, from, to);
}

// One key's coverage as the rows of a `covered` sink.
struct bitmap_rows {
    uint64_t* bitmap;
    uint64_t* words = nullptr;
    void start(int32_t y) { words = bitmap + y * ROW_WORDS; }
    void next() { words += ROW_WORDS; }
    void span(int32_t xl, int32_t xr) const { cover_columns(words, xl, xr); }
};

// A span at columns xl..xr whose ends' keys (`key`, `last_key`) differ, on
// the row whose words start at `words`, from depth `left` to `right`. Every
// depth of a span lies between its ends' (its step is truncated toward zero),
// so keys change monotonically along it, toward the right end's: each run of
// one key ends where the stepped depth first crosses into the next key, one
// division per change.
inline void split_span(depth_keys& keys, int32_t words, int32_t xl, int32_t xr, int32_t left, int32_t right,
                       int key, int last_key) {
    const int32_t count = xr - xl + 1;
    const int32_t step = span_step(right - left, count);
    int32_t start = xl;
    // A step of 0 (ends less than `count` apart) keeps every pixel at the
    // left end's depth; otherwise its sign is the keys' direction.
    if (step > 0) {
        for (int next = key + 1; next <= last_key; ++next) {
            // left + k·step reaches the next key's lowest depth from k on.
            const int32_t split = (keys.start_depth[next] - left + step - 1) / step;
            if (split >= count) break;
            if (xl + split > start) cover_columns(keys.coverage[key] + words, start, xl + split - 1);
            start = xl + split;
            key = next;
        }
    } else if (step < 0) {
        for (int next = key - 1; next >= last_key; --next) {
            // left + k·step falls below this key's lowest depth from k on.
            const int32_t split = (left - keys.start_depth[next + 1] - step) / -step;
            if (split >= count) break;
            if (xl + split > start) cover_columns(keys.coverage[key] + words, start, xl + split - 1);
            start = xl + split;
            key = next;
        }
    }
    cover_columns(keys.coverage[key] + words, start, xr);
}

// Spans whose ends' keys are neighbours (the common case of split_span):
// the pixels before the first whose stepped depth is past the boundary keep
// the left end's key, the rest take the right end's; at least the first
// pixel keeps it. `toward` is the right end's direction (+1 nearer, -1
// farther), and `last_left` the last depth that way in the left end's key:
// one below the right key's first depth, or the left key's first.
struct one_change {
    uint64_t* left_bits;
    uint64_t* right_bits;
    int32_t toward, last_left;

    one_change(depth_keys& keys, int key, int last_key)
        : left_bits(keys.coverage[key]), right_bits(keys.coverage[last_key]), toward(key < last_key ? 1 : -1),
          last_left(key < last_key ? keys.start_depth[last_key] - 1 : keys.start_depth[key]) {}

    void split(int32_t words, int32_t xl, int32_t xr, int32_t left, int32_t right) const {
        const int32_t count = xr - xl + 1;
        const int32_t step = toward * span_step(right - left, count);
        const int32_t split = step > 0 ? toward * (last_left - left) / step + 1 : count;
        if (split < count) {
            cover_columns(left_bits + words, xl, xl + split - 1);
            cover_columns(right_bits + words, xl + split, xr);
        } else {
            cover_columns(left_bits + words, xl, xr);
        }
    }
};

// How many rows, from one whose edge depth is `z` with key `key`, the edge
// keeps that key while its depth steps by `dz` a row (at least one; "every
// row" where it never changes).
inline int32_t rows_in_key(const depth_keys& keys, int32_t z, int32_t dz, int key) {
    constexpr int32_t EVERY_ROW = std::numeric_limits<int32_t>::max();
    if (dz > 0) return key + 1 < keys.count ? (keys.start_depth[key + 1] - z + dz - 1) / dz : EVERY_ROW;
    if (dz < 0) return key > 0 ? (z - keys.start_depth[key] - dz) / -dz : EVERY_ROW;
    return EVERY_ROW;
}

// Spans of a triangle whose depths cross a change of key, as bits of the
// keys' coverage. Rows go in runs over which both ends keep their keys:
// where the two keys are one, the whole run only covers, like a one-key
// triangle's; otherwise each row's span is split.
template <bool INSIDE>
struct keyed {
    static constexpr bool USES_DEPTH = true;
    depth_keys& keys;

    // One row's span, its ends' keys given.
    void span(int32_t words, edge_point l, edge_point r, int key, int last_key) const {
        int32_t xl, xr;
        if (!span_columns<INSIDE>(l.x, r.x, xl, xr)) return;
        if (key == last_key) {
            cover_columns(keys.coverage[key] + words, xl, xr);
        } else if (key + 1 == last_key || key == last_key + 1) {
            const one_change change(keys, key, last_key);
            change.split(words, xl, xr, l.z, r.z);
        } else {
            split_span(keys, words, xl, xr, l.z, r.z, key, last_key);
        }
    }

    void rows(edge_point l, edge_point dl, edge_point r, edge_point dr, int32_t y, int32_t count) const {
        int32_t words = y * ROW_WORDS;
        int key = key_of(keys, l.z), last_key = key_of(keys, r.z);
        if (count == 1) return span(words, l, r, key, last_key);
        int32_t left_rows = rows_in_key(keys, l.z, dl.z, key), right_rows = rows_in_key(keys, r.z, dr.z, last_key);
        for (;;) {
            const int32_t run = std::min({left_rows, right_rows, count});
            if (key == last_key) {
                covered<INSIDE, bitmap_rows>{{keys.coverage[key]}}.rows(l, dl, r, dr, y, run);
            } else if (key + 1 == last_key || key == last_key + 1) {
                const one_change change(keys, key, last_key);
                edge_point a = l, b = r;
                for (int32_t w = words, end = words + run * ROW_WORDS; w != end; w += ROW_WORDS) {
                    int32_t xl, xr;
                    if (span_columns<INSIDE>(a.x, b.x, xl, xr)) change.split(w, xl, xr, a.z, b.z);
                    a = {a.x + dl.x, a.z + dl.z};
                    b = {b.x + dr.x, b.z + dr.z};
                }
            } else {
                edge_point a = l, b = r;
                for (int32_t w = words, end = words + run * ROW_WORDS; w != end; w += ROW_WORDS) {
                    span(w, a, b, key, last_key);
                    a = {a.x + dl.x, a.z + dl.z};
                    b = {b.x + dr.x, b.z + dr.z};
                }
            }
            count -= run;
            if (count == 0) return;
            y += run;
            words += run * ROW_WORDS;
            l = {l.x + run * dl.x, l.z + run * dl.z};
            r = {r.x + run * dr.x, r.z + run * dr.z};
            left_rows -= run;
            right_rows -= run;
            if (left_rows == 0) {
                key = key_of(keys, l.z);
                left_rows = rows_in_key(keys, l.z, dl.z, key);
            }
            if (right_rows == 0) {
                last_key = key_of(keys, r.z);
                right_rows = rows_in_key(keys, r.z, dr.z, last_key);
            }
        }
    }
};

// Each byte of bits as eight bytes of 0xFF where a bit is set, in memory order.
struct byte_masks {
    uint8_t lanes[256][8];
};
constexpr byte_masks bits_to_bytes = [] {
    byte_masks masks{};
    for (int b = 0; b < 256; ++b)
        for (int j = 0; j < 8; ++j) masks.lanes[b][j] = (b >> j) & 1 ? 0xFF : 0;
    return masks;
}();

// The pixels from `pixels` whose bits are set in `bits` take the colour,
// eight at a time where any of eight is set.
inline void paint_bits(uint8_t* pixels, uint64_t bits, uint64_t colour8) {
    do {
        const int lane = std::countr_zero(bits) & ~7;
        const uint8_t eight = uint8_t(bits >> lane);
        bits &= ~(uint64_t(0xFF) << lane);
        uint64_t shown = colour8;
        if (eight != 0xFF) {
            uint64_t mask;
            std::memcpy(&mask, bits_to_bytes.lanes[eight], sizeof mask);
            std::memcpy(&shown, pixels + lane, sizeof shown);
            shown ^= (shown ^ colour8) & mask;
        }
        std::memcpy(pixels + lane, &shown, sizeof shown);
    } while (bits != 0);
}


// Every pixel a key covers takes the colour of the highest key covering it;
// the bitmaps are left clear.
void paint_keys(depth_keys& keys, uint8_t* dest) {
    // Most tables have two colours: then the keys only sort out which pixels
    // show which, and one pass over the covered words paints them.
    uint8_t colours[2] = {keys.colour[0], keys.colour[0]};
    bool two = true;
    for (int k = 0; k < keys.count && two; ++k) {
        if (keys.colour[k] == colours[0]) continue;
        if (colours[1] == colours[0]) colours[1] = keys.colour[k];
        else two = keys.colour[k] == colours[1];
    }
    int32_t top = PICTURE_HEIGHT, bottom = -1;
    bool first = true;
    for (int k = keys.count - 1; k >= 0; --k) {
        // The rows are the triangles', which may reach beyond the picture's.
        const int32_t first_row = std::max(keys.first_row[k], 0);
        const int32_t last_row = std::min(keys.last_row[k], PICTURE_HEIGHT - 1);
        if (first_row > last_row) continue;
        top = std::min(top, first_row);
        bottom = std::max(bottom, last_row);
        uint64_t* bitmap = keys.coverage[k];
        const int32_t end = (last_row + 1) * ROW_WORDS;
        if (first) {
            // The highest key drawn paints all it covers; nothing is painted elsewhere yet.
            std::fill(keys.painted, keys.painted + BITMAP_WORDS, 0);
            if (two) std::fill(keys.shows_colour[1], keys.shows_colour[1] + BITMAP_WORDS, 0);
            first = false;
        }
        if (two) {
            uint64_t* shows = keys.shows_colour[keys.colour[k] == colours[1] && colours[1] != colours[0]];
            for (int32_t w = first_row * ROW_WORDS; w != end; ++w) {
                const uint64_t bits = bitmap[w];
                if (bits == 0) continue;
                bitmap[w] = 0;
                shows[w] |= bits & ~keys.painted[w];
                keys.painted[w] |= bits;
            }
            continue;
        }
        const uint64_t colour8 = fill_pattern(keys.colour[k]);
        for (int32_t w = first_row * ROW_WORDS; w != end; ++w) {
            const uint64_t bits = bitmap[w];
            if (bits == 0) continue;
            bitmap[w] = 0;
            const uint64_t shown = bits & ~keys.painted[w];
            keys.painted[w] |= bits;
            if (shown != 0) paint_bits(dest + w * BITMAP_WORD_BITS, shown, colour8);
        }
    }
    if (!two || first) return;
    const uint64_t first8 = fill_pattern(colours[0]), change8 = first8 ^ fill_pattern(colours[1]);
    const int32_t end = (bottom + 1) * ROW_WORDS;
    for (int32_t w = top * ROW_WORDS; w != end; ++w) {
        uint64_t any = keys.painted[w];
        if (any == 0) continue;
        uint64_t second = keys.shows_colour[1][w];
        uint8_t* pixels = dest + w * BITMAP_WORD_BITS;
        for (int lane = 0; lane != BITMAP_WORD_BITS; lane += 8, any >>= 8, second >>= 8) {
            const uint8_t eight = uint8_t(any);
            if (eight == 0) continue;
            uint64_t second_mask, shown = first8;
            std::memcpy(&second_mask, bits_to_bytes.lanes[uint8_t(second)], sizeof second_mask);
            if (eight != 0xFF) {
                uint64_t mask;
                std::memcpy(&mask, bits_to_bytes.lanes[eight], sizeof mask);
                std::memcpy(&shown, pixels + lane, sizeof shown);
                shown ^= (shown ^ first8) & mask;
            }
            shown ^= change8 & second_mask;
            std::memcpy(pixels + lane, &shown, sizeof shown);
        }
    }
}
// ---- Triangles and meshes -------------------------------------------------

// How a frame's triangles treat depths: test and write them in a depth
// buffer; rank them by key; or (where every depth has the same colour, so
// that only coverage shows) neither.
enum depth_use { DEPTH_TESTED, DEPTH_KEYED, DEPTH_IGNORED };

// Where one call's triangles go.
struct drawing {
    uint8_t* dest;
    const depth_colours& colours;
    int32_t* depths;    // DEPTH_TESTED
    depth_keys* keys;   // DEPTH_KEYED
};

// The triangle's spans into the sink that INSIDE (no span needs clipping)
// picks from the two made by `make`.
template <typename MAKE>
void walk_with(const projected_vertex& p0, const projected_vertex& p1, const projected_vertex& p2, bool inside,
               MAKE make) {
    if (inside) {
        auto sink = make(std::true_type{});
        walk_triangle(p0, p1, p2, sink);
    } else {
        auto sink = make(std::false_type{});
        walk_triangle(p0, p1, p2, sink);
    }
}

template <depth_use DEPTH>
void draw_triangle(const projected_vertex& p0, const projected_vertex& p1, const projected_vertex& p2,
                   const drawing& to) {
    if (p0.z == UNUSABLE_Z || p1.z == UNUSABLE_Z || p2.z == UNUSABLE_Z) return;
    // Counter-clockwise on the screen (y down) is a front face.
    if ((p1.x - p0.x) * (p0.y - p2.y) + (p1.y - p0.y) * (p2.x - p0.x) <= 0) return;
    const int32_t min_y = std::min({p0.y, p1.y, p2.y}), max_y = std::max({p0.y, p1.y, p2.y});
    if (min_y > PICTURE_HEIGHT - 1 || max_y < 0) return;
    // Edge and span ends lie between the corners: wholly left or right of the
    // picture fills nothing, and wholly within its columns needs no clipping.
    const int32_t min_x = std::min({p0.x, p1.x, p2.x}), max_x = std::max({p0.x, p1.x, p2.x});
    if (max_x < 0 || min_x > PICTURE_WIDTH - 1) return;
    const bool inside = min_x >= 0 && max_x <= PICTURE_WIDTH - 1;
    if constexpr (DEPTH == DEPTH_IGNORED) {
        const uint64_t pattern = fill_pattern(to.colours.table[0]);
        walk_with(p0, p1, p2, inside, [&](auto in) { return covered<decltype(in)::value, byte_rows>{{to.dest, pattern}}; });
    } else if constexpr (DEPTH == DEPTH_KEYED) {
        // Every depth drawn lies between the corners' too (edge and span
        // steps are truncated toward zero).
        depth_keys& keys = *to.keys;
        const int32_t nearest = std::max({p0.z, p1.z, p2.z}), farthest = std::min({p0.z, p1.z, p2.z});
        const int near_key = key_of(keys, nearest), far_key = key_of(keys, farthest);
        for (int k = far_key; k <= near_key; ++k) {
            keys.first_row[k] = std::min(keys.first_row[k], min_y);
            keys.last_row[k] = std::max(keys.last_row[k], max_y);
        }
        if (near_key == far_key)
            walk_with(p0, p1, p2, inside,
                      [&](auto in) { return covered<decltype(in)::value, bitmap_rows>{{keys.coverage[near_key]}}; });
        else
            walk_with(p0, p1, p2, inside, [&](auto in) { return keyed<decltype(in)::value>{keys}; });
    } else {
        walk_with(p0, p1, p2, inside, [&](auto in) {
            return tested_pixels<decltype(in)::value>{to.dest, to.depths, to.colours.by_level};
        });
    }
}

// A valid mesh's triangles through its vertices as transformed into `vertices`.
template <depth_use DEPTH>
void draw_faces(std::span<const int32_t> mesh, const projected_vertex* vertices, const drawing& to) {
    const size_t face_count_word = MESH_HEADER_WORDS + VERTEX_WORDS * size_t(mesh[0]);
    const int f = mesh[face_count_word];
    const int32_t* index = mesh.data() + face_count_word + 1;
    for (int k = 0; k < f; ++k, index += TRIANGLE_WORDS)
        draw_triangle<DEPTH>(vertices[index[0]], vertices[index[1]], vertices[index[2]], to);
}

// A mesh through matrix `m`; a malformed one draws nothing.
template <depth_use DEPTH>
void draw_triangles(std::span<const int32_t> mesh, const int32_t* m, const drawing& to) {
    if (!mesh_is_valid(mesh)) return;
    depth_range unused;
    transform_and_project(mesh.data() + MESH_HEADER_WORDS, mesh[0], m, projected, unused);
    draw_faces<DEPTH>(mesh, projected, to);
}

// Every valid mesh transformed into `projected`, one after another, and the
// depths their usable vertices reach; false where they do not all fit.
bool project_meshes(std::span<const placed_mesh> meshes, depth_range& range) {
    int used = 0;
    for (const placed_mesh& placed : meshes) {
        if (!mesh_is_valid(placed.mesh)) continue;
        const int n = placed.mesh[0];
        if (n > PROJECTED_VERTICES - used) return false;
        transform_and_project(placed.mesh.data() + MESH_HEADER_WORDS, n, placed.matrix, projected + used, range);
        used += n;
    }
    return true;
}

// draw_meshes' own depth buffer, for frames it cannot rank by key: the
// shared one is the callers' (see mesh.h).
int32_t frame_depths[PICTURE_BYTES];

void clear_depths(int32_t* depths) {
    // Row by row from one empty row: the library's block copy is far quicker
    // than a word-by-word fill.
    static int32_t empty_row[PICTURE_WIDTH];
    if (empty_row[0] != ZBUFFER_EMPTY) std::fill(empty_row, empty_row + PICTURE_WIDTH, ZBUFFER_EMPTY);
    for (int y = 0; y < PICTURE_HEIGHT; ++y) std::memcpy(depths + y * PICTURE_WIDTH, empty_row, sizeof empty_row);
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

void clear_zbuffer() { clear_depths(zbuffer); }

void draw_mesh(std::span<const int32_t> mesh, uint8_t* dest, const uint8_t* depth_colour_table) {
    learn_colours(table_colours, depth_colour_table);
    draw_triangles<DEPTH_TESTED>(mesh, current_matrix, {dest, table_colours, zbuffer, nullptr});
}

void draw_meshes(std::span<const placed_mesh> meshes, uint8_t* dest, const uint8_t* depth_colour_table) {
    learn_colours(table_colours, depth_colour_table);
    // With one colour at every depth only the triangles' coverage shows.
    if (table_colours.one_colour) {
        for (const placed_mesh& placed : meshes)
            draw_triangles<DEPTH_IGNORED>(placed.mesh, placed.matrix, {dest, table_colours, nullptr, nullptr});
        return;
    }
    depth_range range;
    if (project_meshes(meshes, range) && prepare_keys(frame_keys, table_colours, range)) {
        const drawing to{dest, table_colours, nullptr, &frame_keys};
        int used = 0;
        for (const placed_mesh& placed : meshes) {
            if (!mesh_is_valid(placed.mesh)) continue;
            draw_faces<DEPTH_KEYED>(placed.mesh, projected + used, to);
            used += placed.mesh[0];
        }
        paint_keys(frame_keys, dest);
        return;
    }
    clear_depths(frame_depths);
    for (const placed_mesh& placed : meshes)
        draw_triangles<DEPTH_TESTED>(placed.mesh, placed.matrix, {dest, table_colours, frame_depths, nullptr});
}

// Meshes are stored as little-endian words, except the spiked ball, which
// start-up turns to native order. A big-endian processor reads the letters
// through native copies, made once each into a pool with room for exactly
// the catalogue's letters (nothing is allocated while frames run).
namespace {
struct stored_mesh {
    const uint8_t* begin;
    size_t words;
};
constexpr size_t LETTER_COUNT = 4;
constexpr size_t LETTER_WORDS[LETTER_COUNT] = {LETTER_1_WORDS, LETTER_2_WORDS, LETTER_3_WORDS, LETTER_4_WORDS};
constexpr size_t LETTER_POOL_WORDS = LETTER_1_WORDS + LETTER_2_WORDS + LETTER_3_WORDS + LETTER_4_WORDS;

// Any other words on a big-endian processor are a fault of the program, not
// of its data: say so and stop rather than draw nothing.
[[noreturn]] void not_a_built_in_mesh(size_t words) {
    std::fprintf(stderr, "ombrolux: mesh_words: %zu words that are not a built-in mesh\n", words);
    std::abort();
}
}  // namespace

std::span<const int32_t> mesh_words(const uint8_t* begin, const uint8_t* end) {
    const size_t count = size_t(end - begin) / sizeof(int32_t);
    if constexpr (std::endian::native == std::endian::big) {
        if (begin != asset_spiked_ball) {
            const stored_mesh letters[LETTER_COUNT] = {
                {asset_letter_1, LETTER_WORDS[0]}, {asset_letter_2, LETTER_WORDS[1]},
                {asset_letter_3, LETTER_WORDS[2]}, {asset_letter_4, LETTER_WORDS[3]}};
            static int32_t pool[LETTER_POOL_WORDS];
            static bool copied[LETTER_COUNT];
            size_t first = 0;
            for (size_t k = 0; k < LETTER_COUNT; first += letters[k].words, ++k) {
                if (letters[k].begin != begin) continue;
                if (count != letters[k].words) not_a_built_in_mesh(count);
                if (!copied[k])
                    for (size_t i = 0; i < count; ++i) pool[first + i] = int32_t(read_le32(begin + 4 * i));
                copied[k] = true;
                return {pool + first, count};
            }
            not_a_built_in_mesh(count);
        }
    }
    return {reinterpret_cast<const int32_t*>(begin), count};
}
