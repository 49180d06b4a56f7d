// The keyed painter's frame-wide steps: the keys a frame's depths cross, and
// the painting of their coverage at the end.
#include <bit>
#include <cstring>

#include "core/fill_bytes.h"
#include "core/word_access.h"
#include "effects/mesh_keys.h"

namespace mesh_detail {

void learn_colours(depth_colours& c, const uint8_t* table) {
    if (c.known && std::memcmp(c.table, table, sizeof c.table) == 0) return;
    std::memcpy(c.table, table, sizeof c.table);
    c.known = true;
    constexpr int last = DEPTH_COLOUR_MASK;
    for (int i = 0; i <= last; ++i) c.by_level[i] = table[last - i];
    c.one_colour = std::all_of(table, table + last + 1, [&](uint8_t colour) { return colour == table[0]; });
}

bool prepare_keys(depth_keys& keys, const depth_colours& colours, depth_range range) {
    const int32_t nearest = range.nearest, farthest = range.farthest;
    if (nearest < farthest) {  // no usable vertex: nothing can be drawn
        keys.count = 0;
        return true;
    }
    const int32_t lowest = level_of(farthest), highest = level_of(nearest);
    if (highest - lowest >= KEYED_LEVELS) return false;
    // Keys rise by one wherever the colour changes, nearer being higher: a
    // key for each run of one colour, its levels filled at once.
    int key = 0;
    for (int32_t level = lowest; level <= highest; ++key) {
        if (key == KEYS) return false;
        const uint8_t colour = colours.by_level[level & DEPTH_COLOUR_MASK];
        int32_t end = level + 1;
        while (end <= highest && colours.by_level[end & DEPTH_COLOUR_MASK] == colour) ++end;
        keys.colour[key] = colour;
        keys.start_depth[key] = level * (1 << DEPTH_COLOUR_SHIFT) + 1;
        std::memset(keys.by_level + (level - lowest), key, size_t(end - level));
        level = end;
    }
    keys.count = key;
    std::fill(keys.first_row, keys.first_row + keys.count, PICTURE_HEIGHT);
    std::fill(keys.last_row, keys.last_row + keys.count, -1);
    return true;
}

namespace {

// Each byte of bits as eight bytes of 0xFF where a bit is set, in memory
// order; aligned, so that a processor without unaligned loads reads a row
// in words.
struct alignas(UNALIGNED_WORDS ? 1 : 8) byte_masks {
    uint8_t lanes[256][8];
};
constexpr byte_masks bits_to_bytes = [] {
    byte_masks masks{};
    for (int b = 0; b < 256; ++b)
        for (int j = 0; j < 8; ++j) masks.lanes[b][j] = (b >> j) & 1 ? 0xFF : 0;
    return masks;
}();

uint64_t mask_of(uint8_t eight) {
    uint64_t mask;
    std::memcpy(&mask, bits_to_bytes.lanes[eight], sizeof mask);
    return mask;
}

// Eight pixels at p; ALIGNED: p is a multiple of 4 (whole words where there
// are no unaligned loads).
template <bool ALIGNED>
uint64_t load_eight(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, ALIGNED ? __builtin_assume_aligned(p, 4) : p, sizeof v);
    return v;
}
template <bool ALIGNED>
void store_eight(uint8_t* p, uint64_t v) {
    std::memcpy(ALIGNED ? __builtin_assume_aligned(p, 4) : p, &v, sizeof v);
}

// Eight pixels at p take colour8 where `eight` has bits, the others keep theirs.
template <bool ALIGNED>
inline void paint_eight(uint8_t* p, uint8_t eight, uint64_t colour8) {
    uint64_t shown = colour8;
    if (eight != 0xFF) {
        shown = load_eight<ALIGNED>(p);
        shown ^= (shown ^ colour8) & mask_of(eight);
    }
    store_eight<ALIGNED>(p, shown);
}

// The pixels from `pixels` whose bits are set in `bits` take the colour,
// eight at a time where any of eight is set: found by counting trailing
// zeros, or, without unaligned loads (an ARM before ARMv5 has no instruction
// to count them either), by walking the bytes of each half.
template <bool ALIGNED>
inline void paint_bits(uint8_t* pixels, uint64_t bits, uint64_t colour8) {
    if constexpr (!UNALIGNED_WORDS) {
        for (int half = 0; half < 2; ++half) {
            uint8_t* p = pixels + 32 * half;
            for (uint32_t b = uint32_t(bits >> (32 * half)); b != 0; b >>= 8, p += 8)
                if (uint8_t(b) != 0) paint_eight<ALIGNED>(p, uint8_t(b), colour8);
        }
        return;
    }
    do {
        const int lane = std::countr_zero(bits) & ~7;
        const uint8_t eight = uint8_t(bits >> lane);
        bits &= ~(uint64_t(0xFF) << lane);
        paint_eight<ALIGNED>(pixels + lane, eight, colour8);
    } while (bits != 0);
}

// Keys of two colours: one key's rows into the painted pixels and, for a
// key of the second colour, those showing it (where no higher key has
// painted). A whole bitmap word is two loads and a test where the key has no
// bits, as most of its words are: a key is a band of depths, a ring across
// each row.
template <bool SECOND>
void gather_rows(uint64_t* bits, uint64_t* painted, uint64_t* second, int32_t first_row, int32_t last_row) {
    for (int32_t w = first_row * ROW_WORDS, end = (last_row + 1) * ROW_WORDS; w != end; w += ROW_WORDS) {
#pragma GCC unroll 5
        for (int c = 0; c < ROW_WORDS; ++c) {
            const uint64_t here = bits[w + c];
            if (here == 0) continue;
            bits[w + c] = 0;
            if (SECOND) second[w + c] |= here & ~painted[w + c];
            painted[w + c] |= here;
        }
    }
}

// The handheld (32-bit words, no unaligned loads): the pixels whose bits are
// set in halves first..end-1 (the 32-bit halves the spans set bits in) take
// colour4, eight at a time.
[[maybe_unused]] void paint_halves(uint8_t* dest, const half_word* bits, int32_t first, int32_t end, uint32_t colour4) {
#if defined(__arm__) && !defined(__thumb__)
    // In ARM code by hand: eight pixels, and their byte mask, are each one
    // load of two registers and eight pixels one store, where the compiler
    // makes four loads and two stores of the same. The registers moved in
    // pairs are named, as a pair must be in ascending order.
    register uint32_t colour_low asm("r4") = colour4, colour_high asm("r5") = colour4;
    register uint32_t mask_low asm("r6"), mask_high asm("r7");
    register uint32_t pixels_low asm("r8"), pixels_high asm("r9");
    uint8_t* pixels = dest + 32 * first;
    const half_word* half = bits + first;
    const half_word* const last = bits + end;
    uint32_t any, eight;
    uint8_t* p;
    asm volatile(
        "1:  cmp     %[half], %[last]\n"
        "    beq     9f\n"
        "    ldr     %[any], [%[half]], #4\n"
        "    cmp     %[any], #0\n"
        "    addeq   %[pixels], %[pixels], #32\n"
        "    beq     1b\n"
        "    mov     %[p], %[pixels]\n"
        "    add     %[pixels], %[pixels], #32\n"
        "    cmn     %[any], #1\n"              // all 32 pixels (the common inside of a mesh)
        "    bne     2f\n"
        "    stmia   %[p]!, {%[c0], %[c1]}\n"
        "    stmia   %[p]!, {%[c0], %[c1]}\n"
        "    stmia   %[p]!, {%[c0], %[c1]}\n"
        "    stmia   %[p], {%[c0], %[c1]}\n"
        "    b       1b\n"
        "2:  ands    %[eight], %[any], #255\n"  // the next eight pixels' bits
        "    beq     4f\n"
        "    cmp     %[eight], #255\n"
        "    beq     3f\n"
        "    add     %[eight], %[masks], %[eight], lsl #3\n"
        "    ldmia   %[eight], {%[m0], %[m1]}\n"
        "    ldmia   %[p], {%[a0], %[a1]}\n"
        "    eor     %[a0], %[a0], %[c0]\n"     // ((pixel ^ colour) & ~mask) ^ colour
        "    bic     %[a0], %[a0], %[m0]\n"
        "    eor     %[a0], %[a0], %[c0]\n"
        "    eor     %[a1], %[a1], %[c0]\n"
        "    bic     %[a1], %[a1], %[m1]\n"
        "    eor     %[a1], %[a1], %[c0]\n"
        "    stmia   %[p], {%[a0], %[a1]}\n"
        "    b       4f\n"
        "3:  stmia   %[p], {%[c0], %[c1]}\n"
        "4:  add     %[p], %[p], #8\n"
        "    movs    %[any], %[any], lsr #8\n"
        "    bne     2b\n"
        "    b       1b\n"
        "9:\n"
        : [half] "+r"(half), [pixels] "+r"(pixels), [any] "=&r"(any), [eight] "=&r"(eight), [p] "=&r"(p),
          [m0] "=&r"(mask_low), [m1] "=&r"(mask_high), [a0] "=&r"(pixels_low), [a1] "=&r"(pixels_high)
        : [last] "r"(last), [masks] "r"(bits_to_bytes.lanes), [c0] "r"(colour_low), [c1] "r"(colour_high)
        : "cc", "memory");
#else
    for (int32_t i = first; i != end; ++i) {
        uint32_t any = bits[i];
        if (any == 0) continue;
        uint8_t* pixels = dest + 32 * i;
        if (any == ~uint32_t(0)) {  // the common inside of a mesh
#pragma GCC unroll 8
            for (int w = 0; w < 8; ++w) store_aligned32(pixels + 4 * w, colour4);
            continue;
        }
        for (; any != 0; any >>= 8, pixels += 8) {
            const uint32_t eight = any & 0xFF;
            if (eight == 0) continue;
            uint32_t low = colour4, high = colour4;
            if (eight != 0xFF) {
                const uint8_t* mask = bits_to_bytes.lanes[eight];
                low = load_aligned32(pixels), high = load_aligned32(pixels + 4);
                low ^= (low ^ colour4) & load_aligned32(mask);
                high ^= (high ^ colour4) & load_aligned32(mask + 4);
            }
            store_aligned32(pixels, low);
            store_aligned32(pixels + 4, high);
        }
    }
#endif
}

// Keys of two colours: they only sort out which pixels show which colour.
template <bool ALIGNED>
void paint_two_colours(depth_keys& keys, uint8_t* dest, const uint8_t (&key_colours)[2]) {
    constexpr bool IN_HALVES = COVER_IN_HALVES && ALIGNED;
    // The handheld's second pass paints only the pixels of the second colour:
    // let that be the colour of fewer levels (a band's, say), which is mostly
    // the colour of fewer pixels too. The last key's levels are not counted:
    // its end is not kept. (Elsewhere a single pass paints both.)
    int32_t levels_of_first = 0;
    if constexpr (IN_HALVES)
        for (int k = 0; k + 1 < keys.count; ++k)
            levels_of_first +=
                (keys.colour[k] == key_colours[0] ? 1 : -1) * (keys.start_depth[k + 1] - keys.start_depth[k]);
    const uint8_t colours[2] = {levels_of_first >= 0 ? key_colours[0] : key_colours[1],
                                levels_of_first >= 0 ? key_colours[1] : key_colours[0]};
    int32_t top = PICTURE_HEIGHT, bottom = -1;
    for (int k = 0; k < keys.count; ++k) {
        top = std::min(top, std::max(keys.first_row[k], 0));
        bottom = std::max(bottom, std::min(keys.last_row[k], PICTURE_HEIGHT - 1));
    }
    if (top > bottom) return;
    std::fill(keys.painted, keys.painted + BITMAP_WORDS, 0);
    std::fill(keys.shows_second, keys.shows_second + BITMAP_WORDS, 0);
    // With one colour the second shows nowhere: its bitmap stays clear.
    const bool two = colours[1] != colours[0];
    for (int k = keys.count - 1; k >= 0; --k) {
        // The rows are the triangles', which may reach beyond the picture's.
        const int32_t first_row = std::max(keys.first_row[k], 0);
        const int32_t last_row = std::min(keys.last_row[k], PICTURE_HEIGHT - 1);
        if (first_row > last_row) continue;
        if (two && keys.colour[k] == colours[1])
            gather_rows<true>(keys.coverage[k], keys.painted, keys.shows_second, first_row, last_row);
        else
            gather_rows<false>(keys.coverage[k], keys.painted, keys.shows_second, first_row, last_row);
    }
    if constexpr (IN_HALVES) {
        // Every painted pixel takes the first colour, then those showing the
        // second take theirs: two plain passes.
        const int32_t first = top * 2 * ROW_WORDS, end = (bottom + 1) * 2 * ROW_WORDS;
        paint_halves(dest, reinterpret_cast<const half_word*>(keys.painted), first, end,
                     uint32_t(fill_pattern(colours[0])));
        if (two)
            paint_halves(dest, reinterpret_cast<const half_word*>(keys.shows_second), first, end,
                         uint32_t(fill_pattern(colours[1])));
        return;
    }
    // Elsewhere one pass over the covered words paints them.
    const uint64_t first8 = fill_pattern(colours[0]), change8 = first8 ^ fill_pattern(colours[1]);
    for (int32_t w = top * ROW_WORDS, end = (bottom + 1) * ROW_WORDS; w != end; ++w) {
        uint64_t any = keys.painted[w];
        if (any == 0) continue;
        uint64_t second = keys.shows_second[w];
        uint8_t* pixels = dest + w * BITMAP_WORD_BITS;
        for (int lane = 0; lane != BITMAP_WORD_BITS; lane += 8, any >>= 8, second >>= 8) {
            const uint8_t eight = uint8_t(any);
            if (eight == 0) continue;
            const uint64_t second_mask = mask_of(uint8_t(second));
            uint64_t shown = first8;
            if (eight != 0xFF) {
                shown = load_eight<ALIGNED>(pixels + lane);
                shown ^= (shown ^ first8) & mask_of(eight);
            }
            shown ^= change8 & second_mask;
            store_eight<ALIGNED>(pixels + lane, shown);
        }
    }
}

template <bool ALIGNED>
void paint_keys_into(depth_keys& keys, uint8_t* dest) {
    // Most tables have two colours (see paint_two_colours).
    uint8_t colours[2] = {keys.colour[0], keys.colour[0]};
    bool two = true;
    for (int k = 0; k < keys.count && two; ++k) {
        if (keys.colour[k] == colours[0]) continue;
        if (colours[1] == colours[0]) colours[1] = keys.colour[k];
        else two = keys.colour[k] == colours[1];
    }
    if (two) return paint_two_colours<ALIGNED>(keys, dest, colours);
    // More colours: each key paints what no higher key has painted.
    bool first = true;
    for (int k = keys.count - 1; k >= 0; --k) {
        // The rows are the triangles', which may reach beyond the picture's.
        const int32_t first_row = std::max(keys.first_row[k], 0);
        const int32_t last_row = std::min(keys.last_row[k], PICTURE_HEIGHT - 1);
        if (first_row > last_row) continue;
        uint64_t* bitmap = keys.coverage[k];
        const int32_t end = (last_row + 1) * ROW_WORDS;
        if (first) {
            // The highest key drawn paints all it covers; nothing is painted elsewhere yet.
            std::fill(keys.painted, keys.painted + BITMAP_WORDS, 0);
            first = false;
        }
        const uint64_t colour8 = fill_pattern(keys.colour[k]);
        for (int32_t w = first_row * ROW_WORDS; w != end; ++w) {
            const uint64_t bits = bitmap[w];
            if (bits == 0) continue;
            bitmap[w] = 0;
            const uint64_t shown = bits & ~keys.painted[w];
            keys.painted[w] |= bits;
            if (shown != 0) paint_bits<ALIGNED>(dest + w * BITMAP_WORD_BITS, shown, colour8);
        }
    }
}

}  // namespace

void paint_keys(depth_keys& keys, uint8_t* dest) {
    // Rows of eight pixels are words apart from a word-aligned picture.
    if (!UNALIGNED_WORDS && is_aligned32(dest)) paint_keys_into<true>(keys, dest);
    else paint_keys_into<false>(keys, dest);
}

}  // namespace mesh_detail
