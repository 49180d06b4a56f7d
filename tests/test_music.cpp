// The built-in module as the loader, the replayer and the picture's schedule
// rely on it: its layout, the commands it uses, and notes on the flash rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "assets/catalogue.h"

namespace {

constexpr int CHANNELS = 4;
constexpr int ROWS = 64;
// 20 bytes of title, 31 sample headers of 30 bytes, song length and restart byte, 128 order
// entries and the 4-byte tag: 20 + 930 + 2 + 128 + 4 = 1084.
constexpr size_t HEADER = 1084;
// A cell takes 4 bytes, so a pattern is 64 × 4 × 4 = 1024 bytes.
constexpr size_t PATTERN_BYTES = ROWS * CHANNELS * 4;
constexpr int PATTERNS = 25;
// Three octaves of twelve notes. A smaller period sounds higher, and an octave up halves it: 856,
// 428, 214.
constexpr int PERIODS[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                             428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                             214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// Module words are big-endian whatever the host; the bytes widen to int before the shift, so
// 0xFFFF gives 65535.
int be16(const std::vector<uint8_t>& m, size_t at) { return m[at] << 8 | m[at + 1]; }

struct sample_header {
    int length, volume, loop_start, loop_length;  // bytes
};
// Slots count from 1: slot 1 starts at byte 20, slot 31 at 920. The file stores lengths and loop
// points in 16-bit words, hence the doubling; the volume is a plain byte.
sample_header sample_at(const std::vector<uint8_t>& m, int s) {
    const size_t h = 20 + size_t(s - 1) * 30;
    return {2 * be16(m, h + 22), m[h + 25], 2 * be16(m, h + 26), 2 * be16(m, h + 28)};
}

struct cell {
    int sample, period, command, param;
};
// The order table at 952 turns the song order into a pattern number. The sample number is split
// over two bytes: 10 D6 3C 20 (hex) reads as sample 0x13 = 19, period 0x0D6 = 214, command C,
// parameter 32.
cell cell_at(const std::vector<uint8_t>& m, int order, int row, int channel) {
    const int pattern = m[952 + size_t(order)];
    const size_t at = HEADER + size_t(pattern) * PATTERN_BYTES + size_t(row * CHANNELS + channel) * 4;
    return {(m[at] & 0xF0) | m[at + 2] >> 4, (m[at] & 0x0F) << 8 | m[at + 1], m[at + 2] & 0x0F, m[at + 3]};
}

// A copy, so that a loader run in the same process cannot hand us converted cells.
std::vector<uint8_t> module_bytes() { return {asset_module, asset_module_end}; }

TEST(BuiltinModule, LayoutSongAndSampleSlots) {
    const auto m = module_bytes();
    // The fixed offsets below are read without bounds checks, so a wrong size must end the test
    // here.
    ASSERT_EQ(m.size(), MODULE_BYTES);
    EXPECT_EQ(std::string(m.begin() + 1080, m.begin() + 1084), "M.K.");
    EXPECT_EQ(m[950], 32);   // song length
    EXPECT_EQ(m[951], 127);  // restart byte
    std::set<int> used;
    for (int i = 0; i < 128; ++i) used.insert(m[952 + size_t(i)]);
    // A highest number of 24 together with 25 distinct numbers leaves no gap in 0..24.
    EXPECT_EQ(*used.rbegin(), PATTERNS - 1);
    EXPECT_EQ(used.size(), size_t(PATTERNS)) << "every pattern 0..24 is played";

    // Sample data follows the last pattern, at 1084 + 25 × 1024 = 26684.
    size_t at = HEADER + PATTERNS * PATTERN_BYTES;
    for (int s = 1; s <= 31; ++s) {
        const sample_header h = sample_at(m, s);
        SCOPED_TRACE("sample " + std::to_string(s));
        if (s == 20 || s == 22) {
            EXPECT_EQ(h.length, 0);
        } else if (s >= 23) {
            EXPECT_EQ(h.length, 2);
        } else {
            EXPECT_GT(h.length, 1000);
        }
        EXPECT_LE(h.volume, 64);
        // An unlooped slot may still carry a loop length of one word, so even an empty sample is
        // allowed 2 bytes here.
        EXPECT_LE(h.loop_start + h.loop_length, std::max(h.length, 2));
        ASSERT_LE(at + size_t(h.length), m.size());
        // ProTracker goes on repeating the first word of a one-shot sample after its end; two zero
        // bytes make that silent.
        if (h.length > 0) {
            EXPECT_EQ(m[at], 0);
            EXPECT_EQ(m[at + 1], 0);
        }
        // The samples lie back to back in slot order, so each start depends on all the lengths
        // before it.
        at += size_t(h.length);
    }
    EXPECT_EQ(at, m.size()) << "the sample data fills the module exactly";
}

// A looped sample must join its loop start smoothly in every player: ours
// plays loop start + 1 .. loop end, others loop start .. loop end - 1.
TEST(BuiltinModule, LoopsJoinWithoutAJump) {
    const auto m = module_bytes();
    size_t at = HEADER + PATTERNS * PATTERN_BYTES;
    int loops = 0;
    for (int s = 1; s <= 31; ++s) {
        const sample_header h = sample_at(m, s);
        // A loop of one word or less is the format's way of saying "no loop".
        if (h.loop_length > 2) {
            ++loops;
            // Sample bytes are signed, and the index counts from the start of the current sample.
            const auto byte = [&](int i) { return int(int8_t(m[at + size_t(i)])); };
            const int start = h.loop_start, end = h.loop_start + h.loop_length;
            // The byte at the loop end is read below; without this it could belong to the next
            // sample or lie past the module.
            ASSERT_LT(end, h.length) << "sample " << s << ": the byte at the loop end lies inside it";
            // Our player goes from the loop end to start + 1, so the end byte has to stand in for
            // the start byte.
            EXPECT_LE(std::abs(byte(end) - byte(start)), 2) << "sample " << s;
            // Other players go from end - 1 to start, an ordinary step between neighbouring
            // samples, so more difference is allowed.
            EXPECT_LE(std::abs(byte(end - 1) - byte(start)), 24) << "sample " << s;
        }
        at += size_t(h.length);
    }
    // Without a looped sample the checks above would pass having tested nothing.
    EXPECT_GT(loops, 0);
}

TEST(BuiltinModule, OnlyTheReplayersCommandsAndNotesInColumns24To59) {
    const auto m = module_bytes();
    // Slots 20 and 22 are empty and 23 to 31 hold a single word, so no cell may name them.
    const std::set<int> sounding = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21};
    int tempo_bytes = 0;
    // The stored patterns are walked directly, not through the order table, so each is checked
    // once however often the song repeats it.
    for (int p = 0; p < PATTERNS; ++p)
        for (int r = 0; r < ROWS; ++r)
            for (int c = 0; c < CHANNELS; ++c) {
                const size_t at = HEADER + size_t(p) * PATTERN_BYTES + size_t(r * CHANNELS + c) * 4;
                const int sample = (m[at] & 0xF0) | m[at + 2] >> 4;
                const int period = (m[at] & 0x0F) << 8 | m[at + 1];
                const int command = m[at + 2] & 0x0F, param = m[at + 3];
                SCOPED_TRACE("pattern " + std::to_string(p) + " row " + std::to_string(r) + " channel " +
                             std::to_string(c));
                // Zero means that the cell names no sample, and a zero period that it starts no
                // note.
                if (sample) {
                    EXPECT_TRUE(sounding.count(sample));
                }
                if (period) {
                    EXPECT_NE(std::find(std::begin(PERIODS), std::end(PERIODS), period), std::end(PERIODS));
                }
                switch (command) {
                case 0x0: EXPECT_EQ(param, 0); break;  // no arpeggio
                case 0x2: case 0x3: case 0x4: case 0x9: case 0xA: break;
                case 0xC: EXPECT_LE(param, 64); break;
                // The upper digit picks the extended command: E9x retriggers a note, EDx delays
                // it.
                case 0xE: EXPECT_TRUE(param >> 4 == 0x9 || param >> 4 == 0xD) << std::hex << param; break;
                case 0xF:
                    // Values below 0x20 set the ticks per row, larger ones the tempo: 0x06 is
                    // speed 6, 0x88 is tempo 136.
                    EXPECT_TRUE(param == 0x06 || param == 0x88) << std::hex << param;
                    tempo_bytes += param == 0x88;
                    break;
                default: ADD_FAILURE() << "command " << command;
                }
            }
    EXPECT_LE(tempo_bytes, 1);
    bool speed_6_first = false;
    for (int c = 0; c < CHANNELS; ++c) {
        // The command may sit in any of the four channels of the song's first row.
        const cell first = cell_at(m, 0, 0, c);
        speed_6_first |= first.command == 0xF && first.param == 6;
    }
    EXPECT_TRUE(speed_6_first) << "F06 on the first row";
}

// Where the picture flashes, the music strikes: each of these song positions
// (order × 100 + row) carries a note in at least one channel.
TEST(BuiltinModule, NotesOnEveryFlashRow) {
    const auto m = module_bytes();
    const int flashes[] = {232, 300, 332, 334, 400, 402, 432, 434, 500, 502, 532, 534, 600, 602, 632, 634, 662,
                           700, 900, 1000, 1248, 1300, 1432, 1500, 1632, 1700, 1702, 1732, 1734, 2200, 2242,
                           2320, 2462};
    for (int position : flashes) {
        bool note = false;
        // Position 1248 is order 12, row 48. The period decides, since a sample number alone is no
        // note.
        for (int c = 0; c < CHANNELS; ++c) note |= cell_at(m, position / 100, position % 100, c).period != 0;
        EXPECT_TRUE(note) << "position " << position;
    }
}

// The generator makes the same module on every run.
TEST(BuiltinModule, GeneratorIsDeterministic) {
    const std::filesystem::path generator = OMBROLUX_BINARY_DIR "/assets/ombrolux-gen-music";
    if (!std::filesystem::exists(generator)) GTEST_SKIP() << "built with prebuilt assets";
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ombrolux-music-test";
    // A module.bin left by an interrupted run must not pass for this run's result.
    std::filesystem::remove_all(dir);
    ASSERT_EQ(std::system((generator.string() + " " + dir.string()).c_str()), 0);
    std::ifstream in(dir / "module.bin", std::ios::binary);
    const std::vector<uint8_t> again{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(again == module_bytes());
}

}  // namespace
