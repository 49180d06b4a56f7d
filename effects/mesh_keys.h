// Internal to the mesh renderer: the depth colour table as the painters see
// it, and the keyed painter, which ranks a frame's pixels by the run of one
// colour their depths fall in instead of testing depths in a buffer.
#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

#include "core/word_access.h"
#include "effects/mesh_walker.h"

namespace mesh_detail {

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

// Remembers `table` in c, worked out anew only where it differs.
void learn_colours(depth_colours& c, const uint8_t* table);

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
    // keys have two colours, those showing the second.
    uint64_t painted[BITMAP_WORDS];
    uint64_t shows_second[BITMAP_WORDS];
};

// The lowest level's first depth is start_depth[0], so this indexes by_level.
inline uint8_t key_of(const depth_keys& keys, int32_t depth) {
    return keys.by_level[(depth - keys.start_depth[0]) >> DEPTH_COLOUR_SHIFT];
}

// Keys for the depths from `farthest` to `nearest`; false where they cross
// more runs than keys can rank, or more levels than by_level holds.
bool prepare_keys(depth_keys& keys, const depth_colours& colours, depth_range range);

// Per column of a row: its word's bits from it on, and up to it.
struct column_masks {
    uint64_t from[PICTURE_WIDTH], to[PICTURE_WIDTH];
};
inline constexpr column_masks masks_by_column = [] {
    column_masks masks{};
    for (int x = 0; x < PICTURE_WIDTH; ++x) {
        const int bit = x % BITMAP_WORD_BITS;
        masks.from[x] = ~uint64_t(0) << bit;
        masks.to[x] = ~uint64_t(0) >> (BITMAP_WORD_BITS - 1 - bit);
    }
    return masks;
}();

// Words w0 < w1 of a row: the first from a bit on, the last up to one.
[[gnu::noinline]] inline void cover_words(uint64_t* row_words, uint32_t w0, uint32_t w1, uint64_t from, uint64_t to) {
    row_words[w0] |= from;
    for (uint32_t w = w0 + 1; w < w1; ++w) row_words[w] = ~uint64_t(0);
    row_words[w1] |= to;
}

// A 32-bit processor without unaligned loads (the handheld) sets bits in
// 32-bit halves of the words: half the work of each 64-bit mask. Little
// endian, a word's low half (its first 32 columns) comes first in memory.
inline constexpr bool COVER_IN_HALVES = !UNALIGNED_WORDS && std::endian::native == std::endian::little;
using half_word = uint32_t __attribute__((may_alias));
// Per column: its half's bits from it on, and up to it; two tables, each
// its own address at hand in a loop.
struct half_masks {
    uint32_t bits[PICTURE_WIDTH];
};
inline constexpr half_masks half_from_column = [] {
    half_masks masks{};
    for (int x = 0; x < PICTURE_WIDTH; ++x) masks.bits[x] = ~uint32_t(0) << (x % 32);
    return masks;
}();
inline constexpr half_masks half_to_column = [] {
    half_masks masks{};
    for (int x = 0; x < PICTURE_WIDTH; ++x) masks.bits[x] = ~uint32_t(0) >> (31 - x % 32);
    return masks;
}();

// Halves h0 < h1 of a row: the first from a bit on, the last up to one.
// Out of line: most spans lie within one half, and the loops that set them
// keep their registers.
[[gnu::noinline]] inline void cover_halves(half_word* halves, uint32_t h0, uint32_t h1, uint32_t from, uint32_t to) {
    halves[h0] |= from;
    for (uint32_t h = h0 + 1; h < h1; ++h) halves[h] = ~uint32_t(0);
    halves[h1] |= to;
}

// Columns left..right (left <= right) of a row whose halves start at `halves`.
inline void cover_in_halves(half_word* halves, uint32_t left, uint32_t right) {
    const uint32_t h0 = left >> 5, h1 = right >> 5;
    const uint32_t from = half_from_column.bits[left], to = half_to_column.bits[right];
    if (h0 == h1) [[likely]] {
        halves[h0] |= from & to;
    } else if (h1 == h0 + 1) {
        halves[h0] |= from;
        halves[h1] |= to;
    } else {
        cover_halves(halves, h0, h1, from, to);
    }
}

// Columns xl..xr (xl <= xr) of a row whose words start at `row_words`.
inline void cover_columns(uint64_t* row_words, int32_t xl, int32_t xr) {
    // Unsigned columns index without a sign extension.
    const uint32_t left = uint32_t(xl), right = uint32_t(xr);
    if constexpr (COVER_IN_HALVES)
        return cover_in_halves(reinterpret_cast<half_word*>(row_words), left, right);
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
    // Rows of a triangle within the picture's columns, from row y on: in
    // halves, a loop of its own with its steps in registers.
    template <bool HALVES = COVER_IN_HALVES>
        requires HALVES
    void rows_inside(int32_t y, int32_t lx, int32_t dlx, int32_t rx, int32_t drx, int32_t count) const;
};

// Out of line, so that the walker's registers do not crowd the loop.
template <bool HALVES>
    requires HALVES
[[gnu::noinline]] void bitmap_rows::rows_inside(int32_t y, int32_t lx, int32_t dlx, int32_t rx, int32_t drx,
                                                int32_t count) const {
    half_word* row = reinterpret_cast<half_word*>(bitmap + y * ROW_WORDS);
    // Inside the columns, both ends are at least 0: unsigned shifts.
    for (; count != 0; --count, row += 2 * ROW_WORDS, lx += dlx, rx += drx)
        cover_in_halves(row, uint32_t(lx) >> FX16_SHIFT, uint32_t(rx) >> FX16_SHIFT);
}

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
            const int32_t split = bounded_quotient(keys.start_depth[next] - left + step - 1, step);
            if (split >= count) break;
            if (xl + split > start) cover_columns(keys.coverage[key] + words, start, xl + split - 1);
            start = xl + split;
            key = next;
        }
    } else if (step < 0) {
        for (int next = key - 1; next >= last_key; --next) {
            // left + k·step falls below this key's lowest depth from k on.
            const int32_t split = bounded_quotient(left - keys.start_depth[next + 1] - step, -step);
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
        const int32_t split = step > 0 ? bounded_quotient(toward * (last_left - left), step) + 1 : count;
        if (split < count) {
            cover_columns(left_bits + words, xl, xl + split - 1);
            cover_columns(right_bits + words, xl + split, xr);
        } else {
            cover_columns(left_bits + words, xl, xr);
        }
    }
};

// Where there is no divide instruction (the handheld), rows whose ends'
// keys differ seek each change of key from its column on the row before:
// it moves a few columns from row to row, and each column tried costs an
// add and a compare where a division costs dozens of instructions.
inline constexpr bool SPLIT_BY_SEARCH = !HARDWARE_DIVIDE;

// A run of rows whose ends keep keys CHANGES apart, as split_rows walks it:
// depths are taken in the keys' direction (negated where they fall), so that
// a pixel is past change j once its depth reaches threshold[j].
template <int CHANGES>
struct split_run {
    uint64_t* bits[CHANGES + 1];  // the coverage of the key after j changes
    int32_t threshold[CHANGES];
    edge_point step;              // per row: the left end's x and depth
    int32_t right_x_step, gap_step;  // per row: the right end's x and the ends' depth difference
};

// The first k of least..n-1 with left + k·step >= t (step > 0), or n,
// sought from `column`, the change's column on the row before (or -1: none
// yet). Depths rise along the row and the pixel before `least` lies below t,
// so a search down stops there by itself.
inline int32_t seek_change(int32_t column, int32_t xl, int32_t least, int32_t n, int32_t left, int32_t step,
                           int32_t t) {
    if (column < 0) return std::min(bounded_quotient(t - left + step - 1, step), n);
    int32_t k = std::clamp(column - xl, least, n - 1);
    int32_t depth = left + k * step;
    if (depth >= t) {
        while (depth - step >= t) --k, depth -= step;
    } else {
        do ++k, depth += step;
        while (k < n && depth < t);
    }
    return k;
}

// The rows of `run` from row `words` on, where the ends' keys are one or
// two apart (the split rows but a few): the left end at x, depth z, the right
// end at right_x, depth z + gap. Each row's span is split where its stepped
// depth crosses into the next key, as split_span splits it. The state is in
// locals: each change's column, and the keys' rows as one pointer and the
// distances from it.
template <bool INSIDE, int CHANGES>
    requires(CHANGES == 1 || CHANGES == 2)
[[gnu::noinline]] void split_rows(const split_run<CHANGES>& run, int32_t x, int32_t right_x, int32_t z, int32_t gap,
                                  int32_t words, int32_t count) {
    const int32_t t0 = run.threshold[0];
    [[maybe_unused]] const int32_t t1 = run.threshold[CHANGES - 1];
    int32_t first = -1;                     // the first change's column on the last row that reached it
    [[maybe_unused]] int32_t second = -1;  // the second's
    uint64_t* row = run.bits[0] + words;
    const ptrdiff_t to_next = run.bits[1] - run.bits[0], to_last = run.bits[CHANGES] - run.bits[0];
    for (; count != 0; --count, row += ROW_WORDS) {
        int32_t xl, xr;
        const bool seen = span_columns<INSIDE>(x, right_x, xl, xr);
        // The right end's key is past the left's in the keys' direction: the
        // gap is positive, and the left end lies below every threshold.
        const int32_t left = z, n = xr - xl + 1, step = seen ? positive_span_step(gap, n) : 0;
        x += run.step.x, z += run.step.z, right_x += run.right_x_step, gap += run.gap_step;
        if (!seen) continue;
        assert(left < t0 && t0 <= t1);
        // A step of 0 keeps every pixel in the left end's key.
        const int32_t k0 = step > 0 ? seek_change(first, xl, 0, n, left, step, t0) : n;
        if (k0 == n) {
            cover_columns(row, xl, xr);
            continue;
        }
        cover_columns(row, xl, xl + k0 - 1);
        first = xl + k0;
        if constexpr (CHANGES == 1) {
            cover_columns(row + to_next, first, xr);
        } else {
            // The middle key's pixels lie between the two changes.
            const int32_t k1 = seek_change(second, xl, k0, n, left, step, t1);
            if (k1 > k0) cover_columns(row + to_next, first, xl + k1 - 1);
            if (k1 == n) continue;
            second = xl + k1;
            cover_columns(row + to_last, second, xr);
        }
    }
}

// The run's rows, where its ends' keys are CHANGES apart.
template <bool INSIDE, int CHANGES>
void split_rows(depth_keys& keys, edge_point l, edge_point dl, edge_point r, edge_point dr, int32_t y,
                int32_t count, int key, int toward) {
    split_run<CHANGES> run;
    const int32_t* start = keys.start_depth + key;
    for (int j = 0; j <= CHANGES; ++j) run.bits[j] = keys.coverage[key + toward * j];
    for (int j = 0; j < CHANGES; ++j) run.threshold[j] = toward > 0 ? start[j + 1] : 1 - start[-j];
    run.step = {dl.x, toward * dl.z};
    run.right_x_step = dr.x;
    run.gap_step = toward * (dr.z - dl.z);
    split_rows<INSIDE>(run, l.x, r.x, toward * l.z, toward * (r.z - l.z), y * ROW_WORDS, count);
}

// How many rows, from one whose edge depth is `z` with key `key`, the edge
// keeps that key while its depth steps by `dz` a row (at least one; "every
// row" where it never changes), of the next `rows` (at least one) the caller
// walks. Without a divide instruction: `rows` where the last of them is
// still in the key (depths along an edge, and so keys, are monotonic), and
// otherwise a count exact below 512 and at least 512 past it, more rows than
// a triangle has in the picture.
[[gnu::always_inline]] inline int32_t rows_in_key(const depth_keys& keys, int32_t z, int32_t dz, int key,
                                                  int32_t rows) {
    if constexpr (!HARDWARE_DIVIDE)
        if (key_of(keys, z + (rows - 1) * dz) == key) return rows;
    constexpr int32_t EVERY_ROW = std::numeric_limits<int32_t>::max();
    // Both numerators are positive: z lies in its key.
    if (dz > 0) return key + 1 < keys.count ? bounded_quotient(keys.start_depth[key + 1] - z + dz - 1, dz) : EVERY_ROW;
    if (dz < 0) return key > 0 ? bounded_quotient(z - keys.start_depth[key] - dz, -dz) : EVERY_ROW;
    return EVERY_ROW;
}

// Spans of a triangle whose depths cross a change of key, as bits of the
// keys' coverage. Rows go in runs over which both ends keep their keys:
// where the two keys are one, the whole run only covers, like a one-key
// triangle's; otherwise each row's span is split.
template <bool INSIDE, bool SEARCH = SPLIT_BY_SEARCH>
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
        int32_t left_rows = rows_in_key(keys, l.z, dl.z, key, count);
        int32_t right_rows = rows_in_key(keys, r.z, dr.z, last_key, count);
        for (;;) {
            const int32_t run = std::min({left_rows, right_rows, count});
            if (key == last_key) {
                covered<INSIDE, bitmap_rows>{{keys.coverage[key]}}.rows(l, dl, r, dr, y, run);
            } else if (SEARCH && (key + 1 == last_key || key == last_key + 1)) {
                split_rows<INSIDE, 1>(keys, l, dl, r, dr, y, run, key, key < last_key ? 1 : -1);
            } else if (SEARCH && (key + 2 == last_key || key == last_key + 2)) {
                split_rows<INSIDE, 2>(keys, l, dl, r, dr, y, run, key, key < last_key ? 1 : -1);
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
                left_rows = rows_in_key(keys, l.z, dl.z, key, count);
            }
            if (right_rows == 0) {
                last_key = key_of(keys, r.z);
                right_rows = rows_in_key(keys, r.z, dr.z, last_key, count);
            }
        }
    }
};

// Every pixel a key covers takes the colour of the highest key covering it;
// the bitmaps are left clear.
void paint_keys(depth_keys& keys, uint8_t* dest);

}  // namespace mesh_detail
