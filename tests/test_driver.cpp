// The output drivers and the driver choice read from standard input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sound/mixer.h"
#include "sound/pt_driver.h"

namespace {

// An audio device that records what it was asked for.
struct fake_device_log {
    // Global state, because the device below is two plain functions with no object to keep their
    // record in.
    int opens = 0;
    int closes = 0;
    bool works = true;
    pt_audiorequest request{};
} fake;

int fake_open(const pt_audiorequest& request) {
    // Counts and stores the request before answering, so a failed open is recorded as well.
    ++fake.opens;
    fake.request = request;
    return fake.works ? 1 : 0;
}
void fake_close() { ++fake.closes; }
constexpr pt_audiodevice FAKE_DEVICE{fake_open, fake_close};

constexpr int MODE_BEFORE = 1;
constexpr int MARK_PAN = 99;  // a voice field the platform driver's reset puts back to 127

// Puts back the globals that a driver choice changes, so each case starts from the same state. The
// pan mark goes in last, after the voices are set up, and a pan still at 99 afterwards shows that
// the driver left the voices alone.
void reset_driver_state(bool device_works) {
    pt_driver = {};
    output_mode = MODE_BEFORE;
    driver_name = "";
    driver_error = "";
    fake = {};
    fake.works = device_works;
    pt_initvoices(44100);
    pt_setmaster(MASTER_VOLUME_START);
    pt_mixer.pending_voices[0].pan = MARK_PAN;
}

struct choice_result {
    int result;
    std::string written;
};

// Feeds the text through a temporary file, rewound so that reading starts at its beginning, and
// collects what is written in memory.
choice_result choose(const std::string& input) {
    std::FILE* in = std::tmpfile();
    std::fputs(input.c_str(), in);
    std::rewind(in);
    char* written = nullptr;
    size_t written_size = 0;
    std::FILE* out = open_memstream(&written, &written_size);
    const int result = pt_choosedriverfrom(in, out, FAKE_DEVICE);
    // The stream sets written and written_size when it is flushed or closed, so this must come
    // before they are read. The buffer then belongs to the caller, who copies and frees it.
    std::fclose(out);
    std::fclose(in);
    choice_result r{result, std::string(written, written_size)};
    std::free(written);
    return r;
}

bool all_operations_installed() {
    const pt_driver_ops& d = pt_driver;
    return d.definesample && d.stop && d.setperiod && d.setvoices && d.close && d.setpos && d.selectvoice &&
           d.setpan && d.init && d.setsample && d.start && d.setmaster && d.setvolume;
}

// Compares the whole table, so a single operation left behind is enough to fail.
bool nothing_installed() {
    const pt_driver_ops empty{};
    return std::memcmp(&pt_driver, &empty, sizeof empty) == 0;
}

TEST(DriverChoice, FirstCharacterOfOneWordChoosesAndAnEmptyLineIsAlwaysWritten) {
    struct Case {
        const char* input;
        bool device_works;
        int result;
        int mode;
        int rate;          // asked of the device; 0: not opened
        uint16_t format;
        const char* name;  // nullptr: nothing installed
        bool voices_reset;
    };
    // Leading blanks are skipped and only the first character counts, so "  21 trailing words"
    // chooses the same as "2". Unknown or empty input leaves the earlier mode in place.
    const Case cases[] = {
        {"2\n", true, 1, 2, 44100, 0x8010, "SDL audio", true},
        {"1\n", true, 1, 1, 22050, 0x0008, "SDL audio", true},
        {"0\n", true, 1, 0, 0, 0, "Super Vok NoSound Device 2.0c", false},
        {"  21 trailing words", true, 1, 2, 44100, 0x8010, "SDL audio", true},
        {"x\n", true, 0, MODE_BEFORE, 0, 0, nullptr, false},
        {"", true, 0, MODE_BEFORE, 0, 0, nullptr, false},
        // The device cannot be opened: the mode stays as chosen, nothing is installed.
        {"2\n", false, 0, 2, 44100, 0x8010, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "input \"" << c.input << "\", device works " << c.device_works);
        reset_driver_state(c.device_works);
        const choice_result r = choose(c.input);
        EXPECT_EQ(r.written, "\n");
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(output_mode, c.mode);
        // A device that fails to open has still been asked once.
        EXPECT_EQ(fake.opens, c.rate ? 1 : 0);
        if (c.rate) {
            EXPECT_EQ(fake.request.frequency, c.rate);
            EXPECT_EQ(fake.request.format, c.format);
            EXPECT_EQ(fake.request.channels, 1);
            EXPECT_EQ(fake.request.samples, 2048);
        }
        // Also keeps the test from reaching pt_driver.close(), which is null when nothing is
        // installed.
        if (!c.name) {
            EXPECT_TRUE(nothing_installed());
            EXPECT_STREQ(driver_name, "");
            // A refused choice leaves the error empty; only a device that was tried and failed
            // sets it.
            EXPECT_STREQ(driver_error, c.rate ? "SDL audio error" : "");
            continue;
        }
        EXPECT_TRUE(all_operations_installed());
        EXPECT_STREQ(driver_name, c.name);
        EXPECT_EQ(pt_mixer.master_volume, 64);
        EXPECT_EQ(pt_mixer.pending_voices[0].pan, c.voices_reset ? PAN_CENTRE : MARK_PAN);
        // The silent driver keeps the 44100 that the reset gave to pt_initvoices.
        EXPECT_EQ(pt_mixer.output_rate, c.rate ? c.rate : 44100);
        pt_driver.close();
        EXPECT_EQ(fake.closes, c.rate ? 1 : 0);  // only the platform driver closes a device
    }
}

TEST(DriverChoice, SilentFallbackAfterTheAudioFailedRunsOnTheTimer) {
    reset_driver_state(false);
    ASSERT_EQ(choose("2\n").result, 0);
    // The failed choice leaves mode 2 behind, so the silent driver has to set the mode to 0
    // itself.
    EXPECT_EQ(output_mode, 2);
    EXPECT_EQ(pt_nosounddriver(), 1);
    EXPECT_EQ(output_mode, 0);
    EXPECT_TRUE(all_operations_installed());
}

TEST(OfflineDriver, InstallsThePlatformDriverWithoutADevice) {
    reset_driver_state(true);
    ASSERT_EQ(pt_offlinedriver(22050), 1);
    EXPECT_EQ(output_mode, 1);
    EXPECT_STREQ(driver_name, "SDL audio");
    EXPECT_EQ(pt_mixer.output_rate, 22050);
    EXPECT_EQ(pt_mixer.pending_voices[0].pan, PAN_CENTRE);
    EXPECT_EQ(pt_mixer.master_volume, 64);
    EXPECT_TRUE(all_operations_installed());
    pt_driver.close();  // no device: nothing to close

    reset_driver_state(true);
    // A refused rate must change neither the driver table nor the mode.
    EXPECT_EQ(pt_offlinedriver(48000), 0);
    EXPECT_STREQ(driver_error, "unsupported output rate");
    EXPECT_TRUE(nothing_installed());
    EXPECT_EQ(output_mode, MODE_BEFORE);

    // No reset in between: a refusal does not stop a later call with a supported rate.
    ASSERT_EQ(pt_offlinedriver(44100), 1);
    EXPECT_EQ(output_mode, 2);
    // 31.5 is 0.5 * 63, so half volume is not half of the 64 checked above.
    pt_setvolumefraction(0.5);  // 31.5, truncated
    EXPECT_EQ(pt_mixer.master_volume, 31);
}

}  // namespace
