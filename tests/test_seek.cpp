// Seeking: the sound after pt_seek equals a render from the start sample for
// sample, and the first picture after seek_demo equals the uninterrupted run's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/fnv.h"
#include "core/palette.h"
#include "core/screen.h"
#include "runner/frame.h"
#include "runner/offline_demo.h"
#include "runner/script/schedule.h"
#include "runner/time/seek.h"
#include "runner/time/song_map.h"
#include "sound/loader.h"
#include "sound/mixer.h"
#include "sound/pt_driver.h"
#include "sound/replayer.h"
#include "sound/ticks.h"

namespace {

// Mixes `count` frames from where the song stands, in device-sized buffers.
std::vector<int16_t> mix(int64_t count) {
    std::vector<int16_t> out;
    int16_t block[AUDIO_BUFFER_SAMPLES];
    while (int64_t(out.size()) < count) {
        const int n = int(std::min<int64_t>(AUDIO_BUFFER_SAMPLES, count - int64_t(out.size())));
        pt_audiocallback(nullptr, reinterpret_cast<uint8_t*>(block), n * 2);
        out.insert(out.end(), block, block + n);
    }
    return out;
}

std::vector<uint8_t> read_module(const char* name) {
    std::ifstream in(std::filesystem::path(OMBROLUX_CORPUS_DIR) / "mods" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct module_case {
    const char* file;
    bool tracker_timing;
    std::vector<int64_t> targets;  // seconds × 44100 and odd samples between ticks
};

class SeekSound : public ::testing::TestWithParam<module_case> {
protected:
    void TearDown() override {
        song_timing = replay_timing::demo;
        pt_ticks.follow_tempo = false;
    }
};

// A corpus module played from its start, then from each target after a seek
// from wherever the song stood: the same samples from there on.
TEST_P(SeekSound, EqualsARenderFromTheStart) {
    const module_case& c = GetParam();
    const std::vector<uint8_t> file = read_module(c.file);
    ASSERT_FALSE(file.empty()) << c.file;
    std::vector<uint8_t> module = file;
    ASSERT_EQ(pt_offlinedriver(44100), 1);
    ASSERT_EQ(pt_loadmodchecked(module.data(), module.size()), 1) << load_error;
    song_timing = c.tracker_timing ? replay_timing::tracker : replay_timing::demo;
    pt_ticks.follow_tempo = c.tracker_timing;
    ASSERT_EQ(pt_startoffline(50), 1);
    constexpr int64_t LISTEN = 30000;
    const int64_t longest = *std::max_element(c.targets.begin(), c.targets.end()) + LISTEN;
    const std::vector<int16_t> whole = mix(longest);
    for (int64_t target : c.targets) {
        ASSERT_EQ(pt_seek(target), target);
        EXPECT_EQ(pt_ticks.samples_done, target);
        const std::vector<int16_t> after = mix(LISTEN);
        const std::vector<int16_t> expected(whole.begin() + target, whole.begin() + target + LISTEN);
        EXPECT_EQ(after, expected) << c.file << " from sample " << target;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modules, SeekSound,
    ::testing::Values(
        // Position jumps and a pattern loop with a break, under both timings;
        // targets at the start, between ticks and far in (backwards too).
        module_case{"ompt_PatternJump.mod", false, {0, 1, 44100 * 3 + 17, 44100, 44100 * 7 + 5}},
        module_case{"ompt_PatLoop-Break.mod", true, {882, 44100 * 4 + 333, 1234, 44100 * 9}},
        // Short looped samples at many pitches, with tempo changes.
        module_case{"xmp_blue_damage.mod", true, {44100 * 20 + 1, 44100 * 2, 44100 * 31 + 881}}),
    [](const ::testing::TestParamInfo<module_case>& param) {
        std::string name = param.param.file;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

struct demo_run {
    std::vector<uint64_t> hashes;  // picture and palette of each frame
    std::vector<int> positions;
    std::vector<int16_t> audio;
};

uint64_t frame_hash(const uint8_t* picture) {
    return fnv1a64(picture, PICTURE_BYTES) ^ (fnv1a64(display_palette, PALETTE_BYTES) * 31);
}

constexpr int FPS = 10;

const demo_run& whole_demo() {
    static const demo_run run = [] {
        demo_run r;
        offline_demo demo;
        EXPECT_TRUE(offline_start(demo, FPS));
        for (;;) {
            const offline_frame f = offline_next_frame(demo);
            r.hashes.push_back(frame_hash(f.picture));
            r.positions.push_back(f.position);
            if (f.last) break;
        }
        r.audio = std::move(demo.audio);
        return r;
    }();
    return run;
}

// The demo from a fresh start, then a seek to a frame of the 10 fps grid: the
// next frames drawn and the sound from there are those of the run from the
// start, flicker to black and all (the seek replays it on the same grid).
TEST(SeekDemo, FramesAndSoundEqualTheUninterruptedRun) {
    const demo_run& run = whole_demo();
    const int64_t frames = int64_t(run.hashes.size());
    offline_demo demo;
    ASSERT_TRUE(offline_start(demo, FPS));
    static song_map map;
    build_song_map(map);
    struct target {
        const char* what;
        int64_t frame;
    };
    const target targets[] = {
        {"the first frame", 0},
        {"mid-pattern in the intro", 57},
        {"inside the skull scene's flicker", 0},  // filled below from the positions
        {"the halftone", 0},
        {"the cathedral's lettering", 0},
        {"back to the title", 0},
        {"the last row", frames - 3},
        // Beyond the song's end no scene draws: the frame shows what the
        // frame before left in the buffer.
        {"the end, where no scene draws", frames - 1},
    };
    std::vector<target> table(std::begin(targets), std::end(targets));
    const auto first_at = [&](int position) {
        return int64_t(std::find_if(run.positions.begin(), run.positions.end(), [&](int p) { return p >= position; }) -
                       run.positions.begin());
    };
    table[2].frame = first_at(650) + 3;
    table[3].frame = first_at(2010);
    table[4].frame = first_at(2502) + 1;
    table[5].frame = first_at(240);
    for (const target& t : table) {
        ASSERT_LT(t.frame, frames) << t.what;
        const demo_moment m = seek_demo(map, t.frame, FPS);
        demo.frame = t.frame;
        demo.samples_done = m.produced;
        demo.audio.clear();
        for (int64_t k = t.frame; k < std::min(frames, t.frame + 3); ++k) {
            const offline_frame f = offline_next_frame(demo);
            EXPECT_EQ(f.position, run.positions[size_t(k)]) << t.what << ", frame " << k;
            EXPECT_EQ(frame_hash(f.picture), run.hashes[size_t(k)]) << t.what << ", frame " << k;
        }
        const size_t from = size_t(m.produced);
        ASSERT_LE(from + demo.audio.size(), run.audio.size());
        EXPECT_TRUE(std::equal(demo.audio.begin(), demo.audio.end(), run.audio.begin() + std::ptrdiff_t(from)))
            << t.what;
    }
}

// The map gives each frame the position the song stood at, and the chapters
// are where the schedule changes scene.
TEST(SongMap, PositionsAndChaptersFollowTheSchedule) {
    const demo_run& run = whole_demo();
    offline_demo demo;
    ASSERT_TRUE(offline_start(demo, FPS));
    static song_map map;
    build_song_map(map);
    for (size_t k = 0; k < run.positions.size(); ++k)
        ASSERT_EQ(position_after(map, frame_sample(int64_t(k), FPS) + 1), run.positions[k]) << "frame " << k;
    EXPECT_GT(map.end_sample, frame_sample(int64_t(run.positions.size()) - 2, FPS));
    EXPECT_LE(map.end_sample, frame_sample(int64_t(run.positions.size()) - 1, FPS) + 1);

    EXPECT_EQ(demo_chapters[0].first_position, 0);
    for (int i = 1; i < DEMO_CHAPTERS; ++i) {
        const int first = demo_chapters[i].first_position;
        EXPECT_LT(demo_chapters[i - 1].first_position, first);
        EXPECT_EQ(chapter_at(first), i);
        EXPECT_EQ(chapter_at(first - 1), i - 1);
        EXPECT_NE(scene_at(first), scene_at(first - 1)) << first;
        EXPECT_EQ(chapter_named(demo_chapters[i].name), i);
    }
    // Every change of scene is a chapter.
    for (int p = 1; p <= LAST_POSITION; ++p)
        if (scene_at(p) != scene_at(p - 1)) {
            EXPECT_EQ(demo_chapters[chapter_at(p)].first_position, p) << p;
        }
    EXPECT_EQ(chapter_named("nowhere"), -1);

    // The picture follows what is heard: with 2048 frames still queued, the
    // moment shown is the one 2048 frames before the mixed one.
    constexpr int64_t LATENCY = 2048;
    for (int64_t mixed : {int64_t(0), int64_t(1000), int64_t(44100 * 60), map.end_sample}) {
        const demo_moment heard = heard_moment(map, mixed, LATENCY);
        const int64_t expected = std::max<int64_t>(mixed - LATENCY, 0);
        EXPECT_EQ(heard.produced, expected);
        EXPECT_EQ(heard.position, position_after(map, expected));
        EXPECT_EQ(heard.elapsed, int(expected * 1000 / 44100));
    }
}

}  // namespace
