// The tick sources: ticks at exact sample positions in the audio callback,
// the silent timer keeping the song's rate, the song position, and the sync aids.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "assets/catalogue.h"
#include "core/software_volume.h"
#include "sound/loader.h"
#include "sound/mixer.h"
#include "sound/pt_driver.h"
#include "sound/replayer.h"
#include "sound/ticks.h"

// Counts every allocation of the test program, to show the callback makes none.
// (The replaced pair is malloc/free on both sides; GCC cannot see that once inlined.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
std::atomic<long> allocations{0};
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr uint32_t ANY_INTERVAL = 18;

// A tick that turns voice 0 up by one step, so every tick's samples are told
// apart in the output.
int probe_ticks = 0;
void probe_tick() {
    ++probe_ticks;
    pt_driver.selectvoice(0);
    pt_driver.setvolume(16 * probe_ticks);
}

uint32_t fake_now = 0;
uint32_t fake_clock() { return fake_now; }

std::vector<int8_t> loud_bytes(4, 127);

class TickSource : public ::testing::Test {
protected:
    void SetUp() override {
        set_software_volume(99, 99);
        probe_ticks = 0;
        pt_ticks.tick = probe_tick;
    }
    void TearDown() override { pt_ticks.tick = pt_tick; }

    // The platform-audio driver without a device, voice 0 holding byte 127.
    static void start_offline(int rate) {
        ASSERT_EQ(pt_offlinedriver(rate), 1);
        pt_definesample(1, loud_bytes.data(), 4, 0, 4, 1);
        pt_setvoices(1);
        pt_selectvoice(0);
        pt_setsample(1);
        pt_setperiod(0);
        ASSERT_EQ(pt_startoffline(54), 1);
    }
};

// Lengths of the runs of equal samples: one run per tick.
template <class Sample>
std::vector<int> runs(const std::vector<Sample>& out) {
    std::vector<int> lengths;
    for (size_t i = 0; i < out.size(); ++i) {
        if (i == 0 || out[i] != out[i - 1])
            lengths.push_back(1);
        else
            ++lengths.back();
    }
    return lengths;
}

std::vector<int16_t> callback16(int samples) {
    std::vector<int16_t> out(size_t(samples), 0);
    pt_audiocallback(nullptr, reinterpret_cast<uint8_t*>(out.data()), samples * 2);
    return out;
}

TEST_F(TickSource, CallbackRunsEachTickJustBeforeTheSamplesItGoverns) {
    start_offline(44100);
    EXPECT_EQ(runs(callback16(2048)), (std::vector<int>{816, 816, 416}));
    EXPECT_EQ(probe_ticks, 3);
    EXPECT_EQ(pt_ticks.carry_samples, 400);
    const std::vector<int16_t> second = callback16(2048);
    EXPECT_EQ(runs(second), (std::vector<int>{400, 816, 816, 16}));
    EXPECT_EQ(probe_ticks, 6);
    EXPECT_EQ(pt_ticks.carry_samples, 800);
    // The carried samples belong to the third tick (volume 48, amplitude 97).
    EXPECT_EQ(second[0], 97 * 127);
}

TEST_F(TickSource, ABufferEndingOnATickBoundaryRunsTheNextTickAtItsEnd) {
    start_offline(44100);
    EXPECT_EQ(runs(callback16(2 * 816)), (std::vector<int>{816, 816}));
    EXPECT_EQ(probe_ticks, 3);
    EXPECT_EQ(pt_ticks.carry_samples, 816);
    const std::vector<int16_t> next = callback16(100);
    EXPECT_EQ(runs(next), (std::vector<int>{100}));
    EXPECT_EQ(probe_ticks, 3);
}

TEST_F(TickSource, At22050TicksAre408EightBitSamples) {
    start_offline(22050);
    std::vector<uint8_t> out(2048, 0);
    pt_audiocallback(nullptr, out.data(), 2048);
    EXPECT_EQ(runs(out), (std::vector<int>{408, 408, 408, 408, 408, 8}));
    EXPECT_EQ(probe_ticks, 6);
    EXPECT_EQ(out[0], 128 + (32 * 127 >> 9));  // volume 16: amplitude 32
}

TEST_F(TickSource, RatesItCannotKeepAreRefused) {
    struct Case {
        int mode_rate;  // 0: silent
        int tick_rate;
        int accepted;
    };
    const Case cases[] = {
        {44100, 22, 1}, {44100, 21, 0},  // a tick of 2004 samples fits a buffer, 2100 does not
        {44100, 44100, 1}, {44100, 44101, 0}, {44100, 0, 0}, {44100, -54, 0},
        {22050, 11, 1}, {22050, 10, 0},
        {0, 1000, 1}, {0, 1001, 0}, {0, 1, 1},
    };
    for (const Case& c : cases) {
        if (c.mode_rate)
            pt_offlinedriver(c.mode_rate);
        else
            pt_nosounddriver();
        EXPECT_EQ(pt_startclock(c.tick_rate, fake_clock), c.accepted) << c.mode_rate << " Hz, " << c.tick_rate;
    }
    pt_nosounddriver();
    EXPECT_EQ(pt_startoffline(54), 0);  // offline needs the platform-audio driver
}

TEST_F(TickSource, SilentTimerKeepsTheSongRateWhateverTheTimerPeriod) {
    pt_nosounddriver();
    fake_now = 0xFFFFFF00u;  // the millisecond clock wraps during the run
    ASSERT_EQ(pt_startclock(54, fake_clock), 1);
    // The platform fires an 18 ms timer every 20 ms: 50 calls in one second.
    for (int call = 0; call < 50; ++call) {
        fake_now += 20;
        EXPECT_EQ(pt_timertick(ANY_INTERVAL), ANY_INTERVAL);
    }
    EXPECT_EQ(probe_ticks, 55);  // ticks 0..54 are due by 1000 ms
    fake_now += 500;             // a late call catches up
    pt_timertick(ANY_INTERVAL);
    EXPECT_EQ(probe_ticks, 82);
    EXPECT_EQ(pt_elapsed(), 1500u / 18u);

    std::vector<int16_t> untouched(64, 5);
    pt_audiocallback(nullptr, reinterpret_cast<uint8_t*>(untouched.data()), 128);
    EXPECT_EQ(untouched, std::vector<int16_t>(64, 5));  // the callback does nothing when silent
    EXPECT_EQ(probe_ticks, 82);
}

TEST_F(TickSource, TimerDoesNothingWhileTheAudioRunsTheTicks) {
    start_offline(44100);
    pt_ticks.clock = fake_clock;
    fake_now = pt_ticks.tick_start + 5000;
    pt_timertick(ANY_INTERVAL);
    EXPECT_EQ(probe_ticks, 0);
}

TEST_F(TickSource, CallbackWithVoicesAndTicksAllocatesNothing) {
    pt_ticks.tick = pt_tick;
    start_offline(44100);
    std::vector<int8_t> ramp(1000);
    for (int i = 0; i < 1000; ++i) ramp[size_t(i)] = int8_t(i);
    pt_definesample(2, ramp.data(), 1000, 100, 900, 1);
    pt_setvoices(4);
    for (int v = 0; v < 4; ++v) {
        pt_selectvoice(v);
        pt_setsample(2);
        pt_setvolume(64);
        pt_setperiod(200 + 50 * v);
        pt_setpos(0);
    }
    std::vector<uint8_t> buffer(4096);
    const long before = allocations.load();
    for (int i = 0; i < 4; ++i) pt_audiocallback(nullptr, buffer.data(), 4096);
    EXPECT_EQ(allocations.load(), before);
}

// The built-in song through the real callback path: a row every 6 ticks, 64
// rows an order position, no jumps.
TEST_F(TickSource, BuiltInSongPositionMovesWithTheCallbacksTicks) {
    pt_ticks.tick = pt_tick;
    ASSERT_EQ(pt_offlinedriver(44100), 1);
    // The loader converts its copy in place; the song stays loaded after the test.
    static std::vector<uint8_t> module;
    module.assign(asset_module, asset_module_end);
    ASSERT_EQ(pt_loadmod(module.data()), 1);
    EXPECT_EQ(pt_songpos(), -37);
    ASSERT_EQ(pt_startoffline(54), 1);
    std::vector<uint8_t> one_tick(816 * 2);
    pt_audiocallback(nullptr, one_tick.data(), 0);  // no samples: just the first tick
    EXPECT_EQ(pt_songpos(), 0);
    // From here each callback mixes one tick's samples and runs the next tick.
    int ticks = 1;
    auto run_to_tick = [&](int last) {
        for (; ticks < last; ++ticks) pt_audiocallback(nullptr, one_tick.data(), int(one_tick.size()));
    };
    run_to_tick(6);
    EXPECT_EQ(pt_songpos(), 0);
    run_to_tick(7);
    EXPECT_EQ(pt_songpos(), 1);
    run_to_tick(6 * 64);
    EXPECT_EQ(pt_songpos(), 63);
    run_to_tick(6 * 64 + 1);
    EXPECT_EQ(pt_songpos(), 100);
    run_to_tick(6 * 64 * 31 + 1);
    EXPECT_EQ(pt_songpos(), 3100);
    pt_initvoices(44100);  // the voices pointed into the copy
}

TEST(SongPosition, ReadsMinus37BeforeAnythingIsPublished) {
    // Checked in a fresh process: the threadsafe style runs the statement in a
    // new image of the program, where no tick and no load has run.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(std::exit(pt_songpos() == -37 ? 0 : 1), testing::ExitedWithCode(0), "");
    pt_publishpos(31, 0);
    EXPECT_EQ(pt_songpos(), 3100);
}

// One converted row: sample number, note index, command, parameter per channel.
struct cell {
    uint8_t sample, note, command, parameter;
};

pt_moment moment_at(const cell* row, int channels, int tick) {
    pt_moment m{.orderpos = 3, .row = 13, .tick = tick, .channels = channels,
                .rowptr = reinterpret_cast<const uint8_t*>(row)};
    for (int i = 0; i < channels; ++i) m.channel_sample[i] = row[i].sample;
    return m;
}

TEST_F(TickSource, SampleAgesCountTicksSinceARowsFirstTickNamedTheSample) {
    start_offline(44100);  // starting resets the ages
    const cell first[] = {
        {5, 24, 0, 0},     // struck
        {6, 30, 3, 0},     // tone portamento: only a target
        {7, 84, 12, 32},   // no note, but named: counts
        {8, 0, 0, 0},      // the lowest note does not count
    };
    pt_updateagesat(moment_at(first, 4, 0));
    EXPECT_EQ(pt_sampleage(5), 0);
    EXPECT_EQ(pt_sampleage(7), 0);
    EXPECT_EQ(pt_sampleage(6), 1000000);
    EXPECT_EQ(pt_sampleage(8), 1000000);
    for (int tick = 1; tick < 6; ++tick) pt_updateagesat(moment_at(first, 4, tick));
    EXPECT_EQ(pt_sampleage(5), 5);  // the last tick of a speed-6 row

    const cell second[] = {
        {0, 24, 0, 0},     // a note without a sample number names sample 0
        {200, 24, 0, 0},   // a sample number outside the song is ignored
        {9, 24, 5, 0},     // portamento with volume slide: only a target
    };
    pt_updateagesat(moment_at(second, 3, 0));
    EXPECT_EQ(pt_sampleage(0), 0);
    EXPECT_EQ(pt_sampleage(9), 1000006);
    EXPECT_EQ(pt_sampleage(5), 6);
}

TEST(SyncAids, EventMatchNeedsOneChannelPassingEveryTest) {
    const cell row[] = {{1, 24, 0xC, 0x40}, {2, 30, 0x3, 0x10}, {3, 84, 0xF, 0x06}, {4, 24, 0x0, 0x00}};
    const pt_event any{0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 1, 0, -1, 0, -1};
    struct Case {
        const char* what;
        pt_event event;
        int channels;
        int row;
        int expected;
    };
    auto with = [&](auto change) {
        pt_event e = any;
        change(e);
        return e;
    };
    const Case cases[] = {
        {"every high bound negative", any, 4, 13, 1},
        {"no channels", any, 0, 13, 0},
        {"row modulus 0 is refused", with([](pt_event& e) { e.row_modulus = 0; }), 4, 13, 0},
        {"command F on channel 2", with([](pt_event& e) { e.command_low = e.command_high = 0xF; }), 4, 13, 1},
        {"command F on channels 0..1",
         with([](pt_event& e) { e.command_low = e.command_high = 0xF; e.channel_low = 0; e.channel_high = 1; }), 4, 13,
         0},
        {"sample 2 with command 3: same channel",
         with([](pt_event& e) { e.sample_low = e.sample_high = 2; e.command_low = e.command_high = 3; }), 4, 13, 1},
        {"sample 1 with command 3: different channels",
         with([](pt_event& e) { e.sample_low = e.sample_high = 1; e.command_low = e.command_high = 3; }), 4, 13, 0},
        {"parameter 0x40..0x7F", with([](pt_event& e) { e.parameter_low = 0x40; e.parameter_high = 0x7F; }), 4, 13, 1},
        {"order 3, row 13 mod 4 = 1, tick 2",
         with([](pt_event& e) {
             e.order_low = e.order_high = 3;
             e.row_modulus = 4;
             e.row_remainder_low = e.row_remainder_high = 1;
             e.tick_low = e.tick_high = 2;
         }),
         4, 13, 1},
        {"order 4..9", with([](pt_event& e) { e.order_low = 4; e.order_high = 9; }), 4, 13, 0},
        {"row remainder 0", with([](pt_event& e) { e.row_modulus = 4; e.row_remainder_high = 0; }), 4, 13, 0},
        {"tick 0..1", with([](pt_event& e) { e.tick_high = 1; }), 4, 13, 0},
        // Row -1 (a pattern loop back to row 0) as an unsigned number: 2^32 - 1 mod 4 = 3.
        {"row -1, unsigned remainder",
         with([](pt_event& e) { e.row_modulus = 4; e.row_remainder_low = e.row_remainder_high = 3; }), 4, -1, 1},
    };
    for (const Case& c : cases) {
        pt_moment m = moment_at(row, c.channels, 2);
        m.row = c.row;
        EXPECT_EQ(pt_matchmoment(c.event, m), c.expected) << c.what;
    }
}

}  // namespace
