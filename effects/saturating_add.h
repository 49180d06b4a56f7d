// Adding intensities with saturation at 255, sixteen bytes at a time: the
// common step of every effect that makes the picture glow.
#pragma once
#include <cstdint>
#include <cstring>

// dest[j] = min(255, dest[j] + add[j]) for j = 0..count-1; adding 0 leaves a
// pixel as it is.
inline void add_saturated(uint8_t* dest, const uint8_t* add, int count) {
    // A 16-byte vector of the compiler's (SSE2, NEON); lanes wrap on overflow.
    using bytes16 = uint8_t __attribute__((vector_size(16)));
    constexpr int LANES = 16;
    int j = 0;
    for (; j + LANES <= count; j += LANES) {
        bytes16 d, a;
        std::memcpy(&d, dest + j, LANES);
        std::memcpy(&a, add + j, LANES);
        const bytes16 sum = d + a;
        const bytes16 wrapped = (bytes16)(sum < d);  // all ones in lanes that overflowed
        const bytes16 out = sum | wrapped;
        std::memcpy(dest + j, &out, LANES);
    }
    for (; j < count; ++j) {
        const unsigned sum = unsigned(dest[j]) + add[j];
        dest[j] = uint8_t(sum > 255 ? 255 : sum);
    }
}
