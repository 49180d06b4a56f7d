// Truncated quotients by small divisors without a divide instruction. The
// handheld's ARM920T has none: each division there is a library call of
// dozens of instructions, where a multiply by a tabled reciprocal and a
// shift give the same quotient. Processors with a divide instruction keep it.
#pragma once
#include <cstdint>

#if defined(__arm__) && !defined(__ARM_ARCH_EXT_IDIV__)
inline constexpr bool HARDWARE_DIVIDE = false;
#else
inline constexpr bool HARDWARE_DIVIDE = true;
#endif

// Divisors 1..512 have a tabled reciprocal.
inline constexpr int32_t RECIPROCAL_DIVISORS = 512;

// ceil(2^S / d) for d = 1..512.
template <int S>
struct reciprocal_lookup {
    uint64_t value[RECIPROCAL_DIVISORS + 1];
};
template <int S>
inline constexpr reciprocal_lookup<S> reciprocals = [] {
    reciprocal_lookup<S> table{};
    for (uint64_t d = 1; d <= RECIPROCAL_DIVISORS; ++d) table.value[d] = ((uint64_t(1) << S) + d - 1) / d;
    return table;
}();

// (a · 2^K) / d truncated toward zero, for 1 <= d <= 512, where
// |a| · 2^K · d <= 2^S and |a| · ceil(2^S / d) < 2^64. Why it is exact: with
// m = ceil(2^S / d) = (2^S + e) / d, 0 <= e < d, and A = |a| · 2^K = q·d + r,
// A·m / 2^S = q + (r + A·e / 2^S) / d, and A·e < A·d <= 2^S keeps the
// fraction below (r + 1) / d <= 1: the floor is q.
template <int S, int K>
constexpr int32_t scaled_quotient(int32_t a, int32_t d) {
    static_assert(S > K && S < 64);
    const uint64_t magnitude = a < 0 ? uint64_t(-int64_t(a)) : uint64_t(a);
    const int32_t q = int32_t((magnitude * reciprocals<S>.value[d]) >> (S - K));
    return a < 0 ? -q : q;
}

// The two uses: positions, |a| < 2^17 scaled by up to 2^14 (or < 2^14 by
// 2^16), and depths, |a| < 2^27 unscaled.
inline constexpr int POSITION_RECIPROCAL_SHIFT = 40;
inline constexpr int DEPTH_RECIPROCAL_SHIFT = 36;

// Seeds for reciprocals of normalised divisors D (2^31 <= D < 2^32), by D's
// bits 30..23, i: floor(2^40 / (257 + i)), below 2^63 / D for every D of
// the bucket, by at most a 257th.
struct reciprocal_seed_lookup {
    uint32_t value[256];
};
inline constexpr reciprocal_seed_lookup reciprocal_seeds = [] {
    reciprocal_seed_lookup table{};
    for (uint64_t i = 0; i < 256; ++i) table.value[i] = uint32_t((uint64_t(1) << 40) / (257 + i));
    return table;
}();

// A number r below 2^32 / d, for 1 <= d < 2^31, by δ < 8 (δ < 1.002 for
// d >= 4096), without a division: d shifted up to D = d · 2^e, whose top bit
// is set; y below Y = 2^63 / D from the seed, then two Newton steps
// y + y·(1 - D·y / 2^63). Each keeps y below Y: with ε = 1 - y / Y, the
// exact step leaves ε², and its truncations (to error / 2^32, and the
// product's floor) cost under 3 units, 3·2^-31 of Y at most; so ε goes from
// 1/257 to under 2^-15 and then under 2^-29, y within 7 units of Y; and r =
// y / 2^(31 - e), truncated, is below 2^32 / d by δ < 1 + 7 / 2^(31 - e).
constexpr uint32_t reciprocal_below(uint32_t d) {
    uint32_t normalised = d;
    int e = 0;
    // Five halving steps, written out: each a compare and two conditional
    // instructions where there is no count-leading-zeros.
    const auto up = [&](int step) {
        if (normalised < uint32_t(1) << (32 - step)) normalised <<= step, e += step;
    };
    up(16), up(8), up(4), up(2), up(1);
    uint32_t y = reciprocal_seeds.value[(normalised >> 23) - 256];
    for (int k = 0; k < 2; ++k) {
        const uint64_t error = (uint64_t(1) << 63) - uint64_t(normalised) * y;
        y += uint32_t((uint64_t(y) * uint32_t(error >> 32)) >> 31);
    }
    return y >> (31 - e);
}

// A divisor d = 1..65535 that divides many numerators 0 <= n <= 255 · d
// (a fade's colour weights): the reciprocal is worked out once, and exact
// as above, since n · d <= 255 · 65535^2 < 2^40 <= 2^42.
struct byte_weight_divisor {
    static constexpr int SHIFT = 42;
    static constexpr int32_t LARGEST = 65535;
    uint64_t m;
    explicit constexpr byte_weight_divisor(int32_t d) : m(reciprocal(uint32_t(d))) {}
    constexpr uint32_t divide(uint32_t n) const { return uint32_t(n * m >> SHIFT); }

    // ceil(2^42 / d) without a division (a 64-bit one is a library call on
    // the handheld): r = reciprocal_below(d) is below 2^32 / d by under 8, so
    // r · 2^10 falls short of 2^42 / d by under 2^13, and the rest, under
    // 2^13 · d < 2^31, is divided as shared_divisor divides.
    static constexpr uint64_t reciprocal(uint32_t d) {
        const uint32_t r = reciprocal_below(d);
        const uint64_t estimate = uint64_t(r) << (SHIFT - 32);
        const uint32_t rest = uint32_t((uint64_t(1) << SHIFT) - estimate * d) + (d - 1);
        uint32_t q = uint32_t((uint64_t(rest) * r) >> 32);
        for (uint32_t left = rest - q * d; left >= d; left -= d) ++q;
        return estimate + q;
    }
};

// Numerators |n| < 2^31 over one divisor 1 <= d < 2^31 that many of them
// share (a vertex's distance for both its screen coordinates): per
// numerator a multiply by r = reciprocal_below(d) and a correction or two,
// where a library division costs dozens of instructions. With N = |n| and
// r = 2^32 / d - δ: floor(N·r / 2^32) > N / d - N·δ / 2^32 - 1 > N / d -
// δ / 2 - 1, and it is at most N / d (r < 2^32 / d), so it is q = floor(N / d)
// less at most 4, and less at most 1 for d >= 4096; the remainder counts the
// steps up.
struct shared_divisor {
    uint32_t d, r;
    explicit constexpr shared_divisor(int32_t divisor) : d(uint32_t(divisor)), r(reciprocal_below(uint32_t(divisor))) {}
    // n / d truncated toward zero.
    constexpr int32_t divide(int32_t n) const {
        // The sign taken off and put back by an exclusive or and a subtraction, no branch.
        const uint32_t sign = uint32_t(n >> 31);
        const uint32_t magnitude = (uint32_t(n) ^ sign) - sign;
        uint32_t q = uint32_t((uint64_t(magnitude) * r) >> 32);
        for (uint32_t rest = magnitude - q * d; rest >= d; rest -= d) ++q;
        return int32_t((q ^ sign) - sign);
    }
};

// floor(n / d) for n >= 0 and d > 0 where the quotient is below 512 (a split
// point along a span, whose columns are fewer); 512 where it is not. Nine
// steps of long division, each a compare, a subtract and an or where there
// is no divide instruction, in place of the library's general division.
// Exact by construction: the first test leaves n < 512·d; before the step for
// bit k, n < 2^(k+1)·d (skipping bits 8..4 where n < 16·d keeps it), and (n >> k) >= d holds exactly when n >= 2^k·d (the
// floor of n / 2^k reaches d just then), so subtracting 2^k·d, which cannot
// overflow as it is at most n, leaves n < 2^k·d: the bits taken make the
// quotient and n ends as the remainder.
constexpr int32_t quotient_below_512(int32_t n, int32_t d) {
    uint32_t rest = uint32_t(n);
    const uint32_t by = uint32_t(d);
    if ((rest >> 9) >= by) return 512;
    uint32_t q = 0;
    // Most quotients are small: their high bits are skipped in one test.
    if ((rest >> 4) >= by) {
#pragma GCC unroll 5
        for (int k = 8; k >= 4; --k) {
            if ((rest >> k) >= by) {
                rest -= by << k;
                q |= 1u << k;
            }
        }
    }
#pragma GCC unroll 4
    for (int k = 3; k >= 0; --k) {
        if ((rest >> k) >= by) {
            rest -= by << k;
            q |= 1u << k;
        }
    }
    return int32_t(q);
}
