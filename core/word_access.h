// Words read and written at byte addresses. Where the processor cannot load
// or store a word at any address (ARM before ARMv6, as the handheld's ARM920T),
// a memcpy of a few bytes at an unknown address is a library call, so the
// code there works in words at aligned addresses instead.
#pragma once
#include <cstdint>
#include <cstring>

#if defined(__arm__) && !defined(__ARM_FEATURE_UNALIGNED)
inline constexpr bool UNALIGNED_WORDS = false;
#else
inline constexpr bool UNALIGNED_WORDS = true;
#endif

// p must be a multiple of the word's size.
inline uint32_t load_aligned32(const void* p) {
    uint32_t w;
    std::memcpy(&w, __builtin_assume_aligned(p, 4), sizeof w);
    return w;
}
inline void store_aligned32(void* p, uint32_t w) { std::memcpy(__builtin_assume_aligned(p, 4), &w, sizeof w); }
inline void store_aligned16(void* p, uint16_t w) { std::memcpy(__builtin_assume_aligned(p, 2), &w, sizeof w); }

inline bool is_aligned32(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 3) == 0; }
