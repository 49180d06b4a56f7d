// The whole demo rendered offline at 25 frames per second, twice: the song
// drives every scene in order, to its end, with clean sound, the same each run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "core/fnv.h"
#include "core/palette.h"
#include "core/screen.h"
#include "runner/offline_demo.h"
#include "runner/script/schedule.h"

namespace {

constexpr int FPS = 25;

struct run_record {
    std::vector<int> positions;
    std::vector<uint64_t> hashes;
    std::vector<const demo_scene*> scene_order;  // each scene once, in the order first seen
    int blank_scene_frames = 0;
    int scene_frames = 0;
    int64_t samples = 0;
    int clipped = 0;
};

run_record render_whole_demo() {
    run_record r;
    offline_demo demo;
    EXPECT_TRUE(offline_start(demo, FPS));
    for (;;) {
        const offline_frame f = offline_next_frame(demo);
        r.positions.push_back(f.position);
        r.hashes.push_back(fnv1a64(f.picture, PICTURE_BYTES) ^ fnv1a64(display_palette, PALETTE_BYTES));
        const demo_scene* s = scene_at(f.position);
        if (s && (r.scene_order.empty() || r.scene_order.back() != s)) r.scene_order.push_back(s);
        if (s && f.position >= 0) {
            ++r.scene_frames;
            if (std::all_of(f.picture, f.picture + PICTURE_BYTES, [](uint8_t p) { return p == 0; })) ++r.blank_scene_frames;
        }
        if (f.last) break;
        if (f.elapsed > 10 * 60 * 1000) {
            ADD_FAILURE() << "the song did not end within ten minutes";
            break;
        }
    }
    r.samples = demo.samples_done;
    for (int16_t s : demo.audio) r.clipped += (s == 32767 || s == -32768 || s == -32767);
    return r;
}

TEST(WholeDemo, PlaysEverySceneInOrderToItsEndTheSameEachRun) {
    const run_record first = render_whole_demo();
    ASSERT_FALSE(first.positions.empty());

    for (size_t i = 1; i < first.positions.size(); ++i)
        ASSERT_LE(first.positions[i - 1], first.positions[i]) << "frame " << i;
    EXPECT_LE(first.positions.front(), 100);
    // The last frame is the first at or above 3000.
    EXPECT_GE(first.positions.back(), 3000);
    EXPECT_LT(first.positions[first.positions.size() - 2], 3000);

    // Every scene of the table, once each, in the table's order.
    std::vector<const demo_scene*> expected;
    for (const demo_scene& scene : demo_scenes) expected.push_back(&scene);
    EXPECT_EQ(first.scene_order, expected);

    // 30 orders of 64 rows, 6 ticks a row at 54 ticks a second: 213.3 s, so
    // about 5333 frames; the first row of order 30 adds at most one row.
    const double song_seconds = 30.0 * 64 * 6 / 54;
    EXPECT_NEAR(double(first.positions.size()), song_seconds * FPS, FPS * 0.2);
    EXPECT_NEAR(double(first.samples), song_seconds * 44100, 44100 * 0.2);

    EXPECT_EQ(first.clipped, 0);
    // Flickers to black blank a few frames on purpose; a blank scene is a fault.
    EXPECT_LT(first.blank_scene_frames, first.scene_frames / 20) << first.blank_scene_frames << " blank frames";

    const run_record second = render_whole_demo();
    EXPECT_EQ(first.hashes, second.hashes);
}

// The capture log at 25 frames per second (frame, elapsed ms, position, frame
// hash, palette hash: the lines ombrolux-capture --fps 25 --log writes, less
// the luma column) folded into one hash. Every pixel and palette entry of the
// demo feeds it, so a change of output anywhere shows here. An intended change
// of the picture updates the pinned value in the same commit, saying why.
constexpr uint64_t PINNED_CAPTURE_DIGEST = 0x3e0ee49b8b04460full;

TEST(WholeDemoDigest, CaptureLogMatchesThePinnedDigest) {
    offline_demo demo;
    demo.keep_audio = false;
    ASSERT_TRUE(offline_start(demo, FPS));
    uint64_t digest = FNV64_OFFSET;
    int64_t frames = 0;
    for (;;) {
        const offline_frame f = offline_next_frame(demo);
        char line[128];
        const int n = std::snprintf(line, sizeof line, "%" PRId64 "\t%d\t%d\t%016" PRIx64 "\t%016" PRIx64 "\n", f.index,
                                    f.elapsed, f.position, fnv1a64(f.picture, PICTURE_BYTES),
                                    fnv1a64(display_palette, PALETTE_BYTES));
        digest = fnv1a64(reinterpret_cast<const uint8_t*>(line), size_t(n), digest);
        ++frames;
        if (f.last || f.elapsed > 10 * 60 * 1000) break;
    }
    EXPECT_EQ(digest, PINNED_CAPTURE_DIGEST) << std::hex << "digest 0x" << digest << std::dec << " over " << frames
                                             << " frames";
}

}  // namespace
