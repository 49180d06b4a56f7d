// The portable rand stream must be glibc's, value for value: the browser build
// draws the flicker, the crawler origins and the random waveform from it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/shared_rand.h"

#if defined(__GLIBC__)
TEST(SharedRand, PortableStreamEqualsGlibcRandForEverySeedKind) {
    // 0 behaves as 1; seeds above 2^31 take glibc's wide seeding arithmetic.
    for (const unsigned seed : {1u, 0u, 2u, 12345u, 0x7fffffffu, 0x80000000u, 0xffffffffu}) {
        std::srand(seed);
        glibc_rand_state state;
        glibc_srand(state, seed);
        for (int i = 0; i < 2000; ++i) ASSERT_EQ(glibc_rand(state), std::rand()) << "seed " << seed << " draw " << i;
    }
    std::srand(1);
}
#endif

TEST(SharedRand, ResetRestartsTheStream) {
    reset_shared_rand();
    const int first = shared_rand();
    const int second = shared_rand();
    reset_shared_rand();
    EXPECT_EQ(shared_rand(), first);
    EXPECT_EQ(shared_rand(), second);
    // The first value of an unseeded glibc rand() (seed 1).
    glibc_rand_state state;
    glibc_srand(state, 1);
    EXPECT_EQ(glibc_rand(state), 1804289383);
}
