// Tracker timing, the tool's default: tempo commands set the tick length to
// 2.5 / tempo seconds (rounded down to whole samples) from the tick that reads
// them, F00 plays on, Bxx clears the break row and the rightmost EEy alone
// delays the row. Row starts come from the real callback, the way the tool
// renders; the expected samples are the ones the common trackers give.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "sound/loader.h"
#include "sound/mixer.h"
#include "sound/pt_driver.h"
#include "sound/replayer.h"
#include "sound/ticks.h"
#include "test_loader_module.h"

namespace {

struct row_start {
    long long sample;
    int order, row, speed;
    bool operator==(const row_start&) const = default;
};

void PrintTo(const row_start& r, std::ostream* os) {
    *os << "{" << r.sample << ", " << r.order << "/" << r.row << ", speed " << r.speed << "}";
}

std::vector<uint8_t> playing;  // the module must stay in place while it plays

// Renders `rows` rows through the callback in tick-sized pieces and lists
// where each started.
std::vector<row_start> rows_of(const module_builder& b, bool tracker, int rate, size_t rows) {
    playing = b.bytes();
    EXPECT_EQ(pt_offlinedriver(rate), 1);
    EXPECT_EQ(pt_loadmodchecked(playing.data(), playing.size()), 1) << load_error;
    song_timing = tracker ? replay_timing::tracker : replay_timing::demo;
    pt_ticks.follow_tempo = tracker;
    EXPECT_EQ(pt_startoffline(50), 1);
    std::vector<uint8_t> buffer(16384);
    std::vector<row_start> out;
    long long mixed = 0;
    unsigned seen = 0;
    int piece = 0;
    for (int ticks = 0; out.size() < rows && ticks < 2000; ++ticks) {
        pt_audiocallback(nullptr, buffer.data(), piece * (rate == 44100 ? 2 : 1));  // mix a tick, run the next
        mixed += piece;
        piece = pt_ticks.carry_samples;
        const pt_songstate& s = song_state;
        if (s.rows_started != seen) out.push_back({mixed, s.playing_order, s.playing_row, s.speed});
        seen = s.rows_started;
    }
    return out;
}

class TrackerTiming : public ::testing::Test {
  protected:
    void TearDown() override {
        song_timing = replay_timing::demo;
        pt_ticks.follow_tempo = false;
    }
};

constexpr int NOTE = 428;
constexpr int FX = 0xF;

TEST_F(TrackerTiming, TempoCommandsSetTheTickLengthFromTheirOwnTick) {
    struct tempo_case {
        const char* what;
        int rate;
        std::vector<std::array<int, 4>> cells;  // row, channel, command, parameter
        std::vector<row_start> expected;        // the first rows
    };
    const tempo_case cases[] = {
        // 220500 / 64 = 3445.3: 3445 samples a tick, the slowest tempo.
        {"F20", 44100, {{0, 0, FX, 0x20}}, {{0, 0, 0, 6}, {20670, 0, 1, 6}, {41340, 0, 2, 6}}},
        // F96 (735 a tick) on row 0, back to F7D (882) on row 1.
        {"F96 then F7D", 44100, {{0, 1, FX, 0x96}, {1, 3, FX, 0x7D}},
         {{0, 0, 0, 6}, {4410, 0, 1, 6}, {9702, 0, 2, 6}}},
        // 220500 / 510 = 432.4, the fastest tempo.
        {"FFF", 44100, {{0, 0, FX, 0xFF}}, {{0, 0, 0, 6}, {2592, 0, 1, 6}, {5184, 0, 2, 6}}},
        // Row 2 sets speed 3 in one channel and tempo 150 in another: the row
        // itself already lasts 3 ticks of 735.
        {"F03 with F96 mid-pattern", 44100, {{2, 0, FX, 0x03}, {2, 2, FX, 0x96}},
         {{0, 0, 0, 6}, {5292, 0, 1, 6}, {10584, 0, 2, 3}, {12789, 0, 3, 3}, {14994, 0, 4, 3}}},
        // The same in a 22050 Hz render: 110250 / 300 = 367.5.
        {"F96 at 22050", 22050, {{0, 0, FX, 0x96}}, {{0, 0, 0, 6}, {2202, 0, 1, 6}, {4404, 0, 2, 6}}},
        // F00 is ignored: the song plays on at its speed.
        {"F00", 44100, {{1, 0, FX, 0x00}}, {{0, 0, 0, 6}, {5292, 0, 1, 6}, {10584, 0, 2, 6}, {15876, 0, 3, 6}}},
    };
    for (const tempo_case& c : cases) {
        module_builder b("M.K.", 4, 1);
        b.sample(1, 100).cell(0, 0, 0, NOTE, 1, 0, 0);
        for (const auto& [row, channel, command, param] : c.cells) b.cell(0, row, channel, 0, 0, command, param);
        const std::vector<row_start> got = rows_of(b, true, c.rate, c.expected.size());
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST_F(TrackerTiming, DemoTimingKeepsTheDemosRules) {
    // The same F20 and F00 under the demo's rules: the tempo changes nothing
    // and F00 halts the song on row 1.
    module_builder b("M.K.", 4, 1);
    b.sample(1, 100).cell(0, 0, 0, NOTE, 1, FX, 0x20).cell(0, 1, 0, 0, 0, FX, 0x00);
    const std::vector<row_start> expected = {{0, 0, 0, 6}, {5292, 0, 1, 0}};
    EXPECT_EQ(rows_of(b, false, 44100, 3), expected);
    EXPECT_EQ(song_state.speed, 0);
}

TEST_F(TrackerTiming, RowCommandsAsTrackersTakeThem) {
    struct rule_case {
        const char* what;
        std::vector<std::array<int, 4>> cells;  // row, channel, command, parameter (pattern 0)
        std::vector<std::pair<int, int>> tracker, demo;  // order/row of the first rows
    };
    const int EXT = 0xE;
    const rule_case cases[] = {
        // The rightmost EEy sets the delay: EEF then EE2 hold row 0 for 3 row lengths.
        {"EEF left of EE2", {{0, 1, EXT, 0xEF}, {0, 2, EXT, 0xE2}},
         {{0, 0}, {0, 1}, {0, 2}},
         {{0, 0}, {0, 1}, {0, 2}}},
        // Bxx clears the break row of a Dxy to its left; a Dxy to its right still counts.
        {"D08 left of B01", {{0, 0, 0xD, 0x08}, {0, 1, 0xB, 0x01}}, {{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 8}, {1, 9}}},
        {"D08 right of B01", {{0, 0, 0xB, 0x01}, {0, 1, 0xD, 0x08}}, {{0, 0}, {1, 8}, {1, 9}}, {{0, 0}, {1, 8}, {1, 9}}},
    };
    for (const rule_case& c : cases) {
        module_builder b("M.K.", 4, 2);
        b.song({0, 1}).sample(1, 100);
        for (const auto& [row, channel, command, param] : c.cells) b.cell(0, row, channel, 0, 0, command, param);
        for (const bool tracker : {true, false}) {
            const std::vector<row_start> got = rows_of(b, tracker, 44100, 3);
            std::vector<std::pair<int, int>> positions;
            for (const row_start& r : got) positions.emplace_back(r.order, r.row);
            EXPECT_EQ(positions, tracker ? c.tracker : c.demo) << c.what << (tracker ? " (tracker)" : " (demo)");
        }
    }
    // The delays themselves: tracker timing holds row 0 for 3 row lengths (EE2
    // wins), the demo's rule for 16 (EEF holds on its own).
    module_builder b("M.K.", 4, 1);
    b.sample(1, 100).cell(0, 0, 1, 0, 0, EXT, 0xEF).cell(0, 0, 2, 0, 0, EXT, 0xE2);
    EXPECT_EQ(rows_of(b, true, 44100, 2)[1].sample, 3 * 5292);
    EXPECT_EQ(rows_of(b, false, 44100, 2)[1].sample, 16 * 5292);
}

}  // namespace
