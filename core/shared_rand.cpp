#include "core/shared_rand.h"

#include <cstdlib>

namespace {

int (*rand_source)() = nullptr;

constexpr int WORDS = 31;
constexpr int SEPARATION = 3;     // front starts this far ahead of rear
constexpr int DISCARDED = 310;    // results dropped after seeding
constexpr int32_t MODULUS = 2147483647;  // 2^31 - 1 (Park-Miller seeding)
constexpr int32_t MULTIPLIER = 16807;
constexpr int32_t QUOTIENT = 127773;     // MODULUS / MULTIPLIER
constexpr int32_t REMAINDER = 2836;      // MODULUS % MULTIPLIER

#if defined(__GLIBC__)
int platform_rand() { return std::rand(); }
void platform_srand(unsigned seed) { std::srand(seed); }
#else
glibc_rand_state portable_state = [] {
    glibc_rand_state s{};
    glibc_srand(s, 1);
    return s;
}();
int platform_rand() { return glibc_rand(portable_state); }
void platform_srand(unsigned seed) { glibc_srand(portable_state, seed); }
#endif

}  // namespace

void glibc_srand(glibc_rand_state& state, unsigned seed) {
    if (seed == 0) seed = 1;
    // glibc keeps the running word in 32 bits (a seed of 2^31 or more starts
    // negative) and each step's product in 64.
    int32_t word = int32_t(seed);
    state.words[0] = word;
    for (int i = 1; i < WORDS; ++i) {
        // word * 16807 mod (2^31 - 1) without overflow (Schrage's method).
        const int64_t hi = word / QUOTIENT;
        const int64_t lo = word % QUOTIENT;
        word = int32_t(MULTIPLIER * lo - REMAINDER * hi);
        if (word < 0) word += MODULUS;
        state.words[i] = word;
    }
    state.front = SEPARATION;
    state.rear = 0;
    for (int i = 0; i < DISCARDED; ++i) glibc_rand(state);
}

int glibc_rand(glibc_rand_state& state) {
    const uint32_t sum = uint32_t(state.words[state.front]) + uint32_t(state.words[state.rear]);
    state.words[state.front] = int32_t(sum);
    state.front = (state.front + 1) % WORDS;
    state.rear = (state.rear + 1) % WORDS;
    return int(sum >> 1);
}

int shared_rand() { return rand_source ? rand_source() : platform_rand(); }

void set_shared_rand_source(int (*source)()) { rand_source = source; }

void reset_shared_rand() {
    rand_source = nullptr;
    platform_srand(1);  // an unseeded rand() starts as if seeded with 1
}
