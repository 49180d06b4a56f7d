#include "core/shared_rand.h"

#include <cstdlib>

namespace {
int (*rand_source)() = nullptr;
}

int shared_rand() { return rand_source ? rand_source() : std::rand(); }

void set_shared_rand_source(int (*source)()) { rand_source = source; }

void reset_shared_rand() {
    rand_source = nullptr;
    std::srand(1);  // an unseeded rand() starts as if seeded with 1
}
