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

// What a span does with depths: test and write them; rank them by key
// (below); or (where every depth has the same colour, so that only coverage
// shows) neither.
enum span_depth { DEPTH_TESTED, DEPTH_KEYED, DEPTH_IGNORED };

// Where every pixel of a triangle has one colour the span loop stores it
// without looking it up.
struct span_colour {
    const uint8_t* table;  // colour_by_depth_less_one
    uint8_t colour;
};

// Depth keys. A pixel shows the colour of its nearest depth, and a depth's
// colour is a step function of it, so ranking depths by the run of equal
// colours they fall in (nearer runs rank higher) gives every pixel the same
// colour as comparing the depths themselves: its highest key's colour. A
// frame's depths cross a few runs, so each key keeps a bitmap of the pixels
// it covers. A span sets bits there, in any order, without testing a depth
// or touching a pixel (one crossing a change of key is split where its
// stepped depth crosses it); at the end each pixel takes the colour of the
// highest key covering it.
constexpr int KEYS = 32;
// Levels (a depth's colour entry before the wrap) one frame's keys may span:
// 64 world units of depth.
constexpr int32_t KEYED_LEVELS = 4096;
constexpr int BITMAP_WORD_SHIFT = 6;  // 64 pixels a word; a row is five words
constexpr int BITMAP_WORD_BITS = 1 << BITMAP_WORD_SHIFT;
constexpr int BITMAP_WORDS = PICTURE_BYTES / BITMAP_WORD_BITS;
static_assert(PICTURE_WIDTH % BITMAP_WORD_BITS == 0, "rows start on whole words");
// All zero between frames: the pass that reads them clears them.
uint64_t key_coverage[KEYS][BITMAP_WORDS];
// Rows each key may have bits in: first and last.
int32_t key_first_row[KEYS], key_last_row[KEYS];
int key_count;
// A depth's key: key_by_level[((depth - 1) >> 10) - the lowest level].
uint8_t key_by_level[KEYED_LEVELS];
uint8_t key_colour[KEYS];
// Each key's lowest depth; the first key's, (lowest level << 10) + 1, taken
// from a depth and shifted down, indexes key_by_level.
int32_t key_start_depth[KEYS];

uint8_t key_of_depth(int32_t depth) { return key_by_level[(depth - key_start_depth[0]) >> DEPTH_COLOUR_SHIFT]; }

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
constexpr int ROW_WORDS = PICTURE_WIDTH / BITMAP_WORD_BITS;

// Words w0 < w1 of a row: the first from a bit on, the last up to one.
[[gnu::noinline]] void cover_words(uint64_t* row_words, uint32_t w0, uint32_t w1, uint64_t from, uint64_t to) {
    row_words[w0] |= from;
    for (uint32_t w = w0 + 1; w < w1; ++w) row_words[w] = ~uint64_t(0);
    row_words[w1] |= to;
}

// Columns xl..xr (xl <= xr) of a row whose words start at `row_words`.
inline void cover_columns(uint64_t* row_words, uint32_t xl, uint32_t xr) {
    const uint32_t w0 = xl >> BITMAP_WORD_SHIFT, w1 = xr >> BITMAP_WORD_SHIFT;
    const uint64_t from = masks_by_column.from[xl], to = masks_by_column.to[xr];
    if (w0 == w1) [[likely]]
        row_words[w0] |= from & to;
    else
        cover_words(row_words, w0, w1, from, to);
}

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

// Pixels already painted by a higher key, while the keys are painted.
uint64_t painted[BITMAP_WORDS];
// Where the frame's keys have two colours: [1] the pixels showing the second
// ([0] gathers the first's, and is never read).
uint64_t shows_colour[2][BITMAP_WORDS];

// Every pixel a key covers takes the colour of the highest key covering it;
// the bitmaps are left clear.
void paint_keys(uint8_t* dest) {
    // Most tables have two colours: then the keys only sort out which pixels
    // show which, and one pass over the covered words paints them.
    uint8_t colours[2] = {key_colour[0], key_colour[0]};
    bool two = true;
    for (int k = 0; k < key_count && two; ++k) {
        if (key_colour[k] == colours[0]) continue;
        if (colours[1] == colours[0]) colours[1] = key_colour[k];
        else two = key_colour[k] == colours[1];
    }
    int32_t top = PICTURE_HEIGHT, bottom = -1;
    bool first = true;
    for (int k = key_count - 1; k >= 0; --k) {
        // The rows are the triangles', which may reach beyond the picture's.
        const int32_t first_row = std::max(key_first_row[k], 0);
        const int32_t last_row = std::min(key_last_row[k], PICTURE_HEIGHT - 1);
        if (first_row > last_row) continue;
        top = std::min(top, first_row);
        bottom = std::max(bottom, last_row);
        uint64_t* bitmap = key_coverage[k];
        const int32_t end = (last_row + 1) * ROW_WORDS;
        if (first) {
            // The highest key drawn paints all it covers; nothing is painted elsewhere yet.
            std::fill(painted, painted + BITMAP_WORDS, 0);
            if (two) std::fill(shows_colour[1], shows_colour[1] + BITMAP_WORDS, 0);
            first = false;
        }
        if (two) {
            uint64_t* shows = shows_colour[key_colour[k] == colours[1] && colours[1] != colours[0]];
            for (int32_t w = first_row * ROW_WORDS; w != end; ++w) {
                const uint64_t bits = bitmap[w];
                if (bits == 0) continue;
                bitmap[w] = 0;
                shows[w] |= bits & ~painted[w];
                painted[w] |= bits;
            }
            continue;
        }
        const uint64_t colour8 = fill_pattern(key_colour[k]);
        for (int32_t w = first_row * ROW_WORDS; w != end; ++w) {
            const uint64_t bits = bitmap[w];
            if (bits == 0) continue;
            bitmap[w] = 0;
            const uint64_t shown = bits & ~painted[w];
            painted[w] |= bits;
            if (shown != 0) paint_bits(dest + w * BITMAP_WORD_BITS, shown, colour8);
        }
    }
    if (!two || first) return;
    const uint64_t first8 = fill_pattern(colours[0]), change8 = first8 ^ fill_pattern(colours[1]);
    const int32_t end = (bottom + 1) * ROW_WORDS;
    for (int32_t w = top * ROW_WORDS; w != end; ++w) {
        uint64_t covered = painted[w];
        if (covered == 0) continue;
        uint64_t second = shows_colour[1][w];
        uint8_t* pixels = dest + w * BITMAP_WORD_BITS;
        for (int lane = 0; lane != BITMAP_WORD_BITS; lane += 8, covered >>= 8, second >>= 8) {
            const uint8_t eight = uint8_t(covered);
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

// The columns between 16.16 x positions `lo` <= `hi` on a row; false where
// none is in the picture. Unless INSIDE, clipping moves the ends but keeps
// their depths, as the edges left them.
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

// One row's span between its left and right edge points; depth steps from
// left to right and the strict test keeps the first surface drawn at a depth.
// `row` is the row's first pixel. INSIDE: the triangle lies within the
// picture's columns, so no span needs clipping.
template <bool ONE_COLOUR, bool INSIDE>
inline void fill_span(int32_t row, edge_point l, edge_point r, uint8_t* dest, span_colour colours) {
    int32_t xl, xr;
    if (!span_columns<INSIDE>(l.x, r.x, xl, xr)) return;
    const int32_t count = xr - xl + 1;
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

// A span whose ends' keys differ, at columns xl..xr of the row whose words
// start at `words`, from depth `left` on. Keys change monotonically along it,
// so each run of one key ends where the stepped depth first crosses the next
// key's lowest depth: one division per change, where no step or reciprocal
// finds that pixel as directly.
[[gnu::noinline]] void split_keyed_span(int32_t words, int32_t xl, int32_t xr, int32_t left, int32_t right, int key,
                                        int last_key) {
    const int32_t count = xr - xl + 1;
    const int32_t step = span_step(right - left, count);
    int32_t start = xl;
    if (step > 0) {
        for (int next = key + 1; next <= last_key; ++next) {
            // left + k·step >= the next key's lowest depth from k on
            const int32_t split = (key_start_depth[next] - left + step - 1) / step;
            if (split >= count) break;
            if (xl + split > start) cover_columns(key_coverage[key] + words, uint32_t(start), uint32_t(xl + split - 1));
            start = xl + split;
            key = next;
        }
    } else if (step < 0) {
        for (int next = key - 1; next >= last_key; --next) {
            // left + k·step below this key's lowest depth from k on
            const int32_t split = (left - key_start_depth[next + 1] - step) / -step;
            if (split >= count) break;
            if (xl + split > start) cover_columns(key_coverage[key] + words, uint32_t(start), uint32_t(xl + split - 1));
            start = xl + split;
            key = next;
        }
    }
    cover_columns(key_coverage[key] + words, uint32_t(start), uint32_t(xr));
}

// What a triangle's spans do, one functor per way of drawing: called with
// each row's first pixel and the row's left and right edge points.
template <bool ONE_COLOUR, bool INSIDE>
struct filled_spans {
    uint8_t* dest;
    span_colour colours;
    void operator()(int32_t row, edge_point l, edge_point r) const {
        fill_span<ONE_COLOUR, INSIDE>(row, l, r, dest, colours);
    }
};

// How many rows, from one whose edge depth is `z` with key `key`, the edge
// keeps that key while its depth steps by `dz` a row (at least one; rows
// beyond any change count as many).
inline int32_t rows_in_key(int32_t z, int32_t dz, int key) {
    constexpr int32_t EVERY_ROW = std::numeric_limits<int32_t>::max();
    if (dz > 0) return key + 1 < key_count ? (key_start_depth[key + 1] - z + dz - 1) / dz : EVERY_ROW;
    if (dz < 0) return key > 0 ? (z - key_start_depth[key] - dz) / -dz : EVERY_ROW;
    return EVERY_ROW;
}

// Where a triangle's coverage alone shows, what its rows become: bits in a
// key's bitmap, or bytes of one colour. Each starts at a row, moves down one
// at a time, and takes the columns xl..xr of its current row.
struct bitmap_rows {
    uint64_t* bitmap;
    uint64_t* words = nullptr;
    void start(int32_t y) { words = bitmap + y * ROW_WORDS; }
    void next() { words += ROW_WORDS; }
    void span(int32_t xl, int32_t xr) const { cover_columns(words, uint32_t(xl), uint32_t(xr)); }
};
struct byte_rows {
    uint8_t* dest;
    uint64_t pattern;
    uint8_t* row = nullptr;
    void start(int32_t y) { row = dest + y * PICTURE_WIDTH; }
    void next() { row += PICTURE_WIDTH; }
    void span(int32_t xl, int32_t xr) const { fill_bytes(row + xl, xr - xl + 1, pattern); }
};

// `count` rows from the sink's current one between a left and a right edge.
template <bool INSIDE, typename ROWS>
void cover_ordered_rows(int32_t lx, int32_t ldx, int32_t rx, int32_t rdx, int32_t count, ROWS rows) {
    for (; count != 0; --count, rows.next(), lx += ldx, rx += rdx) {
        int32_t xl, xr;
        if (span_columns<INSIDE>(lx, rx, xl, xr)) rows.span(xl, xr);
    }
}

// How a run of rows' spans cross keys from their left ends to their right.
enum key_crossing { RISING_ONCE, FALLING_ONCE, RISING_TWICE, FALLING_TWICE, SPLIT_ANY };

struct edge_steps {
    int32_t ldx, ldz, rdx, rdz;
};

// Row words `words` to `end` of a run whose spans cross keys as CROSSING
// says, from key `low` up (for SPLIT_ANY, `low` is the left end's key).
// Every depth of a span lies between its ends' (steps are truncated toward
// zero), and keys change monotonically along it: each run of one key ends
// where the stepped depth first crosses the next key's lowest depth.
template <bool INSIDE, key_crossing CROSSING>
void split_rows(edge_point l, edge_point r, edge_steps d, int32_t words, int32_t end, int low) {
    for (; words != end; words += ROW_WORDS, l.x += d.ldx, l.z += d.ldz, r.x += d.rdx, r.z += d.rdz) {
        int32_t xl, xr;
        if (!span_columns<INSIDE>(l.x, r.x, xl, xr)) continue;
        if constexpr (CROSSING == SPLIT_ANY) {
            split_keyed_span(words, xl, xr, l.z, r.z, low, key_of_depth(r.z));
            continue;
        }
        const int32_t count = xr - xl + 1;
        const int32_t step = span_step(r.z - l.z, count);
        uint64_t* const lower = key_coverage[low] + words;
        uint64_t* const upper = key_coverage[low + 1] + words;
        if constexpr (CROSSING == RISING_ONCE) {
            // Pixels from the first at or above the higher key's lowest depth take it.
            const int32_t split = step > 0 ? (key_start_depth[low + 1] - l.z + step - 1) / step : count;
            if (split < count) {
                cover_columns(lower, uint32_t(xl), uint32_t(xl + split - 1));
                cover_columns(upper, uint32_t(xl + split), uint32_t(xr));
            } else {
                cover_columns(lower, uint32_t(xl), uint32_t(xr));
            }
        } else if constexpr (CROSSING == FALLING_ONCE) {
            // Pixels from the first below the higher key's lowest depth take the lower key.
            const int32_t split = step < 0 ? (l.z - key_start_depth[low + 1] - step) / -step : count;
            if (split < count) {
                cover_columns(upper, uint32_t(xl), uint32_t(xl + split - 1));
                cover_columns(lower, uint32_t(xl + split), uint32_t(xr));
            } else {
                cover_columns(upper, uint32_t(xl), uint32_t(xr));
            }
        } else {
            uint64_t* const top = key_coverage[low + 2] + words;
            if constexpr (CROSSING == RISING_TWICE) {
                // A band seen whole.
                if (step <= 0) {
                    cover_columns(lower, uint32_t(xl), uint32_t(xr));
                    continue;
                }
                const int32_t a = std::min((key_start_depth[low + 1] - l.z + step - 1) / step, count);
                const int32_t b = std::min((key_start_depth[low + 2] - l.z + step - 1) / step, count);
                if (a > 0) cover_columns(lower, uint32_t(xl), uint32_t(xl + a - 1));
                if (b > a) cover_columns(upper, uint32_t(xl + a), uint32_t(xl + b - 1));
                if (b < count) cover_columns(top, uint32_t(xl + b), uint32_t(xr));
            } else {
                if (step >= 0) {
                    cover_columns(top, uint32_t(xl), uint32_t(xr));
                    continue;
                }
                const int32_t a = std::min((l.z - key_start_depth[low + 2] - step) / -step, count);
                const int32_t b = std::min((l.z - key_start_depth[low + 1] - step) / -step, count);
                if (a > 0) cover_columns(top, uint32_t(xl), uint32_t(xl + a - 1));
                if (b > a) cover_columns(upper, uint32_t(xl + a), uint32_t(xl + b - 1));
                if (b < count) cover_columns(lower, uint32_t(xl + b), uint32_t(xr));
            }
        }
    }
}

// Spans of a triangle whose depths cross a change of key. Every depth of a
// span lies between its ends' (steps are truncated toward zero), so equal
// keys at the ends hold all along. Runs of rows whose ends keep their keys
// go together: with one key they only cover, like a one-key triangle's.
template <bool INSIDE>
struct keyed_spans {
    void operator()(int32_t row, edge_point l, edge_point r) const {
        int32_t xl, xr;
        if (!span_columns<INSIDE>(l.x, r.x, xl, xr)) return;
        const uint8_t key = key_of_depth(l.z), last_key = key_of_depth(r.z);
        const int32_t words = row / PICTURE_WIDTH * ROW_WORDS;
        if (key == last_key)
            cover_columns(key_coverage[key] + words, uint32_t(xl), uint32_t(xr));
        else
            split_keyed_span(words, xl, xr, l.z, r.z, key, last_key);
    }

    void rows(edge_point l, int32_t ldx, int32_t ldz, edge_point r, int32_t rdx, int32_t rdz, int32_t y0,
              int32_t y1) const {
        const edge_steps d{ldx, ldz, rdx, rdz};
        int32_t words = y0 * ROW_WORDS;
        // Each end's key, and for how many more rows it holds.
        int key = key_of_depth(l.z), last_key = key_of_depth(r.z);
        int32_t left_rows = rows_in_key(l.z, ldz, key), right_rows = rows_in_key(r.z, rdz, last_key);
        for (int32_t left = y1 - y0 + 1;;) {
            const int32_t run = std::min({left_rows, right_rows, left});
            const int32_t end = words + run * ROW_WORDS;
            if (key == last_key) {
                bitmap_rows one_key{key_coverage[key], key_coverage[key] + words};
                cover_ordered_rows<INSIDE>(l.x, ldx, r.x, rdx, run, one_key);
            } else if (key + 1 == last_key) {
                split_rows<INSIDE, RISING_ONCE>(l, r, d, words, end, key);
            } else if (key == last_key + 1) {
                split_rows<INSIDE, FALLING_ONCE>(l, r, d, words, end, last_key);
            } else if (key + 2 == last_key) {
                split_rows<INSIDE, RISING_TWICE>(l, r, d, words, end, key);
            } else if (key == last_key + 2) {
                split_rows<INSIDE, FALLING_TWICE>(l, r, d, words, end, last_key);
            } else {
                split_rows<INSIDE, SPLIT_ANY>(l, r, d, words, end, key);
            }
            left -= run;
            if (left == 0) return;
            words = end;
            l.x += run * ldx;
            l.z += run * ldz;
            r.x += run * rdx;
            r.z += run * rdz;
            left_rows -= run;
            right_rows -= run;
            if (left_rows == 0) {
                key = key_of_depth(l.z);
                left_rows = rows_in_key(l.z, ldz, key);
            }
            if (right_rows == 0) {
                last_key = key_of_depth(r.z);
                right_rows = rows_in_key(r.z, rdz, last_key);
            }
        }
    }
};

// Rows y0..y1 of a span from `l` to `r`, whose x is the larger on every one.
template <typename SPANS>
void walk_ordered_rows(edge_point l, int32_t ldx, int32_t ldz, edge_point r, int32_t rdx, int32_t rdz, int32_t y0,
                       int32_t y1, const SPANS& spans) {
    if constexpr (requires { spans.rows(l, ldx, ldz, r, rdx, rdz, y0, y1); }) {
        spans.rows(l, ldx, ldz, r, rdx, rdz, y0, y1);
        return;
    }
    const int32_t end_row = (y1 + 1) * PICTURE_WIDTH;
    for (int32_t row = y0 * PICTURE_WIDTH; row != end_row; row += PICTURE_WIDTH) {
        spans(row, l, r);
        l.x += ldx;
        l.z += ldz;
        r.x += rdx;
        r.z += rdz;
    }
}

// Rows y0..y1 crossed by exactly two edges, `first` before `second` in the
// triangle's edge order: the left end is the smaller x, the first edge's on a tie.
template <typename SPANS>
void walk_rows(const edge_walk& first, const edge_walk& second, int32_t y0, int32_t y1, const SPANS& spans) {
    const auto row_span = [&](int32_t y) {
        const edge_point a = edge_at(first, y), b = edge_at(second, y);
        spans(y * PICTURE_WIDTH, b.x < a.x ? b : a, b.x > a.x ? b : a);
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
        walk_ordered_rows(edge_at(first, y0), first.dx, first.dz, edge_at(second, y0), second.dx, second.dz, y0, y1,
                          spans);
        return;
    }
    if (gap_first <= 0 && gap_last <= 0 && (gap_first != 0 || depths_meet(y0)) && (gap_last != 0 || depths_meet(y1))) {
        walk_ordered_rows(edge_at(second, y0), second.dx, second.dz, edge_at(first, y0), first.dx, first.dz, y0, y1,
                          spans);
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
                walk_ordered_rows(a, first.dx, first.dz, b, second.dx, second.dz, y0, y_end, spans);
            else
                walk_ordered_rows(b, second.dx, second.dz, a, first.dx, first.dz, y0, y_end, spans);
        }
    }
    if (!last_apart) row_span(y1);
}

template <typename SPANS>
void walk_triangle(const edge_walk* edges, int n, int32_t min_y, int32_t mid_y, int32_t max_y, const SPANS& spans) {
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
        walk_rows(edges[pair[0]], edges[pair[1]], first_row, y1, spans);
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
        spans(mid_y * PICTURE_WIDTH, l, r);
    }
    if (last_row > mid_y) {
        const int32_t y0 = std::max(mid_y + 1, first_row);
        covering(y0, last_row, pair);
        walk_rows(edges[pair[0]], edges[pair[1]], y0, last_row, spans);
    }
}

// A triangle's spans from its edges in their order (a front face is never
// flat, so at most one is horizontal).
template <typename SPANS>
void walk_triangle(const projected_vertex& p0, const projected_vertex& p1, const projected_vertex& p2,
                   int32_t min_y, int32_t mid_y, int32_t max_y, const SPANS& spans) {
    edge_walk edges[3];
    int n = 0;
    n += start_edge(edges[n], p0, p1);
    n += start_edge(edges[n], p1, p2);
    n += start_edge(edges[n], p2, p0);
    walk_triangle(edges, n, min_y, mid_y, max_y, spans);
}

// Rows y0..y1 between two edges' x positions (16.16, at row y0, and their
// steps). Only coverage counts here, so whichever edge is left is: where the
// gap between them keeps one sign at both ends it keeps it throughout (it is
// a straight line over the rows).
template <bool INSIDE, typename ROWS>
void cover_rows(int32_t ax, int32_t adx, int32_t bx, int32_t bdx, int32_t y0, int32_t y1, ROWS rows) {
    const int32_t count = y1 - y0 + 1;
    const int64_t gap_first = int64_t(bx) - ax, gap_last = int64_t(bx + (count - 1) * bdx) - (ax + (count - 1) * adx);
    rows.start(y0);
    if (gap_first < 0 || gap_last < 0) {
        if (gap_first > 0 || gap_last > 0) {
            // The edges cross: each row takes its own order.
            for (int32_t k = 0; k != count; ++k, rows.next(), ax += adx, bx += bdx) {
                int32_t xl, xr;
                if (span_columns<INSIDE>(std::min(ax, bx), std::max(ax, bx), xl, xr)) rows.span(xl, xr);
            }
            return;
        }
        std::swap(ax, bx);
        std::swap(adx, bdx);
    }
    cover_ordered_rows<INSIDE>(ax, adx, bx, bdx, count, rows);
}

// A triangle whose pixels all show one colour: the rows of walk_triangle,
// above the middle corner between the two edges from the top one, below it
// between the two to the bottom one, and on its row across every sloping edge.
template <bool INSIDE, typename ROWS>
void cover_triangle(const projected_vertex* t, const projected_vertex* m, const projected_vertex* b, ROWS rows) {
    if (m->y < t->y) std::swap(t, m);
    if (b->y < m->y) std::swap(m, b);
    if (m->y < t->y) std::swap(t, m);
    const int32_t first_row = std::max(t->y, 0), last_row = std::min(b->y, PICTURE_HEIGHT - 1);
    // Each edge from its upper corner, as start_edge makes it.
    const auto slope = [](const projected_vertex* upper, const projected_vertex* lower) {
        return (lower->x * FX16_ONE - upper->x * FX16_ONE) / (lower->y - upper->y);
    };
    const int32_t long_dx = slope(t, b);
    const auto long_x = [&](int32_t y) { return t->x * FX16_ONE + (y - t->y) * long_dx; };
    const int32_t mid = m->y;
    const auto middle_row = [&](int32_t lo, int32_t hi) {
        int32_t xl, xr;
        if (!span_columns<INSIDE>(lo, hi, xl, xr)) return;
        rows.start(mid);
        rows.span(xl, xr);
    };
    if (t->y < mid) {
        const int32_t top_dx = slope(t, m);
        if (first_row < mid) {
            const int32_t y1 = std::min(mid - 1, last_row);
            cover_rows<INSIDE>(long_x(first_row), long_dx, t->x * FX16_ONE + (first_row - t->y) * top_dx, top_dx,
                               first_row, y1, rows);
        }
        if (mid >= first_row && mid <= last_row) {
            const int32_t a = long_x(mid), c = t->x * FX16_ONE + (mid - t->y) * top_dx;
            int32_t lo = std::min(a, c), hi = std::max(a, c);
            if (mid < b->y) {
                lo = std::min(lo, m->x * FX16_ONE);
                hi = std::max(hi, m->x * FX16_ONE);
            }
            middle_row(lo, hi);
        }
    } else if (mid >= first_row && mid <= last_row) {
        // A flat top: its row runs between its two corners.
        middle_row(std::min(t->x, m->x) * FX16_ONE, std::max(t->x, m->x) * FX16_ONE);
    }
    if (last_row > mid) {
        const int32_t y0 = std::max(mid + 1, first_row);
        const int32_t bottom_dx = slope(m, b);
        cover_rows<INSIDE>(long_x(y0), long_dx, m->x * FX16_ONE + (y0 - mid) * bottom_dx, bottom_dx, y0, last_row,
                           rows);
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
    const int32_t mid_y = p0.y + p1.y + p2.y - min_y - max_y;
    // Edge and span ends lie between the corners.
    const bool inside = std::min({p0.x, p1.x, p2.x}) >= 0 && std::max({p0.x, p1.x, p2.x}) <= PICTURE_WIDTH - 1;
    // Every depth drawn lies between the corners' too (edge and span steps
    // are truncated toward zero), and the colour band grows with -z.
    const int32_t nearest_depth = std::max({p0.z, p1.z, p2.z}), farthest_depth = std::min({p0.z, p1.z, p2.z});
    if constexpr (DEPTH == DEPTH_KEYED) {
        const uint8_t nearest = key_of_depth(nearest_depth), farthest = key_of_depth(farthest_depth);
        for (int k = farthest; k <= nearest; ++k) {
            key_first_row[k] = std::min(key_first_row[k], min_y);
            key_last_row[k] = std::max(key_last_row[k], max_y);
        }
        if (nearest == farthest) {
            if (inside)
                cover_triangle<true>(&p0, &p1, &p2, bitmap_rows{key_coverage[nearest]});
            else
                cover_triangle<false>(&p0, &p1, &p2, bitmap_rows{key_coverage[nearest]});
        } else if (inside) {
            walk_triangle(p0, p1, p2, min_y, mid_y, max_y, keyed_spans<true>{});
        } else {
            walk_triangle(p0, p1, p2, min_y, mid_y, max_y, keyed_spans<false>{});
        }
    } else if constexpr (DEPTH == DEPTH_IGNORED) {
        // One colour at every depth.
        const byte_rows rows{dest, fill_pattern(depth_colour_table[0])};
        if (inside)
            cover_triangle<true>(&p0, &p1, &p2, rows);
        else
            cover_triangle<false>(&p0, &p1, &p2, rows);
    } else {
        const int32_t nearest_band = (-nearest_depth) >> DEPTH_COLOUR_SHIFT;
        const int32_t farthest_band = (-farthest_depth) >> DEPTH_COLOUR_SHIFT;
        const int32_t first_entry = nearest_band & DEPTH_COLOUR_MASK;
        if (farthest_band - nearest_band < same_colour_run[first_entry]) {
            const span_colour colours{nullptr, depth_colour_table[first_entry]};
            if (inside)
                walk_triangle(p0, p1, p2, min_y, mid_y, max_y, filled_spans<true, true>{dest, colours});
            else
                walk_triangle(p0, p1, p2, min_y, mid_y, max_y, filled_spans<true, false>{dest, colours});
        } else {
            const span_colour colours{colour_by_depth_less_one, 0};
            if (inside)
                walk_triangle(p0, p1, p2, min_y, mid_y, max_y, filled_spans<false, true>{dest, colours});
            else
                walk_triangle(p0, p1, p2, min_y, mid_y, max_y, filled_spans<false, false>{dest, colours});
        }
    }
}

// A mesh's triangles through its vertices as transformed into `vertices`.
template <span_depth DEPTH>
void draw_faces(std::span<const int32_t> mesh, const projected_vertex* vertices, uint8_t* dest,
                const uint8_t* depth_colour_table) {
    const size_t face_count_word = MESH_HEADER_WORDS + VERTEX_WORDS * size_t(mesh[0]);
    const int f = mesh[face_count_word];
    const int32_t* index = mesh.data() + face_count_word + 1;
    for (int k = 0; k < f; ++k, index += TRIANGLE_WORDS)
        draw_triangle<DEPTH>(vertices[index[0]], vertices[index[1]], vertices[index[2]], dest, depth_colour_table);
}

// Draws a mesh through matrix `m`.
template <span_depth DEPTH>
void draw_triangles(std::span<const int32_t> mesh, const int32_t* m, uint8_t* dest, const uint8_t* depth_colour_table) {
    if (!mesh_is_valid(mesh)) return;
    depth_range unused;
    transform_and_project(mesh.data() + MESH_HEADER_WORDS, mesh[0], m, projected, unused);
    draw_faces<DEPTH>(mesh, projected, dest, depth_colour_table);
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

// Keys for the depths from `farthest` to `nearest`; false where they cross
// more runs of colour than keys can rank, or more levels than the table holds.
bool prepare_depth_keys(depth_range range) {
    const int32_t nearest = range.nearest, farthest = range.farthest;
    if (nearest < farthest) {  // nothing can be drawn
        key_count = 0;
        return true;
    }
    const int32_t lowest = (farthest - 1) >> DEPTH_COLOUR_SHIFT, highest = (nearest - 1) >> DEPTH_COLOUR_SHIFT;
    if (highest - lowest >= KEYED_LEVELS) return false;
    // Keys rise by one wherever the colour changes, nearer being higher.
    int key = 0;
    uint8_t colour = colour_by_depth_less_one[lowest & DEPTH_COLOUR_MASK];
    key_colour[key] = colour;
    key_start_depth[key] = lowest * (1 << DEPTH_COLOUR_SHIFT) + 1;
    for (int32_t level = lowest; level <= highest; ++level) {
        const uint8_t here = colour_by_depth_less_one[level & DEPTH_COLOUR_MASK];
        if (here != colour) {
            if (++key == KEYS) return false;
            colour = here;
            key_colour[key] = colour;
            key_start_depth[key] = level * (1 << DEPTH_COLOUR_SHIFT) + 1;
        }
        key_by_level[level - lowest] = uint8_t(key);
    }
    key_count = key + 1;
    std::fill(key_first_row, key_first_row + key_count, PICTURE_HEIGHT);
    std::fill(key_last_row, key_last_row + key_count, -1);
    return true;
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
    if (same_colour_run[0] == EVERY_DEPTH) {
        for (const placed_mesh& placed : meshes)
            draw_triangles<DEPTH_IGNORED>(placed.mesh, placed.matrix, dest, depth_colour_table);
        return;
    }
    depth_range range;
    if (project_meshes(meshes, range) && prepare_depth_keys(range)) {
        int used = 0;
        for (const placed_mesh& placed : meshes) {
            if (!mesh_is_valid(placed.mesh)) continue;
            draw_faces<DEPTH_KEYED>(placed.mesh, projected + used, dest, depth_colour_table);
            used += placed.mesh[0];
        }
        paint_keys(dest);
    } else {
        clear_zbuffer();
        for (const placed_mesh& placed : meshes)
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
