#pragma once
#include <cstddef>
#include <cstdint>

// FNV-1a, 64 bits: the frame and palette fingerprints of the capture log.
constexpr uint64_t FNV64_OFFSET = 0xcbf29ce484222325ull;
constexpr uint64_t FNV64_PRIME = 0x100000001b3ull;

inline uint64_t fnv1a64(const uint8_t* data, size_t size, uint64_t hash = FNV64_OFFSET) {
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * FNV64_PRIME;
    return hash;
}
