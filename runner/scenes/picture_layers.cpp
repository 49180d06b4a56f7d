// Everything the picture layers copy into, or mask out of, a buffer happens here.
#include "runner/scenes/picture_layers.h"

#include <cassert>
#include <cstring>

#include "assets/catalogue.h"
#include "core/fill_bytes.h"
#include "core/screen.h"
#include "core/word_access.h"
#include "runner/runner_state.h"

static_assert(STRIP_PICTURE_WIDTH == int(STRIP_WIDTH) && STRIP_PICTURE_HEIGHT == int(STRIP_HEIGHT));
static_assert(WIDE_PICTURE_WIDTH == int(WIDE_WIDTH) && WIDE_PICTURE_HEIGHT == int(WIDE_HEIGHT));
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

mask_runs tree_mask_runs;

// The wide background shifted on by 1, 2 and 3 bytes, so that every row is
// copied from a word (a copy between words costs a third as much there).
// Only the handheld fills them; elsewhere they are a word each, unused.
constexpr int BACKGROUND_LEADS = 3;
constexpr size_t SHIFTED_BYTES = UNALIGNED_WORDS ? 4 : (WIDE_BACKGROUND_BYTES + 4 + 3) & ~size_t(3);
static_assert(SHIFTED_BYTES % 4 == 0, "every copy starts on a word");
alignas(4) uint8_t shifted_backgrounds[BACKGROUND_LEADS][SHIFTED_BYTES];
bool backgrounds_shifted = false;

// Zeros over [p, end), which is not empty.
void clear_run(uint8_t* p, uint8_t* end) { fill_bytes(p, int32_t(end - p), 0); }

// (p · m) / 256 over [p, end), which is not empty; m is never 0 nor 255 here.
void scale_run(uint8_t* p, uint8_t* end, const uint8_t* m) {
    do *p = uint8_t((*p * *m++) >> MASK_SHIFT);
    while (++p != end);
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

void draw_wide_background(int offset) {
    // Copy k holds the background from its byte 4 - k on: a row that starts
    // k bytes past a word in the original starts on a word in copy k.
    const int lead = offset & 3;
    if (!UNALIGNED_WORDS && backgrounds_shifted && lead != 0)
        return draw_wide_background(work_buffer, shifted_backgrounds[lead - 1] + (4 - lead), offset);
    draw_wide_background(work_buffer, asset_wide_background, offset);
}

void apply_tree_mask(uint8_t* dest, const uint8_t* mask, int offset) {
    assert(offset >= 0 && offset < WIDE_PICTURE_WIDTH);
    for (int y = 0; y < WIDE_ROWS_DRAWN; ++y) {
        uint8_t* out = dest + y * PICTURE_WIDTH;
        const uint8_t* m = mask + y * WIDE_PICTURE_WIDTH + offset;
        for (int x = 0; x < PICTURE_WIDTH; x += MASK_LANES) mask_lanes(out + x, m + x);
    }
}

void apply_tree_mask(int offset) {
    // Without vectors (the handheld) by the mask's runs; with them sixteen
    // pixels at a time cost less than a run's turn.
    if constexpr (!UNALIGNED_WORDS)
        apply_tree_mask(work_buffer, asset_tree_mask, tree_mask_runs, offset);
    else
        apply_tree_mask(work_buffer, asset_tree_mask, offset);
}

void find_mask_runs(mask_runs& found, const uint8_t* mask) {
    constexpr int BYTES = mask_runs::BYTES;
    static_assert(BYTES % (1 << mask_runs::BLOCK_SHIFT) == 0 && mask_runs::MOST <= 65536, "run indices fit 16 bits");
    found.count = 0;
    int block = 0;
    for (int i = 0; i < BYTES;) {
        int end = i + 1;
        if (mask[i] == MASK_KEEP) {
            while (end < BYTES && mask[end] == MASK_KEEP) ++end;
            i = end;
            continue;
        }
        const bool clears = mask[i] == 0;
        while (end < BYTES && mask[end] != MASK_KEEP && (mask[end] == 0) == clears) ++end;
        if (found.count == mask_runs::MOST - 1) {
            found.count = -1;
            return;
        }
        for (; block < mask_runs::BLOCKS && block << mask_runs::BLOCK_SHIFT < end; ++block)
            found.next[block] = uint16_t(found.count);
        found.runs[found.count++] = {uint32_t(i) << mask_runs::FIRST_SHIFT | (clears ? mask_runs::CLEARS : 0),
                                     uint32_t(end)};
        i = end;
    }
    found.runs[found.count] = {uint32_t(BYTES) << mask_runs::FIRST_SHIFT, uint32_t(BYTES)};
    for (; block < mask_runs::BLOCKS; ++block) found.next[block] = uint16_t(found.count);
}

void apply_tree_mask(uint8_t* dest, const uint8_t* mask, const mask_runs& runs, int offset) {
    assert(offset >= 0 && offset < WIDE_PICTURE_WIDTH);
    if (runs.count < 0) return apply_tree_mask(dest, mask, offset);
    for (int y = 0; y < WIDE_ROWS_DRAWN; ++y) {
        // The row's pixels lie under mask bytes from..from + 319: a mask
        // index is a pixel address once the row's address less `from` is added.
        const int from = y * WIDE_PICTURE_WIDTH + offset;
        uint8_t* const row = dest + y * PICTURE_WIDTH;
        uint8_t* const stop = row + PICTURE_WIDTH;
        const uintptr_t under = reinterpret_cast<uintptr_t>(row) - uintptr_t(from);
        const uintptr_t to_mask = reinterpret_cast<uintptr_t>(mask) - under;  // from a pixel to its mask byte
        const auto pixel = [&](uint32_t index) { return reinterpret_cast<uint8_t*>(under + index); };
        const mask_runs::run* run = runs.runs + runs.next[from >> mask_runs::BLOCK_SHIFT];
        while (int(run->end) <= from) ++run;
        // The first run may have begun on the row before.
        uint8_t* begin = pixel(run->first >> mask_runs::FIRST_SHIFT);
        if (begin < row) begin = row;
        while (begin < stop) {
            uint8_t* end = pixel(run->end);
            if (end > stop) end = stop;
            if (run->first & mask_runs::CLEARS)
                clear_run(begin, end);
            else
                scale_run(begin, end, reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(begin) + to_mask));
            ++run;
            begin = pixel(run->first >> mask_runs::FIRST_SHIFT);
        }
    }
}

void prepare_forest_layers() {
    if constexpr (!UNALIGNED_WORDS) {
        find_mask_runs(tree_mask_runs, asset_tree_mask);
        // Rows are whole words apart, so a row's lead is the offset's, from a
        // background that starts on a word.
        static_assert(WIDE_PICTURE_WIDTH % 4 == 0);
        if (!is_aligned32(asset_wide_background)) return;
        for (int k = 1; k <= BACKGROUND_LEADS; ++k)
            std::memcpy(shifted_backgrounds[k - 1] + (4 - k), asset_wide_background, WIDE_BACKGROUND_BYTES);
        backgrounds_shifted = true;
    }
}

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
