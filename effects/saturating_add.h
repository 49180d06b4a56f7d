// Adding intensities with saturation at 255, sixteen bytes at a time where
// the processor has vectors and four at a time in a word where it has not:
// the common step of every effect that makes the picture glow.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/word_access.h"

#if defined(__SSE2__) || defined(__ARM_NEON) || defined(__wasm_simd128__)
inline constexpr bool SATURATING_ADD_IN_VECTORS = true;
#else
inline constexpr bool SATURATING_ADD_IN_VECTORS = false;
#endif

// The four bytes of d and a added lane by lane, each lane at most 255. The
// halved sum (d & a) + ((d ^ a) >> 1) stays inside each lane, and its top
// bit is the lane's carry out: the plain sum less those carries wraps each
// lane, and a lane that carried becomes all ones.
constexpr uint32_t add_saturated_word(uint32_t d, uint32_t a) {
    constexpr uint32_t LOW_BITS = 0x7F7F7F7F;
    const uint32_t carries = ((d & a) + (((d ^ a) >> 1) & LOW_BITS)) & ~LOW_BITS;
    const uint32_t wrapped = d + a - (carries << 1);
    return wrapped | ((carries << 1) - (carries >> 7));
}

// add_saturated in words at dest's aligned addresses, for processors without
// unaligned word loads (any processor runs it). Where add is not aligned
// alike, each word of it is joined from two aligned words by shifts; the
// words at both ends are gathered bytewise, so that nothing outside the
// bytes added is read.
inline void add_saturated_in_words(uint8_t* dest, const uint8_t* add, int count) {
    const auto add_byte = [&](int j) {
        const unsigned sum = unsigned(dest[j]) + add[j];
        dest[j] = uint8_t(sum > 255 ? 255 : sum);
    };
    const auto add_word = [&](int j, uint32_t a) {
        if (a != 0) store_aligned32(dest + j, add_saturated_word(load_aligned32(dest + j), a));
    };
    int j = 0;
    for (; j < count && !is_aligned32(dest + j); ++j) add_byte(j);
    const int words = (count - j) / 4;
    const unsigned lead = unsigned(reinterpret_cast<uintptr_t>(add + j) & 3);
    if (lead == 0) {
        // The pictures added are mostly black: a zero word leaves dest as it
        // is, and four of them are one test.
        int k = 0;
        for (; k + 4 <= words; k += 4, j += 16) {
            const uint32_t a0 = load_aligned32(add + j), a1 = load_aligned32(add + j + 4),
                           a2 = load_aligned32(add + j + 8), a3 = load_aligned32(add + j + 12);
            if ((a0 | a1 | a2 | a3) == 0) continue;
            add_word(j, a0), add_word(j + 4, a1), add_word(j + 8, a2), add_word(j + 12, a3);
        }
        for (; k < words; ++k, j += 4) add_word(j, load_aligned32(add + j));
    } else if (words > 0) {
        constexpr bool LITTLE = std::endian::native == std::endian::little;
        const unsigned shift = 8 * lead, back = 32 - shift;
        const auto gathered = [&](const uint8_t* b, int n) {  // b[0..n-1], in the order a word holds them
            uint32_t w = 0;
            for (int i = 0; i < n; ++i) w |= uint32_t(b[i]) << (LITTLE ? 8 * i : 24 - 8 * i);
            return w;
        };
        // Each word of add: what is left of one aligned word, then the start of the next.
        const uint8_t* next = add + j + (4 - lead);  // aligned
        uint32_t rest = gathered(add + j, int(4 - lead));
        for (int k = 0; k + 1 < words; ++k, j += 4, next += 4) {
            const uint32_t w = load_aligned32(next);
            add_word(j, rest | (LITTLE ? w << back : w >> back));
            rest = LITTLE ? w >> shift : w << shift;
        }
        add_word(j, rest | gathered(next, int(lead)) << (LITTLE ? back : 0) >> (LITTLE ? 0 : back));
        j += 4;
    }
    for (; j < count; ++j) add_byte(j);
}

// dest[j] = min(255, dest[j] + add[j]) for j = 0..count-1; adding 0 leaves a
// pixel as it is.
inline void add_saturated(uint8_t* dest, const uint8_t* add, int count) {
    int j = 0;
    if constexpr (SATURATING_ADD_IN_VECTORS) {
        // A 16-byte vector of the compiler's (SSE2, NEON); lanes wrap on overflow.
        using bytes16 = uint8_t __attribute__((vector_size(16)));
        constexpr int LANES = 16;
        for (; j + LANES <= count; j += LANES) {
            bytes16 d, a;
            std::memcpy(&d, dest + j, LANES);
            std::memcpy(&a, add + j, LANES);
            const bytes16 sum = d + a;
            const bytes16 wrapped = (bytes16)(sum < d);  // all ones in lanes that overflowed
            const bytes16 out = sum | wrapped;
            std::memcpy(dest + j, &out, LANES);
        }
    } else if constexpr (UNALIGNED_WORDS) {
        for (; j + 4 <= count; j += 4) {
            uint32_t d, a;
            std::memcpy(&a, add + j, 4);
            if (a == 0) continue;  // the pictures added are mostly black
            std::memcpy(&d, dest + j, 4);
            d = add_saturated_word(d, a);
            std::memcpy(dest + j, &d, 4);
        }
    } else {
        return add_saturated_in_words(dest, add, count);
    }
    for (; j < count; ++j) {
        const unsigned sum = unsigned(dest[j]) + add[j];
        dest[j] = uint8_t(sum > 255 ? 255 : sum);
    }
}
