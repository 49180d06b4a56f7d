// The module loader: header fields, cell conversion, the period table and the
// length-checked entry's refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "assets/catalogue.h"
#include "sound/loader.h"
#include "sound/mixer.h"
#include "sound/period_table.h"
#include "sound/replayer.h"
#include "sound/ticks.h"
#include "test_loader_module.h"

namespace {

// Checks the period table, then loads modules built in memory and compares loaded_song, load_error
// and the driver calls noted by the recorder with what the bytes should give. A load rewrites the
// pattern cells inside the caller's buffer, and the song's patterns and the samples handed to the
// driver point into that same buffer, so it has to outlive the song. Most tests therefore install
// the recording driver first, load a private copy of the bytes and only then look at the globals.
// The test of two modules in a row uses the real mixer instead, to hear what is left of the first.
TEST(PeriodTable, RowZeroExtendsTheTrackerOctavesExactly) {
    const int low[12] = {3424, 3232, 3048, 2880, 2712, 2560, 2416, 2280, 2152, 2032, 1920, 1812};
    const int high[25] = {107, 101, 95, 90, 85, 80, 75, 71, 67, 63, 60, 56, 53,
                          50,  47,  45, 42, 40, 37, 35, 33, 31, 30, 28, 28};
    for (int c = 0; c < 12; ++c) EXPECT_EQ(period_table[0][c], low[c]) << c;
    EXPECT_EQ(period_table[0][12], 1712);
    EXPECT_EQ(period_table[0][23], 906);
    EXPECT_EQ(period_table[0][24], 856);
    EXPECT_EQ(period_table[0][59], 113);
    for (int c = 60; c <= 84; ++c) EXPECT_EQ(period_table[0][c], high[c - 60]) << c;
}

TEST(PeriodTable, EveryRowFollowsTheTuningAndTheOctaveRules) {
    int smallest = 1 << 30, largest = 0;
    for (int f = 0; f < FINETUNES; ++f) {
        // Finetune is a four-bit signed number: rows 8 to 15 stand for -8 to -1. It counts eighths
        // of a semitone, so row 8 is a whole semitone flat and its first tracker note should lie
        // near 856 * 2^(1/12), about 907.
        const int signed_finetune = f < 8 ? f : f - 16;
        for (int k = 0; k < TRACKER_NOTES; ++k) {
            // The tracker's hand-tuned periods stray up to 1.41 from equal temperament;
            // a mistyped entry strays much further.
            const double ideal = 856.0 * std::pow(2.0, -(k + signed_finetune / 8.0) / 12.0);
            EXPECT_NEAR(period_table[f][24 + k], ideal, 1.5) << "finetune " << f << " note " << k;
            // A higher finetune never gives a lower pitch (rows in pitch order: 8..15, 0..7).
            const int sharper = f == 7 ? -1 : f == 15 ? 0 : f + 1;
            if (sharper >= 0) {
                EXPECT_GE(period_table[f][24 + k], period_table[sharper][24 + k]) << f << " " << k;
            }
        }
        // The two octaves below the tracker's are exact doublings, so column 0 is four times
        // column 24: 4 * 856 = 3424 in row 0.
        for (int c = 0; c < 24; ++c) EXPECT_EQ(period_table[f][c], 2 * period_table[f][c + 12]);
        // Going up, halving truncates: column 59 of row 0 holds 113, and column 71 therefore holds
        // 56.
        for (int c = 60; c < 84; ++c) EXPECT_EQ(period_table[f][c], period_table[f][c - 12] / 2);
        // The last column repeats the one before it, which is why the order check below allows
        // equal neighbours.
        EXPECT_EQ(period_table[f][84], period_table[f][83]);
        for (int c = 0; c < 84; ++c) EXPECT_GE(period_table[f][c], period_table[f][c + 1]);
        for (int c = 0; c <= 84; ++c) {
            smallest = std::min<int>(smallest, period_table[f][c]);
            largest = std::max<int>(largest, period_table[f][c]);
        }
    }
    EXPECT_EQ(largest, PERIOD_MAX);
    EXPECT_EQ(period_table[8][0], PERIOD_MAX);
    EXPECT_EQ(smallest, PERIOD_MIN);
}

TEST(Loader, ConvertsCellsInPlace) {
    struct cell_case {
        uint8_t b0, b1, b2, b3;
        int sample, note, command, param;
    };
    // The raw bytes are packed: the high nibble of b0 and the high nibble of b2 form the sample
    // number, the low nibble of b0 and b1 the period, the low nibble of b2 the command, and b3 the
    // parameter. In 13 00 4C 7F that gives sample 0x14, period 0x300, command 12 and parameter
    // 0x7F. The note is the first column of row 0 whose period is not above the cell's, so 28,
    // which stands in columns 83 and 84, becomes 83.
    const cell_case cases[] = {
        {0x03, 0x58, 0x00, 0x00, 0, 24, 0, 0},     // 856: its own note
        {0x03, 0x84, 0x00, 0x00, 0, 24, 0, 0},     // 900: the next smaller period
        {0x0F, 0xA0, 0x00, 0x00, 0, 0, 0, 0},      // 4000: the lowest note
        {0x00, 0x00, 0x00, 0x00, 0, NOTE_NONE, 0, 0},  // no period
        {0x00, 0x1B, 0x00, 0x00, 0, NOTE_NONE, 0, 0},  // 27: below the table's last note
        {0x00, 0x1C, 0x00, 0x00, 0, 83, 0, 0},     // 28
        {0x13, 0x00, 0x4C, 0x7F, 0x14, 26, 12, 0x7F},  // period 0x300 = 768 -> 762's note
        {0x20, 0x71, 0x1F, 0x06, 0, 59, 15, 6},    // sample 0x21 names no slot: dropped
        {0x10, 0x71, 0xFA, 0x0F, 0x1F, 59, 10, 15},
    };
    module_builder b;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        // Cells are four bytes each and stored channel by channel within a row, so a flat index
        // fills four channels of row 0, then row 1, and so on.
        uint8_t* c = &b.patterns[0][size_t(i) * 4];
        c[0] = cases[i].b0, c[1] = cases[i].b1, c[2] = cases[i].b2, c[3] = cases[i].b3;
    }
    std::vector<uint8_t> m = b.bytes();
    install_recording_driver();
    ASSERT_EQ(pt_loadmodchecked(m.data(), m.size()), 1) << load_error;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const uint8_t* c = loaded_song.patterns[0] + i * 4;
        EXPECT_EQ(c[CELL_SAMPLE], cases[i].sample) << i;
        EXPECT_EQ(c[CELL_NOTE], cases[i].note) << i;
        EXPECT_EQ(c[CELL_COMMAND], cases[i].command) << i;
        EXPECT_EQ(c[CELL_PARAM], cases[i].param) << i;
    }
}

TEST(Loader, HeaderFieldsAndSampleDefinitions) {
    module_builder b;
    // Lengths, loop starts and loop lengths are given in words, as the file stores them, while the
    // driver receives bytes; the checks below see every one of these figures doubled.
    b.sample(1, 100, 70)          // volume above 64
        .sample(2, 100, 10, 0x1F, 0, 1)  // one-word loop: no loop; finetune keeps its low nibble
        .sample(3, 100, 10, 0, 0, 2)     // two words: loops
        .sample(5, 50, 10, 0, 0, 50);    // loop over the whole sample
    b.song({0, 0, 0}, 127);
    std::vector<uint8_t> m = b.bytes();
    install_recording_driver();
    ASSERT_EQ(pt_loadmodchecked(m.data(), m.size()), 1) << load_error;
    EXPECT_EQ(loaded_song.samples[1].volume, 64);
    EXPECT_EQ(loaded_song.samples[2].finetune, 15);
    EXPECT_EQ(loaded_song.restart, 0);
    EXPECT_EQ(loaded_song.songlength, 3);
    EXPECT_EQ(std::string(loaded_song.signature, 4), "M.K.");

    ASSERT_EQ(recorder.samples.size(), 4u);  // sample 4 has no data: it and 6..31 are defined empty
    // Of the 31 sample slots, four carry data and the other 27 are still reported, so that the
    // driver holds an empty definition for them.
    ASSERT_EQ(recorder.emptied.size(), 27u);
    EXPECT_EQ(recorder.emptied.front(), 4);
    const uint8_t* sample_data = m.data() + MODULE_HEADER_BYTES + 1024;
    const defined_sample& s1 = recorder.samples[0];
    EXPECT_EQ(s1.number, 1);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(s1.data), sample_data);
    EXPECT_EQ(recorder.samples[1].looping, 0);
    EXPECT_EQ(recorder.samples[2].looping, 1);
    EXPECT_EQ(recorder.samples[2].loopend, 4u);
    const defined_sample& s5 = recorder.samples[3];
    EXPECT_EQ(s5.number, 5);
    // Samples lie back to back after the patterns. Samples 1 to 3 take 200 bytes each and the
    // empty sample 4 takes none, which puts sample 5 at offset 600.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(s5.data), sample_data + 600);
    EXPECT_EQ(s5.loopstart, 0u);
    EXPECT_EQ(s5.loopend, 100u);
    EXPECT_EQ(s5.looping, 1);
    EXPECT_EQ(recorder.calls.back(), (driver_call{driver_call::VOICES, 0, 4}));

    b.song({0}, 126);
    m = b.bytes();
    ASSERT_EQ(pt_loadmodchecked(m.data(), m.size()), 1);
    // The restart of 127 above came out as 0, but 126 is kept as it stands, even though this song
    // has a single order.
    EXPECT_EQ(loaded_song.restart, 126);
}

TEST(Loader, PatternCountComesFromTheWholeOrderTable) {
    module_builder b("M.K.", 4, 31);
    b.sample(1, 8);
    b.song({0, 1});
    // The order table begins at byte 952. Sample data starts behind the highest pattern named
    // anywhere in it, here after 31 patterns; counting only the two played orders would make the
    // loader take pattern bytes for sample data.
    b.header[952 + 100] = 30;  // beyond the song length, still counted
    b.cell(30, 0, 0, 428, 1, 0, 0);
    std::vector<uint8_t> m = b.bytes();
    install_recording_driver();
    ASSERT_EQ(pt_loadmodchecked(m.data(), m.size()), 1) << load_error;
    EXPECT_EQ(loaded_song.maxpattern, 30);
    EXPECT_EQ(loaded_song.patterns[30], m.data() + MODULE_HEADER_BYTES + 30 * 1024);
    EXPECT_EQ(loaded_song.patterns[30][CELL_NOTE], 36);
    ASSERT_EQ(recorder.samples.size(), 1u);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(recorder.samples[0].data),
              m.data() + MODULE_HEADER_BYTES + 31 * 1024);
}

TEST(Loader, EightChannelSignaturesUsePlainEightChannelPatterns) {
    for (const char* signature : {"FLT8", "OCTA", "8CHN"}) {
        module_builder b(signature, 8, 2);
        b.song({0, 1});
        b.cell(1, 0, 7, 856, 0, 0, 0);
        std::vector<uint8_t> m = b.bytes();
        install_recording_driver();
        ASSERT_EQ(pt_loadmodchecked(m.data(), m.size()), 1) << signature;
        EXPECT_EQ(loaded_song.channels, 8);
        // A pattern is 64 rows of 8 channels at 4 bytes, 2048 bytes. The last channel of row 0
        // then sits 28 bytes in, which would not hold if the eight channels were stored as two
        // four-channel patterns.
        EXPECT_EQ(loaded_song.patterns[1] - loaded_song.patterns[0], 2048);
        EXPECT_EQ(loaded_song.patterns[1][7 * 4 + CELL_NOTE], 24) << signature;
    }
}

// The Atari's Octalyser: CD61 and CD81 hold plain 6- and 8-channel patterns.
TEST(Loader, OctalyserSignaturesNameTheirChannelCount) {
    const struct {
        const char* signature;
        int channels;
    } cases[] = {{"CD61", 6}, {"CD81", 8}};
    for (const auto& c : cases) {
        module_builder b(c.signature, c.channels, 2);
        b.song({0, 1});
        b.cell(1, 0, c.channels - 1, 856, 0, 0, 0);
        std::vector<uint8_t> m = b.bytes();
        install_recording_driver();
        ASSERT_EQ(pt_loadmodchecked(m.data(), m.size()), 1) << c.signature << ": " << load_error;
        EXPECT_EQ(loaded_song.channels, c.channels) << c.signature;
        // 64 rows of 4-byte cells make 256 bytes per channel, so six channels give patterns 1536
        // bytes apart.
        EXPECT_EQ(loaded_song.patterns[1] - loaded_song.patterns[0], c.channels * 256) << c.signature;
        EXPECT_EQ(loaded_song.patterns[1][(c.channels - 1) * 4 + CELL_NOTE], 24) << c.signature;
    }
}

TEST(Loader, UnknownSignatureLoadsNothing) {
    module_builder b("M.K.", 4, 1);
    b.sample(1, 10, 33);
    b.cell(0, 0, 0, 856, 1, 0, 0);
    std::vector<uint8_t> m = b.bytes();
    std::memcpy(&m[1080], "XYZ!", 4);
    const std::vector<uint8_t> before = m;
    install_recording_driver();
    EXPECT_EQ(pt_loadmod(m.data()), 0);
    EXPECT_STREQ(load_error, "pt_takemod error: unknown module type!");
    // Zero channels marks that no song is loaded. The pt_tick calls below depend on it to leave
    // the driver alone, although some header fields have already been filled in.
    EXPECT_EQ(loaded_song.channels, 0);
    EXPECT_EQ(loaded_song.samples[1].volume, 33);  // read before the signature, kept
    EXPECT_EQ(pt_songpos(), 0);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(m, before);
    for (int i = 0; i < 20; ++i) pt_tick();  // nothing to play, nothing touched
    EXPECT_TRUE(recorder.calls.empty());
}

TEST(Loader, SuccessfulLoadPublishesTheStartPosition) {
    module_builder b;
    std::vector<uint8_t> m = b.bytes();
    install_recording_driver();
    ASSERT_EQ(pt_loadmod(m.data()), 1);
    // The position stays at this value until the first tick moves it to the first order, so a
    // fresh load can be told from a refused one, which leaves 0.
    EXPECT_EQ(pt_songpos(), -37);
    pt_tick();
    EXPECT_EQ(pt_songpos(), 0);
}

TEST(Loader, CheckedEntryRefusesBrokenModulesAndTouchesNothing) {
    module_builder good("M.K.", 4, 2);
    good.sample(1, 100).song({0, 1});
    good.cell(0, 0, 0, 428, 1, 0, 0);
    const std::vector<uint8_t> valid = good.bytes();
    // The end of pattern data for two patterns. One byte less must be refused, because patterns
    // have to be complete, whereas sample data may be cut short and still load.
    const size_t patterns_end = MODULE_HEADER_BYTES + 2 * 1024;
    struct refusal {
        const char* what;
        size_t size;
        int at;        // byte to overwrite, or -1
        uint8_t value;
        const char* reason;
    };
    const refusal cases[] = {
        {"empty", 0, -1, 0, "too short for a module header"},
        {"one byte short of the header", MODULE_HEADER_BYTES - 1, -1, 0, "too short for a module header"},
        {"header only", MODULE_HEADER_BYTES, -1, 0, "truncated: 2 patterns need 3132 bytes"},
        {"last pattern cut", patterns_end - 1, -1, 0, "truncated"},
        {"unknown signature", valid.size(), 1083, '?', "unknown module type!"},
        {"song length 129", valid.size(), 950, 129, "song length 129 above 128"},
        {"song length 255", valid.size(), 950, 255, "song length 255 above 128"},
        {"pattern 128 in an unplayed order", valid.size(), 952 + 127, 128, "pattern number 128 above 127"},
        {"pattern 255", valid.size(), 952, 255, "pattern number 255 above 127"},
        {"pattern 100 with no data", valid.size(), 953, 100, "truncated: 101 patterns"},
    };
    for (const refusal& r : cases) {
        std::vector<uint8_t> m = valid;
        if (r.at >= 0) m[size_t(r.at)] = r.value;
        // Exactly `size` bytes of storage, so a read past it is caught by the sanitizers.
        std::vector<uint8_t> buffer(m.begin(), m.begin() + std::min(r.size, m.size()));
        // The comparison with this copy proves that the checks come before the in-place
        // conversion; a refusal halfway through would leave cells that are partly converted and
        // can't be loaded again.
        const std::vector<uint8_t> before = buffer;
        install_recording_driver();
        EXPECT_EQ(pt_loadmodchecked(buffer.data(), buffer.size()), 0) << r.what;
        EXPECT_NE(std::string(load_error).find(r.reason), std::string::npos) << r.what << ": " << load_error;
        EXPECT_EQ(loaded_song.channels, 0) << r.what;
        EXPECT_EQ(buffer, before) << r.what;
        EXPECT_TRUE(recorder.calls.empty()) << r.what;
    }
}

TEST(Loader, CutShortSampleDataShortensSamplesAndClipsLoops) {
    module_builder b;
    b.sample(1, 50)                  // 100 bytes, all present
        .sample(2, 100, 64, 0, 10, 80)  // 200 bytes, loop 20..180; only 60 bytes present
        .sample(3, 10, 64, 0, 0, 10);   // nothing of it present
    std::vector<uint8_t> m = b.bytes();
    // Keeps the header, the one pattern, the 100 bytes of sample 1 and the first 60 of sample 2's
    // 200. Sample 2 is therefore 140 bytes short and sample 3 lacks its full 20.
    m.resize(MODULE_HEADER_BYTES + 1024 + 100 + 60);
    install_recording_driver();
    ASSERT_EQ(pt_loadmodchecked(m.data(), m.size()), 1) << load_error;
    EXPECT_EQ(loaded_song.shortened_samples, 2);
    EXPECT_EQ(loaded_song.missing_bytes, 140u + 20u);
    // Sample 3 has no bytes left, so it is not defined with data, yet it counts among the
    // shortened ones above.
    ASSERT_EQ(recorder.samples.size(), 2u);
    const defined_sample& s2 = recorder.samples[1];
    EXPECT_EQ(s2.length, 60u);
    EXPECT_EQ(s2.loopstart, 20u);
    // The loop ran from 20 to 180 bytes. Its end is pulled back to the 60 bytes present, and since
    // the start still lies before that, the sample goes on looping.
    EXPECT_EQ(s2.loopend, 60u);
    EXPECT_EQ(s2.looping, 1);

    // A loop reaching past its (complete) sample is clipped to it.
    module_builder wide;
    // Both samples are 20 bytes long. The first loop runs from 16 to 56 and is cut at 20; the
    // second starts at 24, behind the last byte, and is dropped.
    wide.sample(1, 10, 64, 0, 8, 20).sample(2, 10, 64, 0, 12, 4);
    m = wide.bytes();
    install_recording_driver();
    ASSERT_EQ(pt_loadmodchecked(m.data(), m.size()), 1);
    // Clipping a loop is not counted as shortening, since no sample bytes were absent.
    EXPECT_EQ(loaded_song.shortened_samples, 0);
    EXPECT_EQ(recorder.samples[0].loopend, 20u);
    EXPECT_EQ(recorder.samples[0].looping, 1);
    EXPECT_EQ(recorder.samples[1].looping, 0);  // starts past the end: no loop
}

// Mutated and cut modules never make the loader or the replayer point a voice
// outside the buffer, nor crash (the sanitizer build checks every read).
TEST(Loader, HostileBuffersStayInsideTheirBytes) {
    module_builder b("M.K.", 4, 3);
    b.sample(1, 300, 64, 0, 10, 200).sample(2, 40).song({0, 1, 2, 1});
    for (int row = 0; row < 64; ++row)
        for (int ch = 0; ch < 4; ++ch) b.cell(row % 3, row, ch, 113 + row * 7, 1 + (row & 1), (row + ch) % 16, row * 37);
    const std::vector<uint8_t> valid = b.bytes();
    // The fixed seed gives the same sequence on each run, so a failing round can be reproduced.
    std::mt19937 rng(12345);
    int loaded = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> m = valid;
        const int flips = 1 + int(rng() % 40);
        for (int k = 0; k < flips; ++k) m[rng() % m.size()] = uint8_t(rng());
        // The new size may be anything from 0 to the full length, so cuts fall in the header, the
        // patterns and the samples.
        m.resize(rng() % (m.size() + 1));
        install_recording_driver();
        if (!pt_loadmodchecked(m.data(), m.size())) continue;
        ++loaded;
        for (const defined_sample& s : recorder.samples) {
            const auto* start = reinterpret_cast<const uint8_t*>(s.data);
            ASSERT_GE(start, m.data());
            // The end may equal the buffer's end but not pass it; with the loop end held within
            // the length, looping stays inside as well.
            ASSERT_LE(start + s.length, m.data() + m.size());
            ASSERT_LE(s.loopend, s.length);
        }
        // Ticking plays the mutated cells, so odd commands, parameters and orders go through the
        // replayer and not just the loader.
        for (int t = 0; t < 400; ++t) pt_tick();
    }
    EXPECT_GT(loaded, 30);  // the mutations must leave enough loadable modules to mean something
}

// Load A (two looping samples, both playing), free it, load B (sample 1
// only) whose cells name sample 2: nothing of A may be played any more. The
// sanitizer build sees any read of A's freed bytes.
TEST(Loader, ASecondModuleLeavesNoSampleOrVoiceOfTheFirst) {
    pt_ticks.tick = pt_tick;
    ASSERT_EQ(pt_offlinedriver(OUTPUT_RATE_16_BIT), 1);
    auto first = std::make_unique<std::vector<uint8_t>>([] {
        module_builder a;
        a.sample(1, 500, 64, 0, 0, 500).sample(2, 500, 64, 0, 0, 500);
        a.cell(0, 0, 0, 428, 1, 0, 0).cell(0, 0, 1, 428, 2, 0, 0);
        return a.bytes();
    }());
    ASSERT_EQ(pt_loadmodchecked(first->data(), first->size()), 1) << load_error;
    ASSERT_EQ(pt_startoffline(50), 1);
    std::vector<int16_t> block(4 * 882);
    pt_audiocallback(nullptr, reinterpret_cast<uint8_t*>(block.data()), int(block.size() * 2));
    ASSERT_NE(std::count(block.begin(), block.end(), 0), std::ptrdiff_t(block.size())) << "A must be playing";
    first.reset();

    module_builder b;
    b.sample(1, 500, 0, 0, 0, 500).sample(2, 0, 64);  // sample 1 silent; sample 2 has no data
    b.cell(0, 0, 2, 428, 2, 0, 0);   // names sample 2, which B does not have
    static std::vector<uint8_t> second;  // the song stays loaded after the test
    second = b.bytes();
    ASSERT_EQ(pt_loadmodchecked(second.data(), second.size()), 1) << load_error;
    EXPECT_EQ(pt_mixer.samples[2].length, 0u);
    for (int v = 0; v < MAX_VOICES; ++v) EXPECT_EQ(pt_mixer.pending_voices[v].length, 0u) << "voice " << v;
    ASSERT_EQ(pt_startoffline(50), 1);
    for (int k = 0; k < 10; ++k) {
        pt_audiocallback(nullptr, reinterpret_cast<uint8_t*>(block.data()), int(block.size() * 2));
        ASSERT_EQ(std::count(block.begin(), block.end(), 0), std::ptrdiff_t(block.size())) << "block " << k;
    }
    pt_initvoices(OUTPUT_RATE_16_BIT);
}

// The cells are converted in place: a second load of the same bytes is
// refused in words, not played as noise, by both entries.
TEST(Loader, ABufferLoadedOnceIsRefusedTheSecondTime) {
    module_builder b;
    b.sample(1, 10).cell(0, 0, 0, 428, 1, 0xC, 40);
    std::vector<uint8_t> m = b.bytes();
    install_recording_driver();
    ASSERT_EQ(pt_loadmodchecked(m.data(), m.size()), 1) << load_error;
    // Taken after the first load, so the later comparison shows that the two refusals did not
    // convert the cells once more.
    const std::vector<uint8_t> converted = m;
    const std::vector<uint8_t> first_cell(loaded_song.patterns[0], loaded_song.patterns[0] + CELL_BYTES);
    EXPECT_EQ(pt_loadmodchecked(m.data(), m.size()), 0);
    EXPECT_NE(std::string(load_error).find("already loaded"), std::string::npos) << load_error;
    EXPECT_EQ(pt_loadmod(m.data()), 0);
    EXPECT_NE(std::string(load_error).find("already loaded"), std::string::npos) << load_error;
    EXPECT_EQ(m, converted);
    // A fresh copy of the file loads again.
    std::vector<uint8_t> fresh = b.bytes();
    ASSERT_EQ(pt_loadmodchecked(fresh.data(), fresh.size()), 1) << load_error;
    // Equal cells show that the refusal depends on the state of the buffer and not on the module:
    // unconverted bytes load again with the same result.
    EXPECT_EQ(std::vector<uint8_t>(loaded_song.patterns[0], loaded_song.patterns[0] + CELL_BYTES), first_cell);
    EXPECT_EQ(first_cell[CELL_COMMAND], 0xC);
}

TEST(Loader, BuiltInModuleLoadsWholeWithThePlainEntry) {
    // Loading writes to the cells, so the test works on a copy and leaves the shared asset as it
    // was.
    std::vector<uint8_t> m(asset_module, asset_module_end);
    install_recording_driver();
    ASSERT_EQ(pt_loadmod(m.data()), 1) << load_error;
    EXPECT_EQ(std::string(loaded_song.signature, 4), "M.K.");
    EXPECT_EQ(loaded_song.channels, 4);
    EXPECT_EQ(loaded_song.songlength, 32);
    EXPECT_EQ(loaded_song.restart, 0);
    EXPECT_EQ(loaded_song.maxpattern, 24);
    ASSERT_FALSE(recorder.samples.empty());
    const defined_sample& last = recorder.samples.back();
    // The samples fill the buffer exactly.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(last.data) + last.length, m.data() + m.size());
}

}  // namespace
