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

// The four bytes of d and a added lane by lane, each lane at most 255: the
// low seven bits of each lane add without reaching the next lane; a lane's
// sum passes 255 where at least two of its top bits and the carry into the
// top bit are set, and such a lane becomes all ones.
constexpr uint32_t add_saturated_word(uint32_t d, uint32_t a) {
    constexpr uint32_t LOW_BITS = 0x7F7F7F7F, TOP_BITS = 0x80808080;
    const uint32_t low = (d & LOW_BITS) + (a & LOW_BITS);
    const uint32_t over = ((d & a) | ((d | a) & low)) & TOP_BITS;
    const uint32_t sum = low ^ ((d ^ a) & TOP_BITS);
    return sum | ((over >> 7) * 0xFF);
}

// dest[j] = min(255, dest[j] + add[j]) for j = 0..count-1; adding 0 leaves a
// pixel as it is.
inline void add_saturated(uint8_t* dest, const uint8_t* add, int count) {
    const auto add_byte = [&](int j) {
        const unsigned sum = unsigned(dest[j]) + add[j];
        dest[j] = uint8_t(sum > 255 ? 255 : sum);
    };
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
        // Aligned words of dest; the bytes added are gathered into a word
        // where they are not aligned alike.
        for (; j < count && !is_aligned32(dest + j); ++j) add_byte(j);
        const bool add_aligned = is_aligned32(add + j);
        for (; j + 4 <= count; j += 4) {
            const uint8_t* b = add + j;
            uint32_t a;
            if (add_aligned) {
                a = load_aligned32(b);
            } else if constexpr (std::endian::native == std::endian::little) {
                a = b[0] | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
            } else {
                a = b[3] | uint32_t(b[2]) << 8 | uint32_t(b[1]) << 16 | uint32_t(b[0]) << 24;
            }
            if (a == 0) continue;
            store_aligned32(dest + j, add_saturated_word(load_aligned32(dest + j), a));
        }
    }
    for (; j < count; ++j) add_byte(j);
}
