// Buttons and volume, and the copy of a frame onto the screen.
#include <gtest/gtest.h>

#include <vector>

#include "core/present.h"
#include "core/byte_swap.h"
#include "core/software_volume.h"
#include "runner/runner_state.h"
#include "runner/volume.h"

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
