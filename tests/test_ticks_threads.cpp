// The song position across threads: the audio thread runs ticks (and mixes)
// while the main thread reads the position. Also built alone under
// ThreadSanitizer (tests/programs/tsan_songpos.sh).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "sound/mixer.h"
#include "sound/pt_driver.h"
#include "sound/replayer.h"
#include "sound/ticks.h"

namespace {

constexpr int ROWS_PER_ORDER = 64;
constexpr int TICKS_PER_ROW = 6;
constexpr int READS = 1000000;
constexpr int MOVED_ON = 3;  // rows

// Publishes what a replayer at speed 6 would: a new row every 6 ticks, a new
// order position every 64 rows; positions only ever grow.
int ticks_run = 0;
void publishing_tick() {
    const int rows = ticks_run++ / TICKS_PER_ROW;
    pt_publishpos(rows / ROWS_PER_ORDER, rows % ROWS_PER_ORDER);
}

bool was_published(int position) {
    return position == SONGPOS_BEFORE_FIRST_TICK ||
           (position >= 0 && position % SONGPOS_ORDER_SCALE < ROWS_PER_ORDER);
}

TEST(SongPositionThreads, EveryValueReadIsOneATickPublished) {
    std::vector<int8_t> wave(512);
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = int8_t(i * 7);
    ASSERT_EQ(pt_offlinedriver(44100), 1);
    pt_definesample(1, wave.data(), unsigned(wave.size()), 2, 510, 1);
    pt_setvoices(4);
    for (int v = 0; v < 4; ++v) {
        pt_selectvoice(v);
        pt_setsample(1);
        pt_setvolume(64);
        pt_setperiod(300 + 40 * v);
    }
    ticks_run = 0;
    pt_ticks.tick = publishing_tick;
    pt_publishpos(-1, 63);  // as a load leaves it
    ASSERT_EQ(pt_startoffline(54), 1);

    std::atomic<bool> done{false};
    std::thread audio([&done] {
        std::vector<uint8_t> buffer(4096);
        while (!done.load(std::memory_order_relaxed)) pt_audiocallback(nullptr, buffer.data(), int(buffer.size()));
    });
    while (pt_songpos() == SONGPOS_BEFORE_FIRST_TICK) std::this_thread::yield();

    // At least a million reads, and on until the ticks have moved the song on
    // (on a busy machine the audio thread may wait for a core a while).
    std::vector<int> reads;
    reads.reserve(READS);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (int(reads.size()) < READS || (reads.back() - reads.front() < MOVED_ON &&
                                         std::chrono::steady_clock::now() < give_up))
        reads.push_back(pt_songpos());
    done.store(true);
    audio.join();
    pt_ticks.tick = pt_tick;

    // Every row up to the last one was published, each by one tick.
    const int last_rows = (ticks_run - 1) / TICKS_PER_ROW;
    const int last = songpos_of(last_rows / ROWS_PER_ORDER, last_rows % ROWS_PER_ORDER);
    int unpublished = 0;
    int backwards = 0;
    for (size_t i = 0; i < reads.size(); ++i) {
        if (!was_published(reads[i]) || reads[i] > last) ++unpublished;
        if (i > 0 && reads[i] < reads[i - 1]) ++backwards;
    }
    EXPECT_EQ(unpublished, 0);
    EXPECT_EQ(backwards, 0);
    EXPECT_GE(reads.back() - reads.front(), MOVED_ON) << "the ticks ran while the position was read";
}

}  // namespace
