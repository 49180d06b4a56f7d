// Internal to the mesh renderer: the triangle walker, which finds every
// triangle's spans row by row and hands them to a sink, whichever sink it
// is, so that all ways of drawing cover the same pixels.
#pragma once
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <utility>

#include "core/reciprocal.h"
#include "core/word_access.h"
#include "effects/mesh_projection.h"

namespace mesh_detail {

// Span limits in 16.16 screen x: just under 320 pixels, and the last column.
constexpr int32_t SPAN_X_LIMIT = PICTURE_WIDTH * FX16_ONE - 1;     // 20971519
constexpr int32_t SPAN_X_LAST = (PICTURE_WIDTH - 1) * FX16_ONE;    // 20905984
// A row starts empty: left beyond any right, right before any left.
constexpr int32_t ROW_EMPTY_LEFT = 100000000;
constexpr int32_t ROW_EMPTY_RIGHT = -100000000;

// A span's depth step without a division: n / count for count 1..320 is
// (n · ⌈2^36 / count⌉) >> 36 exactly while |n| < 2^27 (n · count < 2^36).
// Depth differences on a span stay below 10^8 < 2^27.
[[maybe_unused]] constexpr int32_t RECIPROCAL_EXACT_BELOW = 1 << 27;
static_assert(PICTURE_WIDTH <= RECIPROCAL_DIVISORS);

// n / count truncated toward zero, for count 1..320 and |n| < 2^27: span ends
// take their depths from the corners', all inside (FAR_Z, 0).
inline int32_t span_step(int32_t n, int32_t count) {
    assert(n < RECIPROCAL_EXACT_BELOW && n > -RECIPROCAL_EXACT_BELOW);
    // Signed: the product rounds down for n >= 0 and, biased by 2^36 − 1,
    // up for n < 0 (|n| · count < 2^36 keeps both exact), so no sign juggling.
    const int64_t product = int64_t(n) * int64_t(reciprocals<DEPTH_RECIPROCAL_SHIFT>.value[count]);
    constexpr int64_t ROUND_UP = (int64_t(1) << DEPTH_RECIPROCAL_SHIFT) - 1;
    return int32_t((product + ((product >> 63) & ROUND_UP)) >> DEPTH_RECIPROCAL_SHIFT);
}

// The same for n > 0, with no sign to round by: a row whose ends' keys
// differ, its depths taken in the keys' direction.
inline int32_t positive_span_step(int32_t n, int32_t count) {
    assert(n > 0 && n < RECIPROCAL_EXACT_BELOW);
    return int32_t((uint64_t(uint32_t(n)) * reciprocals<DEPTH_RECIPROCAL_SHIFT>.value[count]) >> DEPTH_RECIPROCAL_SHIFT);
}

// An edge's steps per row over dy rows: a 16.16 difference (whole pixels,
// |dx| < 2^14 with corners within SCREEN_GUARD) over dy, and a depth
// difference, |dz| < 2^27, over dy. Both truncate toward zero; where there
// is no divide instruction, edges of up to 512 rows take the quotient from
// a reciprocal.
inline int32_t edge_x_step(int32_t scaled, int32_t dy) {
    if (!HARDWARE_DIVIDE && dy <= RECIPROCAL_DIVISORS)
        return scaled_quotient<POSITION_RECIPROCAL_SHIFT, FX16_SHIFT>(scaled >> FX16_SHIFT, dy);
    return scaled / dy;
}
inline int32_t edge_z_step(int32_t dz, int32_t dy) {
    if (!HARDWARE_DIVIDE && dy <= RECIPROCAL_DIVISORS) return scaled_quotient<DEPTH_RECIPROCAL_SHIFT, 0>(dz, dy);
    return dz / dy;
}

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
inline edge_walk start_edge(const projected_vertex& upper, const projected_vertex& lower) {
    const int32_t dy = lower.y - upper.y;
    return {upper.y, lower.y, {upper.x * FX16_ONE, DEPTH ? upper.z : 0},
            {edge_x_step(lower.x * FX16_ONE - upper.x * FX16_ONE, dy), DEPTH ? edge_z_step(lower.z - upper.z, dy) : 0}};
}

// The edge at row y, as many whole steps below its top (inside 32 bits: it
// lies between its corners there).
inline edge_point edge_at(const edge_walk& e, int32_t y) {
    const int32_t rows_down = y - e.top;
    return {e.start.x + rows_down * e.step.x, e.start.z + rows_down * e.step.z};
}

// A sink takes rows y..y+count-1 of a triangle at once, between a left edge
// point `l` and a right one `r` (given at row y, and their steps per row):
//   void rows(edge_point l, edge_point dl, edge_point r, edge_point dr, int32_t y, int32_t count)
// Each row's span runs from the column of l.x to that of r.x (x >> 16), with
// depths stepped from l.z; l.x <= r.x on every row of the run. A sink whose
// USES_DEPTH is false takes the ends in either order where they meet.

// n / d (d > 0) counting columns along a span or rows down a triangle:
// exact while below 512, and at least 512 past it, more than either count
// reaches in the picture, so every decision is the division's. Without a
// divide instruction, long division bounded to nine bits instead of the
// library's.
static_assert(PICTURE_WIDTH <= 512 && PICTURE_HEIGHT <= 512, "a span's columns and a triangle's rows are below 512");
inline int32_t bounded_quotient(int32_t n, int32_t d) {
    if constexpr (!HARDWARE_DIVIDE)
        if (n >= 0) return quotient_below_512(n, d);
    return n / d;
}

// The same for 64-bit n >= 0 and d > 0 where the quotient is a count of rows
// in the picture. Edge x positions lie within the screen guard, 2^13 pixels
// either side, so n and d stay below 2^31: without a divide instruction, the
// bounded division instead of the library's 64-bit one.
inline int32_t rows_quotient(int64_t n, int64_t d) {
    if constexpr (!HARDWARE_DIVIDE)
        if (n < (int64_t(1) << 31) && d < (int64_t(1) << 31)) return bounded_quotient(int32_t(n), int32_t(d));
    return int32_t(n / d);
}

// Rows y0..y1 crossed by exactly two edges, `a` before `b` in the triangle's
// edge order. A row's left end is the edge with the smaller x, its right end
// the larger, and where the two meet the span is one pixel at a's depth: so a
// may be left wherever b.x >= a.x, and b wherever b.x < a.x or the depths
// meet as well. The gap b.x - a.x is a straight line over the rows, so at
// most one change of order splits them.
template <typename SINK>
inline void walk_between(const edge_walk& a, const edge_walk& b, int32_t y0, int32_t y1, SINK& sink) {
    const auto a_left = [&](int32_t from, int32_t to) {
        if (from <= to) sink.rows(edge_at(a, from), a.step, edge_at(b, from), b.step, from, to - from + 1);
    };
    const auto b_left = [&](int32_t from, int32_t to) {
        if (from <= to) sink.rows(edge_at(b, from), b.step, edge_at(a, from), a.step, from, to - from + 1);
    };
    // Edge x positions lie between their corners', within the screen guard
    // (2^13 pixels, 2^29 in 16.16): a gap fits 32 bits.
    const auto gap = [&](int32_t y) { return edge_at(b, y).x - edge_at(a, y).x; };
    const int32_t gap_first = gap(y0), gap_last = gap(y1);
    if (gap_first >= 0 && gap_last >= 0) return a_left(y0, y1);
    if (gap_first <= 0 && gap_last <= 0) {
        if constexpr (!SINK::USES_DEPTH) return b_left(y0, y1);
        // Negative between the ends: only an end row can meet at another depth.
        const auto apart = [&](int32_t y, int32_t g) { return g == 0 && edge_at(a, y).z != edge_at(b, y).z; };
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
        const int32_t last_a = y0 + rows_quotient(gap_first, -per_row);  // the last row with gap >= 0
        a_left(y0, last_a);
        b_left(last_a + 1, y1);
    } else {
        const int32_t first_a = y0 + rows_quotient(-int64_t(gap_first) + per_row - 1, per_row);  // the first with gap >= 0
        b_left(y0, first_a - 1);
        a_left(first_a, y1);
    }
}

// Edge k runs from corner k to corner k + 1 (mod 3): the edge between two
// corners, by their numbers.
inline constexpr int EDGE_BETWEEN[3][3] = {{-1, 0, 2}, {0, -1, 1}, {2, 1, -1}};

// A front-facing triangle's spans on the picture's rows, handed to `sink`:
// above its middle corner each row lies between the two edges that reach it
// (the long edge, from the top corner to the bottom one, and the upper), below
// it between the long and the lower edge, and the middle corner's row between
// the leftmost and the rightmost of every sloping edge (the earlier edge on a
// tie). A front face is never flat, so the top and bottom rows differ.
template <typename SINK>
inline void walk_triangle(const projected_vertex& p0, const projected_vertex& p1, const projected_vertex& p2,
                          SINK& sink) {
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
        if constexpr (DEPTH && !UNALIGNED_WORDS) {
            // The leftmost and the rightmost, the earlier edge on a tie; a
            // 32-bit ARM (the handheld) compares the two or three directly.
            struct end {
                edge_point at;
                int order;
            };
            end l{along, long_order}, r = l;
            const auto consider = [&](edge_point p, int order) {
                if (p.x < l.at.x || (p.x == l.at.x && order < l.order)) l = {p, order};
                if (p.x > r.at.x || (p.x == r.at.x && order < r.order)) r = {p, order};
            };
            if (has_upper) consider(upper_end, EDGE_BETWEEN[t][m]);
            if (has_lower) consider(lower_start, EDGE_BETWEEN[m][b]);
            sink.rows(l.at, {}, r.at, {}, mid.y, 1);
        } else if constexpr (DEPTH) {
            // The same by edge number: on the desktop, the fewer instructions.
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

// Depths ignored: each row's columns go to ROWS (bytes of one colour, or
// bits of one key's coverage).
template <bool INSIDE, typename ROWS>
struct covered {
    static constexpr bool USES_DEPTH = false;
    ROWS target;
    void rows(edge_point l, edge_point dl, edge_point r, edge_point dr, int32_t y, int32_t count) const {
        // A target may walk unclipped rows itself (a single row needs no loop).
        if constexpr (INSIDE && requires { target.rows_inside(y, l.x, dl.x, r.x, dr.x, count); })
            if (count != 1) return target.rows_inside(y, l.x, dl.x, r.x, dr.x, count);
        ROWS out = target;  // a copy the compiler may keep in registers
        out.start(y);
        for (int32_t lx = l.x, rx = r.x; count != 0; --count, out.next(), lx += dl.x, rx += dr.x) {
            int32_t xl, xr;
            if (span_columns<INSIDE>(lx, rx, xl, xr)) out.span(xl, xr);
        }
    }
};

}  // namespace mesh_detail
