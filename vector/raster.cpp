// Everything the vector objects draw into a buffer goes through here.
#include "vector/raster.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>

#include "core/fill_bytes.h"
#include "core/fixed.h"
#include "core/reciprocal.h"
#include "core/screen.h"

xform_parameters xform_params;

namespace {

constexpr int QPX_TO_FX16_SHIFT = 14;               // quarter pixel -> 16.16 pixel
constexpr int32_t FX16_ROUND_DOWN_AT_HALF = FX16_ONE / 2 - 1;  // 32767: halves go to the smaller pixel
constexpr int32_t LINE_CENTRE = 1 << (QPX_TO_FX16_SHIFT - 1);  // 8192
constexpr int32_t CENTRE_X = 640;                   // buffer centre in quarter pixels
constexpr int32_t CENTRE_Y = 400;
constexpr int MATRIX_SHIFT = 12;
constexpr int SCALE_SHIFT = 14;

int32_t clamp_coord(int32_t v) { return std::clamp(v, -RASTER_COORD_LIMIT, RASTER_COORD_LIMIT); }

int32_t row_of(int32_t y) { return qpx_to_px(y); }

// 16.16 span end -> pixel column, halves to the smaller pixel.
int32_t column_of(int32_t x) { return (x + FX16_ROUND_DOWN_AT_HALF) >> FX16_SHIFT; }

// Rows top..bottom of a triangle sorted by row (ra <= rb <= rc, ra < rc):
// each row spans the positions of the edges that reach it, every edge walked
// from its upper end with its truncated 16.16 step. The long edge a-c reaches
// every row; a-b the rows ra..rb, b-c the rows rb..rc, an edge level after
// rounding none. XA and XB come with the rounding's half added, so that a
// position's column is one shift. CLIP: the triangle may reach past a side of
// the buffer.
template <bool CLIP>
void scan_triangle(uint8_t* buffer, int32_t ra, int32_t rb, int32_t rc, int32_t XA, int32_t XB, int32_t long_step,
                   int32_t upper_step, int32_t lower_step, int32_t top, int32_t bottom, uint64_t pattern) {
    // Rows above the buffer are stepped over in one go (the positions stay on
    // their edges, inside 32 bits).
    int32_t x_long = int32_t(XA + int64_t(long_step) * (top - ra));
    int32_t x_short, short_step;
    if (top <= rb) {
        x_short = int32_t(XA + int64_t(upper_step) * (top - ra));
        short_step = upper_step;
    } else {
        x_short = int32_t(XB + int64_t(lower_step) * (top - rb));
        short_step = lower_step;
    }
    uint8_t* row = buffer + top * PICTURE_WIDTH;
    for (int32_t r = top;; ++r, row += PICTURE_WIDTH) {
        int32_t lo = std::min(x_long, x_short), hi = std::max(x_long, x_short);
        if (r == rb) {
            // The middle corner's row: a-b ends here and b-c starts here.
            if (rc > rb) lo = std::min(lo, XB), hi = std::max(hi, XB);
            x_short = XB;
            short_step = lower_step;
        }
        int32_t left = lo >> FX16_SHIFT, right = hi >> FX16_SHIFT;
        if (CLIP) {
            if (right >= 0 && left < PICTURE_WIDTH) {
                left = std::max(left, 0);
                right = std::min(right, PICTURE_WIDTH - 1);
                fill_bytes(row + left, right - left + 1, pattern);
            }
        } else {
            fill_bytes(row + left, right - left + 1, pattern);
        }
        if (r == bottom) break;  // no step past the last row
        x_long += long_step;
        x_short += short_step;
    }
}

// An edge's 16.16 step per row: a quarter-pixel difference scaled by 2^14
// (|difference| <= 2 · RASTER_COORD_LIMIT < 2^17), over `rows`, truncated
// toward zero. Where there is no divide instruction, edges of up to 512
// rows take it from a reciprocal: scaled_quotient's (|a| · m) >> 26, with
// m = ceil(2^40 / rows), formed from 32-bit pieces. |a| < 2^17 and m's high
// word is at most 2^8, so |a| · high fits 32 bits and the whole product,
// below 2^57, is low + (|a| · high) · 2^32 exactly; the quotient, below
// 2^31, is its bits 26 up.
[[gnu::always_inline]] inline int32_t edge_step(int32_t scaled, int32_t rows) {
    if (!HARDWARE_DIVIDE && rows <= RECIPROCAL_DIVISORS) {
        constexpr int DROP = POSITION_RECIPROCAL_SHIFT - QPX_TO_FX16_SHIFT;  // 26
        const int32_t a = scaled >> QPX_TO_FX16_SHIFT;
        const uint32_t magnitude = a < 0 ? 0u - uint32_t(a) : uint32_t(a);
        const uint64_t m = reciprocals<POSITION_RECIPROCAL_SHIFT>.value[rows];
        const uint64_t low = uint64_t(magnitude) * uint32_t(m);
        const uint32_t high = uint32_t(low >> 32) + magnitude * uint32_t(m >> 32);
        const int32_t q = int32_t(high << (32 - DROP) | uint32_t(low) >> DROP);
        return a < 0 ? -q : q;
    }
    return scaled / rows;
}
static_assert(reciprocals<POSITION_RECIPROCAL_SHIFT>.value[1] >> 32 == 1 << 8);
static_assert(2 * RASTER_COORD_LIMIT < 1 << 17);

// Corners already clamped to RASTER_COORD_LIMIT.
void fill_triangle(uint8_t* buffer, int32_t xa, int32_t ya, int32_t xb, int32_t yb, int32_t xc, int32_t yc,
                   uint8_t value) {
    int32_t ra = row_of(ya), rb = row_of(yb), rc = row_of(yc);
    // Sorted by row; corners on one row may come in either order, the edge
    // between them being level.
    if (ra > rb) std::swap(ra, rb), std::swap(xa, xb);
    if (rb > rc) std::swap(rb, rc), std::swap(xb, xc);
    if (ra > rb) std::swap(ra, rb), std::swap(xa, xb);
    if (ra == rc || rc < 0 || ra >= PICTURE_HEIGHT) return;  // level, or no row in the buffer
    // Every edge position lies between its ends: a triangle whose corners all
    // round off one side draws nothing.
    const int32_t left = column_of(std::min({xa, xb, xc}) * (1 << QPX_TO_FX16_SHIFT));
    const int32_t right = column_of(std::max({xa, xb, xc}) * (1 << QPX_TO_FX16_SHIFT));
    if (right < 0 || left >= PICTURE_WIDTH) return;
    const int32_t XA = xa * (1 << QPX_TO_FX16_SHIFT), XB = xb * (1 << QPX_TO_FX16_SHIFT),
                  XC = xc * (1 << QPX_TO_FX16_SHIFT);
    const int32_t long_step = edge_step(XC - XA, rc - ra);
    const int32_t upper_step = rb > ra ? edge_step(XB - XA, rb - ra) : 0;
    const int32_t lower_step = rc > rb ? edge_step(XC - XB, rc - rb) : 0;
    const int32_t top = std::max(ra, 0), bottom = std::min(rc, PICTURE_HEIGHT - 1);
    const uint64_t pattern = fill_pattern(value);
    const int32_t xa_rounding = XA + FX16_ROUND_DOWN_AT_HALF, xb_rounding = XB + FX16_ROUND_DOWN_AT_HALF;
    if (left >= 0 && right < PICTURE_WIDTH)
        scan_triangle<false>(buffer, ra, rb, rc, xa_rounding, xb_rounding, long_step, upper_step, lower_step, top, bottom,
                             pattern);
    else
        scan_triangle<true>(buffer, ra, rb, rc, xa_rounding, xb_rounding, long_step, upper_step, lower_step, top, bottom,
                            pattern);
}

// Object point (16.16, y up) -> buffer quarter pixels, unclamped.
void transform(const xform_parameters& p, int32_t x, int32_t y, int64_t* out_x, int64_t* out_y) {
    // 32-bit products for every object the system draws; formed in 64 bits so
    // that an outsized object saturates instead of overflowing.
    int64_t mx = x, my = y;  // exact for the identity matrix (the worms)
    if (!(p.xx == FX12_ONE && p.yy == FX12_ONE && p.xy == 0 && p.yx == 0)) {
        mx = (int64_t(p.xx) * x + int64_t(p.xy) * y) >> MATRIX_SHIFT;
        my = (int64_t(p.yx) * x + int64_t(p.yy) * y) >> MATRIX_SHIFT;
    }
    *out_x = p.tx + ((p.scale * mx) >> SCALE_SHIFT) + CENTRE_X;
    *out_y = p.ty - ((p.scale * my) >> SCALE_SHIFT) + CENTRE_Y;
}

// The transformed corners of the primitive being drawn.
int32_t corner_x[VOBJ_MAX_CORNERS];
int32_t corner_y[VOBJ_MAX_CORNERS];

// A 32-bit processor spends several instructions on each 64-bit step of
// transform(): there, corners whose every intermediate value provably fits
// 32 bits take the same steps in 32 bits.
#if defined(__arm__) || defined(__i386__)
constexpr bool NARROW_REGISTERS = true;
#else
constexpr bool NARROW_REGISTERS = false;
#endif
constexpr int64_t INT32_BOUND = int64_t(1) << 31;  // |v| < this fits int32_t

// Whether, for corners with |x|, |y| <= the largest here, |xx·x + xy·y| (and
// the y row), |scale · m| and |t + (scale · m) / 2^14 + centre| all stay
// below 2^31, so that transform() never needs more than 32 bits.
bool corners_in_32_bits(const xform_parameters& p, const int32_t* corners, int32_t count) {
    uint32_t magnitude = 0;  // in 32 bits: |INT32_MIN| fits unsigned
    for (int32_t k = 0; k < 2 * count; ++k) {
        const int32_t c = corners[k];
        magnitude = std::max(magnitude, c < 0 ? 0u - uint32_t(c) : uint32_t(c));
    }
    const int64_t largest = magnitude;
    const int64_t gain = std::max(std::abs(int64_t(p.xx)) + std::abs(int64_t(p.xy)),
                                  std::abs(int64_t(p.yx)) + std::abs(int64_t(p.yy)));
    const int64_t sum = std::max(gain, int64_t(FX12_ONE)) * largest;  // the identity's m is the corner itself
    if (sum >= INT32_BOUND) return false;
    const int64_t scaled = std::abs(int64_t(p.scale)) * ((sum >> MATRIX_SHIFT) + 1);
    if (scaled >= INT32_BOUND) return false;
    const int64_t reach = (scaled >> SCALE_SHIFT) + 1 + std::max(CENTRE_X, CENTRE_Y);
    return std::abs(int64_t(p.tx)) + reach < INT32_BOUND && std::abs(int64_t(p.ty)) + reach < INT32_BOUND;
}

// transform() and the clamp to the filler's range, in 32 bits (see above).
void transform_corners_32(const xform_parameters& p, const int32_t* corners, int32_t count) {
    const bool identity = p.xx == FX12_ONE && p.yy == FX12_ONE && p.xy == 0 && p.yx == 0;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t x = corners[2 * k], y = corners[2 * k + 1];
        const int32_t mx = identity ? x : (p.xx * x + p.xy * y) >> MATRIX_SHIFT;
        const int32_t my = identity ? y : (p.yx * x + p.yy * y) >> MATRIX_SHIFT;
        corner_x[k] = std::clamp(p.tx + ((p.scale * mx) >> SCALE_SHIFT) + CENTRE_X, -RASTER_COORD_LIMIT, RASTER_COORD_LIMIT);
        corner_y[k] = std::clamp(p.ty - ((p.scale * my) >> SCALE_SHIFT) + CENTRE_Y, -RASTER_COORD_LIMIT, RASTER_COORD_LIMIT);
    }
}

}  // namespace

void raster_clear(uint8_t* buffer) { std::memset(buffer, 0, PICTURE_BYTES); }

void raster_plot(uint8_t* buffer, int32_t x, int32_t y, int32_t colour) {
    const int32_t px = qpx_to_px(x), py = qpx_to_px(y);
    if (px < 0 || px >= PICTURE_WIDTH || py < 0 || py >= PICTURE_HEIGHT) return;
    buffer[py * PICTURE_WIDTH + px] = uint8_t(colour);
}

void raster_triangle(uint8_t* buffer, const int32_t* coords, int32_t colour) {
    fill_triangle(buffer, clamp_coord(coords[0]), clamp_coord(coords[1]), clamp_coord(coords[2]),
                  clamp_coord(coords[3]), clamp_coord(coords[4]), clamp_coord(coords[5]), uint8_t(colour));
}

void raster_line(uint8_t* buffer, const int32_t* coords, int32_t width, int32_t colour) {
    int32_t x0 = clamp_coord(coords[0]), y0 = clamp_coord(coords[1]);
    int32_t x1 = clamp_coord(coords[2]), y1 = clamp_coord(coords[3]);
    if (x0 == x1 && y0 == y1) {
        raster_plot(buffer, x0, y0, colour);
        return;
    }
    if (width <= 0) return;
    const bool x_major = std::abs(x1 - x0) > std::abs(y1 - y0);
    if (!x_major) {
        // Draw a y-major line as an x-major one with the axes exchanged.
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    // The line steps along the major axis a quarter pixel at a time; at each
    // step its centre on the minor axis is minor >> 14 (quarter pixels), and
    // it covers `width` pixels there, a pixel apart (width 1: the centre's).
    const int32_t step = (y1 * (1 << QPX_TO_FX16_SHIFT) - y0 * (1 << QPX_TO_FX16_SHIFT)) / (x1 - x0);
    const int32_t extent = x_major ? PICTURE_WIDTH : PICTURE_HEIGHT;
    const int32_t minor_extent = x_major ? PICTURE_HEIGHT : PICTURE_WIDTH;
    const int32_t first = std::max(x0, -2), last = std::min(x1, 4 * extent - 3);
    if (first > last) return;
    const int64_t minor_first = int32_t(int64_t(y0) * (1 << QPX_TO_FX16_SHIFT) + LINE_CENTRE + int64_t(first - x0) * step);
    const int64_t below_centre = width == 1 ? 0 : int64_t(2) * width;  // quarter pixels from the centre to the first pixel
    auto first_pixel = [&](int64_t major) {
        const int64_t centre = (minor_first + (major - first) * step) >> QPX_TO_FX16_SHIFT;
        return (centre - below_centre + 2) >> 2;
    };
    // Only the steps whose pixels reach into the buffer matter: those whose
    // centre lies in [lowest, highest]. The centre moves one way, so they are
    // one run of steps, found by division rather than by walking the rest.
    const int64_t lowest = int64_t(4) * (1 - width) - 2 + below_centre;
    const int64_t highest = int64_t(4) * minor_extent - 3 + below_centre;
    const int64_t low = lowest << QPX_TO_FX16_SHIFT, high = (highest << QPX_TO_FX16_SHIFT) + (1 << QPX_TO_FX16_SHIFT) - 1;
    int64_t from = 0, to = int64_t(last) - first;
    if (step == 0) {
        if (minor_first < low || minor_first > high) return;
    } else {
        auto floor_div = [](int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
        auto ceil_div = [&](int64_t a, int64_t b) { return -floor_div(-a, b); };
        const int64_t at_low = step > 0 ? ceil_div(low - minor_first, step) : ceil_div(high - minor_first, step);
        const int64_t at_high = step > 0 ? floor_div(high - minor_first, step) : floor_div(low - minor_first, step);
        from = std::max(from, at_low);
        to = std::min(to, at_high);
        if (from > to) return;
    }
    // One pixel of the major axis takes up to four steps; their runs of
    // pixels overlap or touch (the centre moves at most a quarter pixel a
    // step), so together they are one run from the lower first pixel to the
    // higher one's end, drawn once.
    for (int64_t major = first + from, end = first + to; major <= end;) {
        const int32_t pixel = qpx_to_px(int32_t(major));
        const int64_t column_end = std::min<int64_t>(end, int64_t(4) * pixel + 1);
        const int64_t a = first_pixel(major), b = first_pixel(column_end);
        const int32_t lo = int32_t(std::max<int64_t>(std::min(a, b), 0));
        const int32_t hi = int32_t(std::min<int64_t>(std::max(a, b) + width - 1, minor_extent - 1));
        if (lo <= hi) {
            if (x_major) {
                uint8_t* at = buffer + lo * PICTURE_WIDTH + pixel;
                for (int32_t y = lo; y <= hi; ++y, at += PICTURE_WIDTH) *at = uint8_t(colour);
            } else {
                std::memset(buffer + pixel * PICTURE_WIDTH + lo, uint8_t(colour), size_t(hi - lo + 1));
            }
        }
        major = column_end + 1;
    }
}

void vobj_draw(const vector_object* object, uint8_t* buffer, point_function point_fn) {
    const bool plain_transform = point_fn == xform_point;
    const xform_parameters params = xform_params;
    for (const vector_prim* prim = object->prims; prim; prim = prim->next) {
        if ((prim->flags & PRIM_FILLED) && prim->tri_count > 0) {
            const uint8_t value = uint8_t(prim->fill_colour & 0xFF);
            if (plain_transform && prim->corner_count > 0) {
                // Each distinct corner once, straight to clamped quarter pixels.
                if (NARROW_REGISTERS && corners_in_32_bits(params, prim->corners, prim->corner_count)) {
                    transform_corners_32(params, prim->corners, prim->corner_count);
                } else
                for (int32_t k = 0; k < prim->corner_count; ++k) {
                    // Clamped once to the triangle filler's range (the same as
                    // to 32 bits and then to it).
                    int64_t x, y;
                    transform(params, prim->corners[2 * k], prim->corners[2 * k + 1], &x, &y);
                    corner_x[k] = int32_t(std::clamp<int64_t>(x, -RASTER_COORD_LIMIT, RASTER_COORD_LIMIT));
                    corner_y[k] = int32_t(std::clamp<int64_t>(y, -RASTER_COORD_LIMIT, RASTER_COORD_LIMIT));
                }
                const uint16_t* c = prim->tri_corners;
                for (int32_t t = 0; t < prim->tri_count; ++t, c += 3)
                    fill_triangle(buffer, corner_x[c[0]], corner_y[c[0]], corner_x[c[1]], corner_y[c[1]], corner_x[c[2]],
                                  corner_y[c[2]], value);
            } else {
                for (int32_t t = 0; t < prim->tri_count; ++t) {
                    const int32_t* tri = prim->tris + 6 * t;
                    int32_t c[6];
                    for (int v = 0; v < 3; ++v) point_fn(tri[2 * v], tri[2 * v + 1], &c[2 * v], &c[2 * v + 1]);
                    raster_triangle(buffer, c, value);
                }
            }
        }
        if ((prim->flags & PRIM_OUTLINE) && prim->point_count >= 2) {
            for (int32_t i = 0; i + 1 < prim->point_count; ++i) {
                int32_t c[4];
                point_fn(prim->points[2 * i], prim->points[2 * i + 1], &c[0], &c[1]);
                point_fn(prim->points[2 * i + 2], prim->points[2 * i + 3], &c[2], &c[3]);
                raster_line(buffer, c, prim->line_width, prim->line_colour & 0xFF);
            }
        }
    }
}

int32_t object_corner_pairs(const vector_object* object) {
    int32_t pairs = 0;
    for (const vector_prim* prim = object->prims; prim; prim = prim->next) {
        if (prim->flags != PRIM_FILLED || prim->tri_count <= 0 || prim->corner_count <= 0) return 0;
        pairs += prim->corner_count;
    }
    return pairs;
}

// An offset beyond this stands for any farther one: with a translation
// inside PLACED_TRANSLATION_LIMIT the corner clamps the same, and the sum
// stays inside 32 bits.
constexpr int32_t PLACED_OFFSET_LIMIT = 1 << 30;
static_assert(PLACED_OFFSET_LIMIT - PLACED_TRANSLATION_LIMIT - CENTRE_X > RASTER_COORD_LIMIT);
static_assert(int64_t(PLACED_OFFSET_LIMIT) + PLACED_TRANSLATION_LIMIT + CENTRE_X < INT32_BOUND);

int32_t vobj_place_corners(const vector_object* object, const xform_parameters& p, int32_t* offsets) {
    // transform() adds the translation and the centre last, to a product
    // that does not depend on them.
    xform_parameters untranslated = p;
    untranslated.tx = untranslated.ty = 0;
    int32_t reach = 0;
    for (const vector_prim* prim = object->prims; prim; prim = prim->next)
        for (int32_t k = 0; k < prim->corner_count; ++k, offsets += 2) {
            int64_t x, y;
            transform(untranslated, prim->corners[2 * k], prim->corners[2 * k + 1], &x, &y);
            offsets[0] = int32_t(std::clamp<int64_t>(x - CENTRE_X, -PLACED_OFFSET_LIMIT, PLACED_OFFSET_LIMIT));
            offsets[1] = int32_t(std::clamp<int64_t>(y - CENTRE_Y, -PLACED_OFFSET_LIMIT, PLACED_OFFSET_LIMIT));
            reach = std::max({reach, std::abs(offsets[0]), std::abs(offsets[1])});
        }
    return reach;
}

void vobj_draw_placed(const vector_object* object, uint8_t* buffer, const int32_t* offsets, int32_t reach, int32_t tx,
                      int32_t ty) {
    assert(std::abs(tx) <= PLACED_TRANSLATION_LIMIT && std::abs(ty) <= PLACED_TRANSLATION_LIMIT);
    const int32_t x0 = tx + CENTRE_X, y0 = ty + CENTRE_Y;
    // Corners that cannot reach the filler's limits need no clamping.
    const bool inside = std::max(std::abs(x0), std::abs(y0)) <= RASTER_COORD_LIMIT - reach;
    for (const vector_prim* prim = object->prims; prim; prim = prim->next) {
        const int32_t count = prim->corner_count;
        if (inside) {
            for (int32_t k = 0; k < count; ++k, offsets += 2) {
                corner_x[k] = x0 + offsets[0];
                corner_y[k] = y0 + offsets[1];
            }
        } else {
            for (int32_t k = 0; k < count; ++k, offsets += 2) {
                corner_x[k] = clamp_coord(x0 + offsets[0]);
                corner_y[k] = clamp_coord(y0 + offsets[1]);
            }
        }
        const uint8_t value = uint8_t(prim->fill_colour & 0xFF);
        const uint16_t* c = prim->tri_corners;
        for (int32_t t = 0; t < prim->tri_count; ++t, c += 3)
            fill_triangle(buffer, corner_x[c[0]], corner_y[c[0]], corner_x[c[1]], corner_y[c[1]], corner_x[c[2]],
                          corner_y[c[2]], value);
    }
}

void xform_point(int32_t x, int32_t y, int32_t* out_x, int32_t* out_y) {
    int64_t ox, oy;
    transform(xform_params, x, y, &ox, &oy);
    *out_x = int32_t(std::clamp<int64_t>(ox, INT32_MIN, INT32_MAX));
    *out_y = int32_t(std::clamp<int64_t>(oy, INT32_MIN, INT32_MAX));
}
