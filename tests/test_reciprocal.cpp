// Quotients from tabled reciprocals against the division they stand for.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/reciprocal.h"

namespace {

// Every divisor, with every numerator near the top of the range (where the
// reciprocal's error is largest: each remainder at the largest magnitudes),
// near zero, and a spread between; both signs.
template <int S, int K>
void expect_exact_below(int32_t limit) {
    for (int32_t d = 1; d <= RECIPROCAL_DIVISORS; ++d) {
        const auto check = [&](int32_t a) {
            const int64_t want = int64_t(a) * (int64_t(1) << K) / d;
            ASSERT_EQ((scaled_quotient<S, K>(a, d)), want) << a << " / " << d;
        };
        for (int32_t a = limit - 1; a >= 0 && a > limit - 1 - 2 * d; --a) check(a), check(-a);
        for (int32_t a = 0; a < 2 * d && a < limit; ++a) check(a), check(-a);
        for (int32_t a = 7; a < limit; a += limit / 997) check(a), check(-a);
    }
}

TEST(Reciprocal, QuotientsEqualTheDivisionsTheyReplace) {
    expect_exact_below<POSITION_RECIPROCAL_SHIFT, 14>(1 << 17);  // the rasteriser's edges
    expect_exact_below<POSITION_RECIPROCAL_SHIFT, 16>(1 << 14);  // the mesh walker's edges
    expect_exact_below<DEPTH_RECIPROCAL_SHIFT, 0>(1 << 27);      // depths along edges and spans
}

TEST(Reciprocal, ScreenEdgesAreExactForEveryDifference) {
    // The mesh walker's whole range, every numerator with every divisor.
    for (int32_t d = 1; d <= RECIPROCAL_DIVISORS; ++d)
        for (int32_t a = -(1 << 14) + 1; a < 1 << 14; ++a)
            ASSERT_EQ((scaled_quotient<POSITION_RECIPROCAL_SHIFT, 16>(a, d)), a * 65536 / d) << a << " / " << d;
}

}  // namespace

namespace {

TEST(Reciprocal, ByteWeightsDivideExactlyUpToTheLongestDivisor) {
    // Each divisor up to 1024 and a spread to the largest, with every
    // numerator near the top (255 · d) and near zero.
    for (int32_t d = 1; d <= byte_weight_divisor::LARGEST; d += d < 1024 ? 1 : 997) {
        const byte_weight_divisor by(d);
        const uint32_t top = 255 * uint32_t(d);
        for (uint32_t n = top; n + 2 * uint32_t(d) > top; --n) ASSERT_EQ(by.divide(n), n / uint32_t(d)) << n << " / " << d;
        for (uint32_t n = 0; n < 2 * uint32_t(d); ++n) ASSERT_EQ(by.divide(n), n / uint32_t(d)) << n << " / " << d;
    }
    const byte_weight_divisor largest(byte_weight_divisor::LARGEST);
    for (uint32_t n = 255u * 65535u; n + 2 * 65535u > 255u * 65535u; --n) ASSERT_EQ(largest.divide(n), n / 65535u);
    // The reciprocal, found without a division, is ceil(2^42 / d) for every divisor.
    for (uint64_t d = 1; d <= uint64_t(byte_weight_divisor::LARGEST); ++d)
        ASSERT_EQ(byte_weight_divisor(int32_t(d)).m, ((uint64_t(1) << byte_weight_divisor::SHIFT) + d - 1) / d) << d;
}

}  // namespace

namespace {

TEST(Reciprocal, SharedDivisorDividesEveryNumeratorLikeTheDivision) {
    // Divisors from 1 to the largest, with the vertex distances' range
    // between; numerators near the top (where the reciprocal's error is
    // largest), around each multiple of the divisor near it, near zero and
    // spread between, both signs.
    const int32_t top = 0x7FFFFFFF;
    for (const int32_t d : {1, 2, 3, 7, 255, 4096, 4097, 65535, 65536, 1000003, 99999989, 100000000, 1 << 30, top - 1, top}) {
        const shared_divisor by(d);
        const auto check = [&](int32_t n) {
            ASSERT_EQ(by.divide(n), n / d) << n << " / " << d;
            ASSERT_EQ(by.divide(-n), -n / d) << -n << " / " << d;
        };
        for (int32_t n = top; n > top - 4096; --n) check(n);
        for (int32_t k = 1; k <= 1000; ++k) {
            const int64_t multiple = int64_t(top) / d / k * d;
            for (int64_t n = multiple - 2; n <= multiple + 2; ++n)
                if (n >= 0 && n <= top) check(int32_t(n));
        }
        for (int32_t n = 0; n < 4096; ++n) check(n);
        for (int32_t n = 11; n < top - top / 4999; n += top / 4999) check(n);
    }
}

}  // namespace

namespace {

TEST(Reciprocal, QuotientsBelow512EqualTheDivision) {
    // Divisors small and up to a depth's range, numerators around every
    // quotient's multiple (where a wrong bit shows first), at zero, and far
    // past the bound, which only has to be told apart.
    for (const int32_t d : {1, 2, 3, 5, 7, 64, 255, 511, 512, 513, 4097, 65535, 1000003, (1 << 27) - 1}) {
        for (int64_t q = 0; q <= 512; ++q) {
            for (int64_t n = q * d - 2; n <= q * d + 2; ++n) {
                if (n < 0 || n > 0x7FFFFFFF) continue;
                const int32_t want = n / d < 512 ? int32_t(n / d) : 512;
                ASSERT_EQ(quotient_below_512(int32_t(n), d), want) << n << " / " << d;
            }
        }
        ASSERT_EQ(quotient_below_512(0x7FFFFFFF, d), 0x7FFFFFFF / d < 512 ? 0x7FFFFFFF / d : 512);
    }
    for (int32_t d = 1; d <= 300; ++d)
        for (int32_t n = 0; n < 600 * d && n < 200000; ++n)
            ASSERT_EQ(quotient_below_512(n, d), n / d < 512 ? n / d : 512) << n << " / " << d;
}

}  // namespace

namespace {

TEST(Reciprocal, ReciprocalWithoutDivisionStaysJustBelowTheQuotient) {
    // Every divisor up to 2^20 (every seed bucket at many shifts), a spread
    // to the largest, and each power of two with its neighbours: r below
    // 2^32 / d by less than 8, and by less than 1.002 from 4096 on (the
    // vertex distances), which is what keeps the shared divisor's
    // corrections to one there.
    const auto check = [](uint32_t d) {
        const uint64_t r = reciprocal_below(d), whole = uint64_t(1) << 32;
        ASSERT_LT(r * d, whole) << d;
        const uint64_t shortfall = whole - r * d;  // δ · d
        ASSERT_LT(shortfall, 8 * uint64_t(d)) << d;
        if (d >= 4096) {
            ASSERT_LT(1000 * shortfall, 1002 * uint64_t(d)) << d;
        }
    };
    for (uint32_t d = 1; d <= 1u << 20; ++d) check(d);
    for (uint32_t d = (1u << 20) + 1; d < 0x7FFFFFFFu - 4999; d += 4999) check(d);
    for (int k = 1; k < 31; ++k)
        for (const uint32_t d : {(1u << k) - 1, 1u << k, (1u << k) + 1}) check(d);
    check(0x7FFFFFFFu);
}

}  // namespace
