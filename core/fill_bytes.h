// Short runs of one byte value, as spans of filled shapes are.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/word_access.h"

// The byte value in every byte of a fill pattern.
constexpr uint64_t fill_pattern(uint8_t value) { return 0x0101010101010101u * value; }

// n >= 1 bytes at p from an 8-byte pattern, in 8-, 4- or single-byte stores
// that may overlap inside the span: a handful of instructions where a
// library fill costs dozens. Without unaligned stores: a byte and a halfword
// up to a word boundary, words up to the last one the span ends in, then a
// halfword and a byte, each store taken or skipped by a bit of an address
// alone (no count to keep), so that a short span costs few more
// instructions than it has words.
inline void fill_bytes(uint8_t* p, int32_t n, uint64_t pattern) {
    if constexpr (!UNALIGNED_WORDS) {
        const uint8_t value = uint8_t(pattern);
        if (n < 4) {
            p[0] = value;
            p[n >> 1] = value;
            p[n - 1] = value;
            return;
        }
        uintptr_t at = reinterpret_cast<uintptr_t>(p);
        const uintptr_t end = at + uint32_t(n);
        if (at & 1) *reinterpret_cast<uint8_t*>(at++) = value;
        if (at & 2) store_aligned16(reinterpret_cast<void*>(at), uint16_t(pattern)), at += 2;
        // Aligned now and, as n >= 4, no further than the word the span ends in.
        const uintptr_t last_word = end & ~uintptr_t(3);
        for (; at != last_word; at += 4) store_aligned32(reinterpret_cast<void*>(at), uint32_t(pattern));
        if (end & 2) store_aligned16(reinterpret_cast<void*>(last_word), uint16_t(pattern));
        if (end & 1) reinterpret_cast<uint8_t*>(end)[-1] = value;
    } else if (n < 4) {
        const uint8_t value = uint8_t(pattern);
        p[0] = value;
        p[n >> 1] = value;
        p[n - 1] = value;
    } else if (n < 8) {
        std::memcpy(p, &pattern, 4);
        std::memcpy(p + n - 4, &pattern, 4);
    } else {
        std::memcpy(p, &pattern, 8);
        std::memcpy(p + n - 8, &pattern, 8);
        for (int32_t k = 8; k < n - 8; k += 8) std::memcpy(p + k, &pattern, 8);
    }
}
