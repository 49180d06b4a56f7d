#include "sound/songpos.h"

#include <atomic>

namespace {

// Written at the end of every tick, read by the frame loop: one atomic word, no lock.
std::atomic<int> published_position{SONGPOS_BEFORE_FIRST_TICK};
// 32 bits, so the word is lock-free on every processor the demo runs on.
std::atomic<uint32_t> published_mixed{0};
#if defined(__ARM_ARCH) && __ARM_ARCH < 6
// ARMv5 has no atomic instructions; GCC calls the Linux kernel's
// compare-and-swap helper instead, which takes no lock either.
#else
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<uint32_t>::is_always_lock_free);
#endif

}  // namespace

int pt_songpos() { return published_position.load(std::memory_order_acquire); }

void pt_publishpos(int orderpos, int row) {
    published_position.store(songpos_of(orderpos, row), std::memory_order_release);
}

uint32_t pt_mixedframes() { return published_mixed.load(std::memory_order_acquire); }

void pt_publishmixed(int64_t frames) { published_mixed.store(uint32_t(frames), std::memory_order_release); }
