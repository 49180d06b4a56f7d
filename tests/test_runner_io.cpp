// Buttons and volume, and the copy of a frame onto the screen.
#include <gtest/gtest.h>

#include <vector>

#include "core/present.h"
#include "core/byte_swap.h"
#include "core/software_volume.h"
#include "sound/ticks.h"
#include "runner/frame.h"
#include "runner/runner_state.h"
#include "runner/time/song_wait.h"
#include "runner/viewer/viewer.h"
#include "runner/viewer/volume.h"

namespace {

// The test device: every value handle_button writes, and whether the device
// takes it. The console's own mixer device is never touched.
std::vector<int> pcm_written;
bool device_present = true;
bool record_pcm(int value) {
    pcm_written.push_back(value);
    return device_present;
}

class HandleButton : public ::testing::Test {
protected:
    void SetUp() override {
        set_volume_device(record_pcm);
        pcm_written.clear();
        device_present = true;
        set_software_volume(99, 99);
    }
    void TearDown() override { set_software_volume(99, 99); }
};

TEST_F(HandleButton, VolumeStepsAndQuitRequests) {
    struct step {
        int left, right;
        int button;
        int presses;
        int want_left, want_right, want_quits;
    };
    const step cases[] = {
        {95, 95, 16, 1, 99, 99, 0},
        {99, 99, 16, 1, 99, 99, 0},
        {5, 5, 17, 1, 0, 0, 0},
        {30, 60, 16, 5, 80, 99, 0},
        {40, 40, 15, 1, 40, 40, 0},  // other buttons change nothing
        {40, 40, 13, 3, 40, 40, 3},
        {40, 40, 14, 1, 40, 40, 1},
    };
    for (const step& s : cases) {
        reset_runner_state();
        runner.volume_left = s.left;
        runner.volume_right = s.right;
        for (int i = 0; i < s.presses; ++i) handle_button(s.button);
        EXPECT_EQ(runner.volume_left, s.want_left) << s.button;
        EXPECT_EQ(runner.volume_right, s.want_right) << s.button;
        EXPECT_EQ(runner.quit_requests, s.want_quits) << s.button;
    }
}

TEST_F(HandleButton, EveryPressWritesThePairToTheDeviceOrElseToTheSoftwareVolume) {
    reset_runner_state();
    runner.volume_left = 30;
    runner.volume_right = 60;
    handle_button(16);
    handle_button(15);  // changes nothing, still written
    handle_button(13);
    EXPECT_EQ(pcm_written, (std::vector<int>{40 + 70 * 256, 40 + 70 * 256, 40 + 70 * 256}));
    EXPECT_EQ(software_volume_gain(), 256) << "the device took the volume";

    device_present = false;  // a desktop: the same steps, in software
    handle_button(17);
    EXPECT_EQ(pcm_written.back(), 30 + 60 * 256);
    EXPECT_EQ(software_volume_gain(), 90 * 256 / 198);
}

// The keys' quit and volume act at once, with no console button between: a
// quit writes nothing, a volume step writes the new pair, and the actions the
// front end carries out are left to it.
TEST_F(HandleButton, ViewerActionsOnTheRunnerActDirectly) {
    const struct {
        viewer_action action;
        bool handled;
        int want_left, want_quits;
        size_t want_writes;
    } cases[] = {
        {ACTION_QUIT, true, 50, 1, 0},
        {ACTION_VOLUME_UP, true, 60, 0, 1},
        {ACTION_VOLUME_DOWN, true, 40, 0, 1},
        {ACTION_PAUSE, false, 50, 0, 0},
        {ACTION_NEXT_SCENE, false, 50, 0, 0},
        {ACTION_NONE, false, 50, 0, 0},
    };
    for (const auto& c : cases) {
        reset_runner_state();
        runner.volume_left = runner.volume_right = 50;
        pcm_written.clear();
        EXPECT_EQ(act_on_runner(c.action), c.handled) << c.action;
        EXPECT_EQ(runner.volume_left, c.want_left) << c.action;
        EXPECT_EQ(runner.quit_requests, c.want_quits) << c.action;
        EXPECT_EQ(pcm_written.size(), c.want_writes) << c.action;
    }
}

// A clock that moves only while the wait sleeps, and a song that reaches
// `arrives` after a number of reads.
struct fake_song {
    int reads_before = 0;  // reads that still give `before`
    int before = SONGPOS_BEFORE_FIRST_TICK;
    int arrives = 0;
    int reads = 0, clock_reads = 0, sleeps = 0;
    uint32_t now_ms = 5000;
};
fake_song song;

TEST(SongWait, SleepsEveryRoundAndGivesUpAtTheLimit) {
    const auto songpos = [] { return song.reads++ < song.reads_before ? song.before : song.arrives; };
    const auto now = []() -> uint32_t {
        // A wait that never sleeps would read this clock forever.
        if (++song.clock_reads > 100000) {
            ADD_FAILURE() << "the wait reads the clock without sleeping";
            return song.now_ms + 1000000;
        }
        return song.now_ms;
    };
    const auto sleep = [](uint32_t ms) {
        song.now_ms += ms;
        ++song.sleeps;
    };
    struct Case {
        int reads_before, before, arrives;
        bool started;
        int sleeps;
    };
    const Case cases[] = {
        {0, 0, 0, true, 0},                             // already playing: no sleep at all
        {5, SONGPOS_BEFORE_FIRST_TICK, 100, true, 5},   // one sleep per read before the first rows
        {3, 101, 7, true, 3},                           // past the first rows keeps waiting too
        {1 << 30, SONGPOS_BEFORE_FIRST_TICK, 0, false, 3001},  // never: 3 s of 1 ms sleeps, then no
    };
    for (const Case& c : cases) {
        song = fake_song{c.reads_before, c.before, c.arrives};
        EXPECT_EQ(wait_for_song(3000, songpos, now, sleep), c.started) << c.reads_before;
        EXPECT_EQ(song.sleeps, c.sleeps) << c.reads_before;
    }
}

TEST(PresentFrame, CopyLandsOnLines20To219AndBordersStayZero) {
    std::vector<uint8_t> picture(64000);
    for (int i = 0; i < 64000; ++i) picture[i] = uint8_t(1 + i % 250);
    for (int pitch : {320, 384}) {
        std::vector<uint8_t> surface(size_t(pitch) * 240, 0);
        copy_frame_to_surface(surface.data(), pitch, picture.data());
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < pitch; ++x) {
                const uint8_t want = (y >= 20 && y < 220 && x < 320) ? picture[(y - 20) * 320 + x] : 0;
                ASSERT_EQ(surface[size_t(y) * pitch + x], want) << "pitch " << pitch << " y " << y << " x " << x;
            }
    }
}

TEST(ByteSwap, ReversesEachWordAndIgnoresNonPositiveCounts) {
    uint32_t words[2] = {0x11223344u, 0xA0B0C0D0u};
    swap_bytes32(words, 0);
    swap_bytes32(words, -3);
    EXPECT_EQ(words[0], 0x11223344u);
    swap_bytes32(words, 2);
    EXPECT_EQ(words[0], 0x44332211u);
    EXPECT_EQ(words[1], 0xD0C0B0A0u);
    uint16_t halves[1] = {0x1234};
    swap_bytes16(halves, 1);
    EXPECT_EQ(halves[0], 0x3412);
}

}  // namespace
