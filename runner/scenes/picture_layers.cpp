// Everything the picture layers copy into, or mask out of, a buffer happens here.
#include "runner/scenes/picture_layers.h"

#include <bit>
#include <cassert>
#include <cstring>

#include "assets/catalogue.h"
#include "core/screen.h"
#include "core/word_access.h"
#include "runner/runner_state.h"

static_assert(STRIP_PICTURE_WIDTH == int(STRIP_WIDTH) && STRIP_PICTURE_HEIGHT == int(STRIP_HEIGHT));
static_assert(WIDE_PICTURE_WIDTH == int(WIDE_WIDTH));
// The largest offset reads up to byte 198·800 + 799 + 319, inside both pictures.
static_assert((WIDE_ROWS_DRAWN - 1) * WIDE_PICTURE_WIDTH + (WIDE_PICTURE_WIDTH - 1) + PICTURE_WIDTH <=
              int(TREE_MASK_BYTES));

namespace {

constexpr int MASK_SHIFT = 8;  // (p · m) / 256

// Sixteen pixels at a time in the compiler's vectors (SSE2, NEON):
// (p · w) / 256 with w = m, or 256 where m keeps the pixel (255), is one
// formula for all three cases, and p · w fits 16 bits.
static_assert(MASK_KEEP == 255, "the weight formula relies on keep being the top value");
constexpr int MASK_LANES = 16;
static_assert(PICTURE_WIDTH % MASK_LANES == 0);
using bytes16 = uint8_t __attribute__((vector_size(16)));
using words16 = uint16_t __attribute__((vector_size(32)));

void mask_lanes(uint8_t* out, const uint8_t* mask) {
    // Much of the mask is wholly clear or wholly solid over sixteen pixels:
    // those keep the picture, or blacken it, without the arithmetic.
    uint64_t low, high;
    std::memcpy(&low, mask, sizeof low);
    std::memcpy(&high, mask + sizeof low, sizeof high);
    if ((low & high) == ~uint64_t(0)) return;
    if ((low | high) == 0) {
        std::memset(out, 0, MASK_LANES);
        return;
    }
    bytes16 p, m;
    std::memcpy(&p, out, MASK_LANES);
    std::memcpy(&m, mask, MASK_LANES);
    const words16 wide_m = __builtin_convertvector(m, words16);
    const words16 weight = wide_m + ((wide_m + 1) >> MASK_SHIFT);  // m, or 256 where m = 255
    const bytes16 result = __builtin_convertvector((__builtin_convertvector(p, words16) * weight) >> MASK_SHIFT, bytes16);
    std::memcpy(out, &result, MASK_LANES);
}

// Four pixels of an aligned word through the four mask bytes of f (the
// first pixel's in the low byte), by the formula above.
inline void mask_word(uint8_t* out, uint32_t f) {
    if (f == ~uint32_t(0)) return;
    if (f == 0) return store_aligned32(out, 0);
    const uint32_t pixels = load_aligned32(out);
    uint32_t result = 0;
#pragma GCC unroll 4
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t m = (f >> shift) & 0xFF, p = (pixels >> shift) & 0xFF;
        result |= ((p * (m + ((m + 1) >> MASK_SHIFT))) >> MASK_SHIFT) << shift;
    }
    store_aligned32(out, result);
}

// No vectors and no unaligned loads (the handheld): a row's mask is read in
// aligned words, each output word's four mask bytes joined from two of them
// where the row does not start on a word (LEAD: its bytes before the mask's
// first), so four pixels the mask keeps are one test and four it clears one
// store. The last word is gathered bytewise, so that no word past the row's
// last mask byte is read.
template <unsigned LEAD>
void mask_row_in_words(uint8_t* out, const uint8_t* mask) {
    static_assert(LEAD < 4 && std::endian::native == std::endian::little, "the first pixel's mask byte is the low byte");
    constexpr int WORDS = PICTURE_WIDTH / 4;
    static_assert(WORDS % 4 == 0);
    const uint8_t* words = mask - LEAD;
    const auto joined = [](uint32_t here, uint32_t next) {
        return LEAD == 0 ? here : (here >> (8 * LEAD)) | (next << (32 - 8 * LEAD));
    };
    // Two output words from three aligned mask words.
    const auto pair = [&](uint8_t* at, uint32_t a0, uint32_t a1, uint32_t a2) {
        const uint32_t f0 = joined(a0, a1), f1 = joined(a1, a2);
        if ((f0 & f1) == ~uint32_t(0)) return;
        if ((f0 | f1) == 0) {
            store_aligned32(at, 0);
            store_aligned32(at + 4, 0);
            return;
        }
        mask_word(at, f0);
        mask_word(at + 4, f1);
    };
    // Where the row starts off a word, sixteen pixels at a time while the
    // mask's aligned words reach (the mask keeps, or clears, long runs):
    // where the five aligned words their mask bytes lie in all keep, or all
    // clear, so do the pixels, with no bytes joined; otherwise, and where
    // no bytes need joining, two words at a time.
    uint32_t a0 = load_aligned32(words);
    int i = 0;
    for (; LEAD != 0 && i < WORDS - 4; i += 4) {
        const uint32_t a1 = load_aligned32(words + 4 * (i + 1)), a2 = load_aligned32(words + 4 * (i + 2)),
                       a3 = load_aligned32(words + 4 * (i + 3)), a4 = load_aligned32(words + 4 * (i + 4));
        uint8_t* at = out + 4 * i;
        if ((a0 & a1 & a2 & a3 & a4) == ~uint32_t(0)) {
        } else if ((a0 | a1 | a2 | a3 | a4) == 0) {
            for (int k = 0; k < 4; ++k) store_aligned32(at + 4 * k, 0);
        } else {
            pair(at, a0, a1, a2);
            pair(at + 8, a2, a3, a4);
        }
        a0 = a4;
    }
    for (; i < WORDS - 4; i += 2) {
        const uint32_t a1 = load_aligned32(words + 4 * (i + 1)), a2 = load_aligned32(words + 4 * (i + 2));
        pair(out + 4 * i, a0, a1, a2);
        a0 = a2;
    }
    // The last four: the last word gathered bytewise, so that no word past
    // the row's last mask byte is read.
    const uint32_t a1 = load_aligned32(words + 4 * (i + 1)), a2 = load_aligned32(words + 4 * (i + 2)),
                   a3 = load_aligned32(words + 4 * (i + 3));
    pair(out + 4 * i, a0, a1, a2);
    mask_word(out + 4 * (i + 2), joined(a2, a3));
    const uint8_t* last = mask + 4 * (WORDS - 1);
    mask_word(out + 4 * (WORDS - 1),
              uint32_t(last[0]) | uint32_t(last[1]) << 8 | uint32_t(last[2]) << 16 | uint32_t(last[3]) << 24);
}

}  // namespace

void draw_strip(const uint8_t* strip, int offset) {
    assert(offset >= 0 && offset < STRIP_PICTURE_WIDTH);
    // Each screen row is the strip row from `offset` to its end, then its start.
    const int head = STRIP_PICTURE_WIDTH - offset < PICTURE_WIDTH ? STRIP_PICTURE_WIDTH - offset : PICTURE_WIDTH;
    for (int y = 0; y < STRIP_PICTURE_HEIGHT; ++y) {
        uint8_t* out = work_buffer + (STRIP_TOP_ROW + y) * PICTURE_WIDTH;
        const uint8_t* in = strip + y * STRIP_PICTURE_WIDTH;
        std::memcpy(out, in + offset, size_t(head));
        std::memcpy(out + head, in, size_t(PICTURE_WIDTH - head));
    }
}

void draw_strip_on_black(const uint8_t* strip, int offset) {
    // The strip's own rows are all overwritten: only the others are cleared.
    std::memset(work_buffer, 0, STRIP_TOP_ROW * PICTURE_WIDTH);
    const int below = STRIP_TOP_ROW + STRIP_PICTURE_HEIGHT;
    std::memset(work_buffer + below * PICTURE_WIDTH, 0, (PICTURE_HEIGHT - below) * PICTURE_WIDTH);
    draw_strip(strip, offset);
}

void copy_picture(uint8_t* dest, const uint8_t* picture) { std::memcpy(dest, picture, PICTURE_BYTES); }

void draw_wide_background(uint8_t* dest, const uint8_t* background, int offset) {
    assert(offset >= 0 && offset < WIDE_PICTURE_WIDTH);
    for (int y = 0; y < WIDE_ROWS_DRAWN; ++y)
        std::memcpy(dest + y * PICTURE_WIDTH, background + y * WIDE_PICTURE_WIDTH + offset, PICTURE_WIDTH);
}

void draw_wide_background(int offset) { draw_wide_background(work_buffer, asset_wide_background, offset); }

void apply_tree_mask(uint8_t* dest, const uint8_t* mask, int offset) {
    assert(offset >= 0 && offset < WIDE_PICTURE_WIDTH);
    // Chosen when compiled: a big-endian processor has no such words to read.
    if constexpr (!UNALIGNED_WORDS && std::endian::native == std::endian::little) {
        if (is_aligned32(dest)) {
            // Rows are whole words apart in both, so every row's mask starts as far from a word.
            static_assert(PICTURE_WIDTH % 4 == 0 && WIDE_PICTURE_WIDTH % 4 == 0);
            const uint8_t* first = mask + offset;
            const auto rows = [&](auto row) {
                for (int y = 0; y < WIDE_ROWS_DRAWN; ++y)
                    row(dest + y * PICTURE_WIDTH, first + y * WIDE_PICTURE_WIDTH);
            };
            switch (reinterpret_cast<uintptr_t>(first) & 3) {
            case 0: return rows(mask_row_in_words<0>);
            case 1: return rows(mask_row_in_words<1>);
            case 2: return rows(mask_row_in_words<2>);
            default: return rows(mask_row_in_words<3>);
            }
        }
    }
    for (int y = 0; y < WIDE_ROWS_DRAWN; ++y) {
        uint8_t* out = dest + y * PICTURE_WIDTH;
        const uint8_t* m = mask + y * WIDE_PICTURE_WIDTH + offset;
        for (int x = 0; x < PICTURE_WIDTH; x += MASK_LANES) mask_lanes(out + x, m + x);
    }
}

void apply_tree_mask(int offset) { apply_tree_mask(work_buffer, asset_tree_mask, offset); }

void lay_frame(uint8_t* __restrict dest, const uint8_t* __restrict frame) {
    // A select rather than a branch, on distinct buffers: the compiler turns it
    // into whole-vector blends (a tenth of the instructions).
    if (!UNALIGNED_WORDS && is_aligned32(dest) && is_aligned32(frame)) {
        // No vectors (the handheld): four pixels a word. A lane of f is
        // see-through where f's lane is all ones; the test cannot carry
        // between lanes (seven low bits plus 1 stay inside a lane). Most of
        // a frame is see-through sixteen pixels at a time: one test for those.
        static_assert(FRAME_SEE_THROUGH == 255 && PICTURE_BYTES % 16 == 0);
        const auto lay_word = [&](int i, uint32_t f) {
            const uint32_t ones = (f & ((f & 0x7F7F7F7Fu) + 0x01010101u)) & 0x80808080u;
            if (ones == 0) {
                store_aligned32(dest + i, f);
            } else if (ones != 0x80808080u) {
                const uint32_t keep = (ones >> 7) * 0xFF;
                store_aligned32(dest + i, (f & ~keep) | (load_aligned32(dest + i) & keep));
            }
        };
        for (int i = 0; i < PICTURE_BYTES; i += 16) {
            const uint32_t f0 = load_aligned32(frame + i), f1 = load_aligned32(frame + i + 4),
                           f2 = load_aligned32(frame + i + 8), f3 = load_aligned32(frame + i + 12);
            if ((f0 & f1 & f2 & f3) == ~0u) continue;
            lay_word(i, f0), lay_word(i + 4, f1), lay_word(i + 8, f2), lay_word(i + 12, f3);
        }
        return;
    }
    for (int i = 0; i < PICTURE_BYTES; ++i) dest[i] = frame[i] != FRAME_SEE_THROUGH ? frame[i] : dest[i];
}

void find_frame_runs(frame_runs& found, const uint8_t* frame) {
    static_assert(PICTURE_BYTES / 4 <= 65535, "word indices fit 16 bits");
    found.count = 0;
    for (int word = 0; word < PICTURE_BYTES / 4; ++word) {
        const uint8_t* f = frame + 4 * word;
        const int clear = (f[0] == FRAME_SEE_THROUGH) + (f[1] == FRAME_SEE_THROUGH) + (f[2] == FRAME_SEE_THROUGH) +
                          (f[3] == FRAME_SEE_THROUGH);
        if (clear == 4) continue;
        const bool mixed = clear != 0;
        if (found.count > 0) {
            frame_runs::run& last = found.runs[found.count - 1];
            if (last.mixed == mixed && last.first_word + last.words == word) {
                ++last.words;
                continue;
            }
        }
        if (found.count == frame_runs::MOST) {
            found.count = -1;
            return;
        }
        found.runs[found.count++] = {uint16_t(word), 1, mixed};
    }
}

void lay_frame(uint8_t* __restrict dest, const uint8_t* __restrict frame, const frame_runs& runs) {
    if (UNALIGNED_WORDS || runs.count < 0 || !is_aligned32(dest) || !is_aligned32(frame)) return lay_frame(dest, frame);
    for (int r = 0; r < runs.count; ++r) {
        const frame_runs::run run = runs.runs[r];
        const int first = 4 * run.first_word, end = first + 4 * run.words;
        if (!run.mixed) {
            std::memcpy(dest + first, frame + first, size_t(end - first));
            continue;
        }
        static_assert(FRAME_SEE_THROUGH == 255);
        for (int i = first; i < end; i += 4) {
            // See-through lanes of f are all ones; the test cannot carry between lanes.
            const uint32_t f = load_aligned32(frame + i);
            const uint32_t keep = (((f & ((f & 0x7F7F7F7Fu) + 0x01010101u)) & 0x80808080u) >> 7) * 0xFF;
            store_aligned32(dest + i, (f & ~keep) | (load_aligned32(dest + i) & keep));
        }
    }
}
