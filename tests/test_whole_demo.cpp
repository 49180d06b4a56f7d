// The whole demo rendered offline at 25 frames per second, twice: the song
// drives every scene in order, to its end, with clean sound, the same each run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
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
// demo feeds it, so a change of output anywhere shows here. Beside it, the
// list of each line's own hash (its low 32 bits, a line per frame) names the
// first frame that changed. An intended change of the picture re-pins both
// in the same commit, saying why: the failure message says how.
constexpr uint64_t PINNED_CAPTURE_DIGEST = 0x3e0ee49b8b04460full;
const char* const PINNED_FRAMES = OMBROLUX_SOURCE_DIR "/tests/reference/whole_demo_frames.txt";
constexpr const char* REPIN_VARIABLE = "OMBROLUX_REPIN_DIGEST";

struct logged_frame {
    int elapsed;
    int position;
    uint32_t line_hash;
};

std::vector<uint32_t> read_pinned_frames() {
    std::vector<uint32_t> hashes;
    std::ifstream in(PINNED_FRAMES);
    std::string line;
    while (std::getline(in, line)) hashes.push_back(uint32_t(std::stoul(line, nullptr, 16)));
    return hashes;
}

void write_pinned_frames(const std::vector<logged_frame>& frames) {
    std::ofstream out(PINNED_FRAMES);
    char hex[16];
    for (const logged_frame& f : frames) {
        std::snprintf(hex, sizeof hex, "%08" PRIx32 "\n", f.line_hash);
        out << hex;
    }
}

// Where the run first parts from the pinned frames: frame, moment and scene.
std::string first_difference(const std::vector<logged_frame>& frames, const std::vector<uint32_t>& pinned) {
    size_t k = 0;
    while (k < frames.size() && k < pinned.size() && frames[k].line_hash == pinned[k]) ++k;
    std::ostringstream text;
    if (k == frames.size() && k == pinned.size()) return "every frame equals its pinned line (the list is stale)";
    if (k == frames.size() || k == pinned.size()) {
        text << "the run has " << frames.size() << " frames, the pinned list " << pinned.size();
        if (k == frames.size()) return text.str();
    }
    const logged_frame& f = frames[k];
    const demo_scene* scene = scene_at(f.position);
    char when[32];
    std::snprintf(when, sizeof when, "%d:%06.3f", f.elapsed / 60000, (f.elapsed % 60000) / 1000.0);
    text << (text.tellp() > 0 ? "; " : "") << "the first differing frame is " << k << ", at " << when << " ("
         << f.elapsed << " ms), song position " << f.position << ", in the scene " << (scene ? scene->name : "none")
         << " (ombrolux-capture --fps 25 --from " << f.position << " shows it)";
    return text.str();
}

TEST(WholeDemoDigest, CaptureLogMatchesThePinnedDigest) {
    offline_demo demo;
    demo.keep_audio = false;
    ASSERT_TRUE(offline_start(demo, FPS));
    uint64_t digest = FNV64_OFFSET;
    std::vector<logged_frame> frames;
    for (;;) {
        const offline_frame f = offline_next_frame(demo);
        char line[128];
        const int n = std::snprintf(line, sizeof line, "%" PRId64 "\t%d\t%d\t%016" PRIx64 "\t%016" PRIx64 "\n", f.index,
                                    f.elapsed, f.position, fnv1a64(f.picture, PICTURE_BYTES),
                                    fnv1a64(display_palette, PALETTE_BYTES));
        const auto* bytes = reinterpret_cast<const uint8_t*>(line);
        digest = fnv1a64(bytes, size_t(n), digest);
        frames.push_back({f.elapsed, f.position, uint32_t(fnv1a64(bytes, size_t(n)))});
        if (f.last || f.elapsed > 10 * 60 * 1000) break;
    }
    if (std::getenv(REPIN_VARIABLE)) write_pinned_frames(frames);
    const std::vector<uint32_t> pinned = read_pinned_frames();
    const bool frames_match = frames.size() == pinned.size() &&
                              std::equal(frames.begin(), frames.end(), pinned.begin(),
                                         [](const logged_frame& f, uint32_t h) { return f.line_hash == h; });
    if (digest == PINNED_CAPTURE_DIGEST && frames_match) return;

    char digest_text[32];
    std::snprintf(digest_text, sizeof digest_text, "0x%016" PRIx64 "ull", digest);
    ADD_FAILURE() << "The whole demo's capture log (" << frames.size() << " frames at " << FPS
                  << " a second) has the digest " << digest_text << ", pinned: 0x" << std::hex
                  << PINNED_CAPTURE_DIGEST << std::dec << ".\n"
                  << first_difference(frames, pinned) << ".\n"
                  << "If the change is intended, re-pin it in the same commit, saying why: set "
                     "PINNED_CAPTURE_DIGEST in tests/test_whole_demo.cpp to "
                  << digest_text << ", and rewrite the frame list with " << REPIN_VARIABLE
                  << "=1 build/tests/ombrolux_tests --gtest_filter='WholeDemoDigest.*'.";
}

}  // namespace
