// The desktop viewer's portable parts: what each key and pad button does,
// where each seek lands, which moment the picture shows, and the pacing.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/fnv.h"
#include "core/palette.h"
#include "runner/frame.h"
#include "runner/offline_demo.h"
#include "runner/script/schedule.h"
#include "runner/time/seek.h"
#include "runner/time/song_map.h"
#include "runner/viewer/viewer.h"

namespace {

constexpr int F1 = 282;

TEST(ViewerInput, KeysAndPadButtonsMapToTheirActions) {
    const struct {
        int key;
        viewer_action action;
    } keys[] = {
        {key::ESCAPE, ACTION_QUIT},          {key::Q, ACTION_QUIT},
        {key::X, ACTION_QUIT},               {key::PLUS, ACTION_VOLUME_UP},
        {key::EQUALS, ACTION_VOLUME_UP},     {key::KEYPAD_PLUS, ACTION_VOLUME_UP},
        {key::MINUS, ACTION_VOLUME_DOWN},    {key::KEYPAD_MINUS, ACTION_VOLUME_DOWN},
        {key::SPACE, ACTION_PAUSE},          {key::LEFT, ACTION_BACK},
        {key::RIGHT, ACTION_FORWARD},        {key::PAGE_UP, ACTION_PREVIOUS_SCENE},
        {key::LEFT_BRACKET, ACTION_PREVIOUS_SCENE}, {key::PAGE_DOWN, ACTION_NEXT_SCENE},
        {key::RIGHT_BRACKET, ACTION_NEXT_SCENE},    {key::HOME, ACTION_RESTART},
        {key::UP, ACTION_NONE},              {F1, ACTION_NONE},
        {key::TAB, ACTION_DISPLAY},          {'a', ACTION_NONE},
        {key::PERIOD, ACTION_STEP_FORWARD},  {key::COMMA, ACTION_STEP_BACK},
        {key::L, ACTION_LOOP_SCENE},         {'k', ACTION_NONE},
    };
    for (const auto& c : keys) EXPECT_EQ(action_for_key(c.key), c.action) << "key " << c.key;

    // The console's raw numbers stay as they were; a controller's 13 and 14
    // are its D-pad's left and right, which seek instead of ending the demo.
    const struct {
        pad_layout layout;
        int button;
        viewer_action action;
    } buttons[] = {
        {PAD_CONSOLE, 13, ACTION_QUIT},
        {PAD_CONSOLE, 14, ACTION_QUIT},
        {PAD_CONSOLE, 16, ACTION_VOLUME_UP},
        {PAD_CONSOLE, 17, ACTION_VOLUME_DOWN},
        {PAD_CONSOLE, 0, ACTION_NONE},
        {PAD_CONSOLE, pad::START, ACTION_NONE},
        {PAD_CONTROLLER, pad::START, ACTION_QUIT},
        {PAD_CONTROLLER, pad::BACK, ACTION_QUIT},
        {PAD_CONTROLLER, pad::RIGHT_SHOULDER, ACTION_VOLUME_UP},
        {PAD_CONTROLLER, pad::DPAD_UP, ACTION_VOLUME_UP},
        {PAD_CONTROLLER, pad::LEFT_SHOULDER, ACTION_VOLUME_DOWN},
        {PAD_CONTROLLER, pad::DPAD_DOWN, ACTION_VOLUME_DOWN},
        {PAD_CONTROLLER, pad::A, ACTION_PAUSE},
        {PAD_CONTROLLER, pad::DPAD_LEFT, ACTION_BACK},
        {PAD_CONTROLLER, pad::DPAD_RIGHT, ACTION_FORWARD},
        {PAD_CONTROLLER, pad::Y, ACTION_DISPLAY},
        {PAD_CONTROLLER, pad::B, ACTION_NONE},
        {PAD_CONTROLLER, pad::GUIDE, ACTION_NONE},
        {PAD_CONTROLLER, 16, ACTION_NONE},
    };
    for (const auto& c : buttons)
        EXPECT_EQ(action_for_pad(c.button, c.layout), c.action) << "layout " << c.layout << " button " << c.button;
}

const song_map& demo_map() {
    static song_map map;
    static bool built = false;
    if (!built) {
        offline_demo demo;
        EXPECT_TRUE(offline_start(demo, 60));
        build_song_map(map);
        built = true;
    }
    return map;
}

int64_t chapter_ms(const char* name) {
    moment m;
    m.position = demo_chapters[chapter_named(name)].first_position;
    return first_frame_at(demo_map(), m, LIVE_FPS);
}

TEST(ViewerSeek, TargetsOfEachMove) {
    const song_map& map = demo_map();
    const int64_t end = frame_seeing(map.end_sample, LIVE_FPS);
    const int64_t forest = chapter_ms("forest");
    const int64_t crawler = chapter_ms("crawler");
    const int64_t skulls = chapter_ms("skulls");
    ASSERT_GT(forest, skulls + 2 * SCENE_BACK_GRACE_MS);
    const int in_forest = demo_chapters[chapter_named("forest")].first_position + 10;
    const int at_forest = demo_chapters[chapter_named("forest")].first_position;
    const int in_outro = demo_chapters[chapter_named("outro")].first_position + 5;
    const struct {
        viewer_action action;
        int64_t now_ms;
        int position;
        int64_t target;
    } cases[] = {
        {ACTION_BACK, 25000, in_forest, 15000},
        {ACTION_BACK, 4000, 10, 0},
        {ACTION_FORWARD, 25000, in_forest, 35000},
        {ACTION_FORWARD, end - 3000, in_outro, end},
        {ACTION_RESTART, forest + 5000, in_forest, 0},
        // Page Up: this scene's start, or the one before within its first 2 s.
        {ACTION_PREVIOUS_SCENE, forest + 5000, in_forest, forest},
        {ACTION_PREVIOUS_SCENE, forest + 1000, at_forest, skulls},
        {ACTION_PREVIOUS_SCENE, 500, 0, 0},
        {ACTION_NEXT_SCENE, forest + 1000, in_forest, crawler},
        {ACTION_NEXT_SCENE, end - 1000, in_outro, end},
        {ACTION_PAUSE, 1000, 0, -1},
        {ACTION_QUIT, 1000, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(seek_target_ms(map, c.action, c.now_ms, c.position), c.target)
            << "action " << c.action << " at " << c.now_ms << " ms";
}

// A step is a frame of the 60 fps grid: the next or previous one, or the
// one the moment lies just before when it is off the grid.
TEST(ViewerStep, TargetsOfEachStep) {
    constexpr int64_t END = 10000;  // the grid's last frame before it: 599 (9983 ms)
    const struct {
        int64_t shown_ms;
        int direction;
        int64_t frame;
    } cases[] = {
        {0, 1, 1},    {0, -1, 0},     {16, 1, 2},     {16, -1, 0},   {33, 1, 3},
        {20, 1, 2},   {20, -1, 1},    {9983, 1, 599}, {9983, -1, 598}, {9990, 1, 599},
        {9990, -1, 599}, {-40, 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(step_frame(c.shown_ms, c.direction, END), c.frame) << c.shown_ms << " ms, " << c.direction;
}

// Paused at any moment, steps on and back show the pictures the capture
// draws for those frames: seeking there is exact on the step's grid.
TEST(ViewerStep, PicturesEqualTheCapturesFrames) {
    const auto hash = [](const uint8_t* picture) {
        return fnv1a64(picture, PICTURE_BYTES) ^ (fnv1a64(display_palette, PALETTE_BYTES) * 31);
    };
    constexpr int64_t LAST = 760;  // about 12.7 s, in the intro's lights
    std::vector<uint64_t> capture;
    offline_demo run;
    ASSERT_TRUE(offline_start(run, STEP_FPS));
    run.keep_audio = false;
    for (int64_t k = 0; k <= LAST; ++k) capture.push_back(hash(offline_next_frame(run).picture));

    offline_demo live;
    ASSERT_TRUE(offline_start(live, STEP_FPS));
    song_map map;
    build_song_map(map);
    const int64_t end = live_end_ms(map);
    // Paused off the grid, as a live run stops anywhere.
    int64_t shown = seek_demo(map, 12345, LIVE_FPS).elapsed;
    std::set<uint64_t> seen;
    for (const int direction : {1, 1, 1, -1, -1, -1, -1, 1}) {
        const int64_t k = step_frame(shown, direction, end);
        ASSERT_LE(k, LAST);
        const demo_moment m = seek_demo(map, k, STEP_FPS);
        EXPECT_EQ(hash(draw_frame(m.position, m.elapsed)), capture[size_t(k)]) << "frame " << k;
        seen.insert(capture[size_t(k)]);
        shown = m.elapsed;
    }
    EXPECT_GE(seen.size(), 4u) << "the frames stepped through should differ from one another";
}

// Looping a scene goes back to its start once the picture leaves it, and at
// the demo's end when the last scene loops.
TEST(ViewerLoop, BackToTheScenesStartOnceLeft) {
    const song_map& map = demo_map();
    const int forest = chapter_named("forest"), outro = chapter_named("outro");
    const int in_forest = demo_chapters[forest].first_position + 10;
    const struct {
        int chapter;
        int position;
        int64_t target;
    } cases[] = {
        {forest, in_forest, -1},
        {forest, demo_chapters[forest + 1].first_position, chapter_ms("forest")},
        {forest, demo_chapters[forest].first_position - 1, chapter_ms("forest")},
        {outro, demo_chapters[outro].first_position + 30, -1},
        {outro, 3000, chapter_ms("outro")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(loop_target_ms(map, c.chapter, c.position), c.target) << c.chapter << " at " << c.position;
    EXPECT_EQ(scene_start_ms(map, forest), chapter_ms("forest"));
}

std::set<std::string> taken_names;
bool taken(const std::string& name) { return taken_names.count(name) != 0; }

TEST(ViewerScreenshot, NeverOverAnEarlierOne) {
    const struct {
        std::set<std::string> taken;
        const char* name;
    } cases[] = {
        {{}, "ombrolux-1432.png"},
        {{"ombrolux-1432.png"}, "ombrolux-1432-2.png"},
        {{"ombrolux-1432.png", "ombrolux-1432-2.png"}, "ombrolux-1432-3.png"},
        {{"ombrolux-1432-2.png"}, "ombrolux-1432.png"},
        {{"ombrolux-143.png", "ombrolux-14322.png"}, "ombrolux-1432.png"},
    };
    for (const auto& c : cases) {
        taken_names = c.taken;
        EXPECT_EQ(screenshot_name(1432, taken), c.name);
    }
}

// With sound, the picture shows the sample being heard: the mixed count less
// the latency at each callback, moved on by the clock between callbacks but
// never more than one callback's worth.
TEST(ViewerClock, PictureTrailsTheMixedSoundByTheLatency) {
    const song_map& map = demo_map();
    constexpr int LATENCY = 3000;  // a device queue larger than one callback
    constexpr int CALLBACK = AUDIO_BUFFER_SAMPLES;
    shown_clock clock;
    clock.audio = true;
    clock.latency = LATENCY;
    clock.callback_frames = CALLBACK;
    clock_sought(clock, 0, 5000);
    for (uint32_t mixed = 2 * CALLBACK; mixed < 40u * 44100; mixed += 7 * CALLBACK) {
        const uint32_t at = 5000 + mixed / 44;
        const demo_moment m = shown_moment(clock, map, mixed, at);
        const int64_t heard = int64_t(mixed) - LATENCY;
        EXPECT_EQ(m.produced, heard) << mixed;
        EXPECT_EQ(m.position, position_after(map, heard)) << mixed;
        EXPECT_EQ(m.elapsed, heard * 1000 / 44100) << mixed;
        // 20 ms on, the same callback: 882 frames further.
        EXPECT_EQ(shown_moment(clock, map, mixed, at + 20).produced, heard + 882) << mixed;
        // A late callback: held at one callback's worth ahead.
        EXPECT_EQ(shown_moment(clock, map, mixed, at + 500).produced, heard + CALLBACK) << mixed;
    }
    // After a seek the sound from the target is heard only after the
    // latency: the picture holds at the target until then, never before it.
    clock_sought(clock, 60000, 9000);
    const int64_t target = 60 * 44100;
    EXPECT_EQ(shown_moment(clock, map, uint32_t(target), 9000).produced, target);
    EXPECT_EQ(shown_moment(clock, map, uint32_t(target + CALLBACK), 9000).produced, target);
    EXPECT_EQ(shown_moment(clock, map, uint32_t(target + 2 * CALLBACK), 9010).produced, target + 2 * CALLBACK - LATENCY);

    // Without sound the clock alone tells the moment.
    shown_clock silent;
    clock_sought(silent, 30000, 100);
    const demo_moment m = shown_moment(silent, map, 0, 100 + 1500);
    EXPECT_EQ(m.elapsed, 31500);
    EXPECT_EQ(m.position, position_after(map, 31500 * 441 / 10));
}

// A pause with sound: the device plays on what it holds, so the picture runs
// on to the last frame mixed and no further; the resume starts the picture
// there (never back at the moment heard when the key was pressed, which
// would show and play the device's buffer twice), less than a millisecond on.
TEST(ViewerClock, PauseRunsOnToTheLastSoundMixedAndResumesThere) {
    const song_map& map = demo_map();
    constexpr int CALLBACK = AUDIO_BUFFER_SAMPLES;
    for (const uint32_t paused_at : {20u * CALLBACK, 20u * CALLBACK + 1, 777u * 44 + 5}) {
        shown_clock clock;
        clock.audio = true;
        clock.latency = CALLBACK;
        clock.callback_frames = CALLBACK;
        clock_sought(clock, 0, 1000);
        // The last callback before the pause; none after it.
        EXPECT_EQ(shown_moment(clock, map, paused_at, 2000).produced, paused_at - CALLBACK);
        int64_t last = 0;
        for (uint32_t t = 2000; t <= 2300; t += 10) {
            last = shown_moment(clock, map, paused_at, t).produced;
            ASSERT_LE(last, int64_t(paused_at)) << t;
        }
        EXPECT_EQ(last, int64_t(paused_at)) << "the picture stopped short of the sound";

        const int64_t resume = resume_ms(paused_at);
        EXPECT_GE(frame_sample(resume, LIVE_FPS), int64_t(paused_at)) << paused_at;
        EXPECT_LT(frame_sample(resume - 1, LIVE_FPS), int64_t(paused_at)) << paused_at;
        clock_sought(clock, resume, 9000);
        for (uint32_t mixed = paused_at; mixed < paused_at + 4 * CALLBACK; mixed += CALLBACK)
            EXPECT_GE(shown_moment(clock, map, mixed, 9000 + (mixed - paused_at) / 44).produced, last) << mixed;
    }
}

// The options a run leaves for the next (make live): the moment to the
// millisecond as --at reads it back, the pause, and never the demo's end.
TEST(ViewerRestart, OptionsStartTheNextRunWhereThisOneStands) {
    const struct {
        int64_t shown_ms;
        bool paused;
        const char* want;
        int64_t want_ms;
    } cases[] = {
        {83456, true, "--at 83.456s --paused\n", 83456},
        {83400, false, "--at 83.4s\n", 83400},
        {0, false, "--at 0s\n", 0},
        {213200, true, "--at 213.199s --paused\n", 213199},  // at the end: its last millisecond
        {-5, false, "--at 0s\n", 0},
    };
    for (const auto& c : cases) {
        const std::string line = restart_options(c.shown_ms, c.paused, 213200);
        EXPECT_EQ(line, c.want) << c.shown_ms;
        moment m;
        std::string reason;
        ASSERT_TRUE(parse_moment(line.substr(5, line.find_first_of(" \n", 5) - 5), m, reason)) << line << reason;
        EXPECT_TRUE(m.is_time);
        EXPECT_EQ(m.ms, c.want_ms) << line;
    }
}

// Frames that cost nothing are held to the refresh rate; frames whose
// presentation already waits for the display get no sleep after the first.
TEST(ViewerPacing, HoldsFramesToTheRefreshRate) {
    for (const int present_ms : {0, 5, 17, 40}) {
        frame_pacer pacer;
        pacer.refresh_hz = 60;
        uint32_t now = 123456;
        int frames = 0;
        uint32_t slept = 0;
        while (now < 123456 + 10000) {
            now += uint32_t(present_ms);
            ++frames;
            const uint32_t wait = pacer_wait(pacer, now);
            slept += wait;
            now += wait;
        }
        EXPECT_LE(frames, 601) << present_ms;
        if (present_ms <= 5) {
            EXPECT_GE(frames, 599) << present_ms;
        }
        if (present_ms >= 17) {
            EXPECT_LE(slept, 16u) << present_ms;  // the first frame's only
        }
    }
    frame_pacer free_running;
    EXPECT_EQ(pacer_wait(free_running, 1000), 0u);
}

TEST(ViewerStats, OneLineWithTheFigures) {
    frame_stats stats;
    count_frame(stats, 1000, 1010);
    for (uint32_t t = 1016; t < 3000; t += 16) count_frame(stats, t, t + 4);
    count_frame(stats, 3000, 3020);
    EXPECT_EQ(stats.frames, 126);
    EXPECT_EQ(stats_line(stats, 0.25),
              "frames 126, seconds 2.02, fps 62.4, slowest frame 20 ms, cpu 0.25 s");
}

}  // namespace
