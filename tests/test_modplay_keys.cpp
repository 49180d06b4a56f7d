// ombrolux-modplay at the keyboard: the bytes a terminal sends for each key,
// what each key does to the player, and the live line it draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/modplay/keys.h"
#include "tools/modplay/live_view.h"

namespace {

TEST(ModplayKeys, TerminalBytesDecodeToActions) {
    const struct {
        std::string bytes;
        key_action action;
        size_t taken;
    } cases[] = {
        {" ", key_action::pause, 1},
        {"\x1b[D", key_action::seek_back, 3},        {"\x1bOD", key_action::seek_back, 3},
        {"\x1b[C", key_action::seek_forward, 3},     {"\x1bOC", key_action::seek_forward, 3},
        {"\x1b[A", key_action::previous_order, 3},   {"[", key_action::previous_order, 1},
        {"\x1b[B", key_action::next_order, 3},       {"]", key_action::next_order, 1},
        {"+", key_action::volume_up, 1},             {"=", key_action::volume_up, 1},
        {"-", key_action::volume_down, 1},           {"l", key_action::toggle_loop, 1},
        {"q", key_action::quit, 1},                  {"\x1b", key_action::quit, 1},
        // Escape followed at once by another key is still Escape.
        {"\x1bq", key_action::quit, 1},
        // Other keys and sequences are taken whole and do nothing: F5, Page Up, Home.
        {"\x1b[15~", key_action::none, 5},           {"\x1b[5~", key_action::none, 4},
        {"\x1bOH", key_action::none, 3},             {"x", key_action::none, 1},
        // A sequence cut off by the end of the read is taken as far as it goes.
        {"\x1b[1;5", key_action::none, 5},
    };
    for (const auto& c : cases) {
        key_action action = key_action::pause;
        EXPECT_EQ(decode_key(c.bytes.data(), c.bytes.size(), action), c.taken) << c.bytes.substr(1);
        EXPECT_EQ(action, c.action) << c.bytes.substr(1);
    }
    // Several keys in one read come out one after the other.
    const std::string typed = "\x1b[C\x1b[C q";
    std::vector<key_action> got;
    for (size_t k = 0; k < typed.size();) {
        key_action a;
        k += decode_key(typed.data() + k, typed.size() - k, a);
        got.push_back(a);
    }
    EXPECT_EQ(got, (std::vector<key_action>{key_action::seek_forward, key_action::seek_forward, key_action::pause,
                                            key_action::quit}));
}

TEST(ModplayKeys, EachKeyChangesThePlayer) {
    constexpr int RATE = 1000;
    // Orders 0..4 start at these frames; order 3 is never played (a jump skips it).
    const int64_t starts[5] = {0, 4000, 9000, -1, 30000};
    const player_view middle{15000, 2, 40000, RATE, 5, starts};
    const player_view start{2000, 0, 40000, RATE, 5, starts};
    const player_view near_end{35000, 4, 40000, RATE, 5, starts};
    const player_view endless{35000, 4, 0, RATE, 5, starts};
    const struct {
        key_action action;
        const player_view& view;
        int64_t seek_to;
    } seeks[] = {
        {key_action::seek_back, middle, 5000},
        {key_action::seek_back, start, 0},            // not before the start
        {key_action::seek_forward, middle, 25000},
        {key_action::seek_forward, near_end, 40000},  // not past the end...
        {key_action::seek_forward, endless, 45000},   // ...of a song that has one
        {key_action::previous_order, middle, 4000},
        {key_action::next_order, middle, 30000},      // skips the order never played
        {key_action::previous_order, start, 0},
        {key_action::next_order, near_end, -1},       // no order after the last
        {key_action::pause, middle, -1},
    };
    for (const auto& c : seeks) {
        player_state s;
        apply_key(s, c.action, c.view);
        EXPECT_EQ(s.seek_to, c.seek_to) << int(c.action) << " at " << c.view.sample;
    }

    player_state s;
    apply_key(s, key_action::pause, middle);
    EXPECT_TRUE(s.paused);
    apply_key(s, key_action::pause, middle);
    EXPECT_FALSE(s.paused);
    apply_key(s, key_action::volume_down, middle);
    apply_key(s, key_action::volume_down, middle);
    apply_key(s, key_action::volume_up, middle);
    EXPECT_EQ(s.volume_db, -1);
    for (int k = 0; k < 60; ++k) apply_key(s, key_action::volume_up, middle);
    EXPECT_EQ(s.volume_db, VOLUME_LIMIT_DB);
    apply_key(s, key_action::toggle_loop, middle);
    EXPECT_TRUE(s.looping);
    apply_key(s, key_action::toggle_loop, middle);
    EXPECT_FALSE(s.looping);
    EXPECT_FALSE(s.quit);
    apply_key(s, key_action::quit, middle);
    EXPECT_TRUE(s.quit);
}

TEST(ModplayLiveLine, OneFixedMoment) {
    const double levels[4] = {1.0, 0.5, 0.0, 0.07};
    live_state s;
    s.sample = 44100 * 71 + 22050;
    s.total = 44100 * 124;
    s.order = 3;
    s.orders = 12;
    s.pattern = 7;
    s.row = 32;
    s.speed = 6;
    s.tempo = 125;
    s.channels = 4;
    s.levels = levels;
    const std::string line = "1:11.5 / 2:04.0  order 3/12  pattern 7  row 32  speed 6  tempo 125  "
                             "[========|====    |        |-       ]";
    EXPECT_EQ(live_lines(s, 200), std::vector<std::string>{line});
    // Less room: narrower bars (half-cells rounded to the new width)...
    EXPECT_EQ(live_lines(s, 90), std::vector<std::string>{"1:11.5 / 2:04.0  order 3/12  pattern 7  row 32  speed 6  "
                                                          "tempo 125  [====|==  |    |-   ]"});
    // ...and on a very narrow terminal cut one column short of its width, so it never wraps.
    EXPECT_EQ(live_lines(s, 40), std::vector<std::string>{line.substr(0, 39)});
    // Paused, looping (no total) and quieter; with the sample names, a line per channel.
    s.paused = true;
    s.looping = true;
    s.total = 0;
    s.volume_db = -3;
    const std::vector<std::string> names = {"01 bass", "02 snare", "", "12 strings"};
    s.names = &names;
    EXPECT_EQ(live_lines(s, 200), (std::vector<std::string>{
                                      "1:11.5  order 3/12  pattern 7  row 32  speed 6  tempo 125  -3 dB  loop  paused",
                                      "   1 [========] 01 bass",
                                      "   2 [====    ] 02 snare",
                                      "   3 [        ] ",
                                      "   4 [-       ] 12 strings",
                                  }));
}

TEST(ModplayLiveLine, BarsJumpUpAndFallBackSmoothly) {
    level_meter m;
    const int loud[2] = {LEVEL_FULL, LEVEL_FULL / 2};
    const int quiet[2] = {0, 0};
    meter_update(m, loud, 2, 0.05);
    EXPECT_DOUBLE_EQ(m.shown[0], 1.0);
    EXPECT_DOUBLE_EQ(m.shown[1], 0.5);
    // Silence after the peak: each 50 ms takes 1.5 x 0.05 of full scale off.
    std::vector<double> fall;
    for (int k = 0; k < 4; ++k) {
        meter_update(m, quiet, 2, 0.05);
        fall.push_back(m.shown[0]);
    }
    EXPECT_NEAR(fall[0], 0.925, 1e-9);
    EXPECT_NEAR(fall[3], 0.7, 1e-9);
    for (int k = 0; k < 20; ++k) meter_update(m, quiet, 2, 0.05);
    EXPECT_EQ(m.shown[0], 0.0);  // down to nothing, never below
    // A new peak above the falling bar shows at once.
    meter_update(m, loud, 2, 0.05);
    EXPECT_DOUBLE_EQ(m.shown[1], 0.5);
}

TEST(ModplayLiveLine, VoicePeakIsTheLoudestPointItPlayed) {
    // A ramp 0, 1, 2 ... 99 and a loop over 50..99.
    std::vector<int8_t> data(100);
    for (int k = 0; k < 100; ++k) data[size_t(k)] = int8_t(k);
    pt_voice v{};
    v.data = data.data();
    v.length = 100;
    v.volume = 64;
    v.step = 1;
    v.pos = 30;  // went through 21..30 in the last 10 frames
    EXPECT_EQ(voice_peak(v, 10), 30);
    v.volume = 32;
    EXPECT_EQ(voice_peak(v, 10), 15);
    v.volume = 64;
    // Came round the loop: from 95 over the end back to 52.
    v.looping = 1;
    v.loopstart = 50;
    v.loopend = 100;
    v.pos = 52;
    EXPECT_EQ(voice_peak(v, 8), 99);
    // Inside the loop without coming round.
    v.pos = 70;
    EXPECT_EQ(voice_peak(v, 8), 70);
    v.stopped = 1;  // a finished one-shot sample is silent
    EXPECT_EQ(voice_peak(v, 8), 0);
}

}  // namespace
