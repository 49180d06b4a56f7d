// The replayer, driven by small hand-built modules through a driver that
// records every voice operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/shared_rand.h"
#include "sound/loader.h"
#include "sound/period_table.h"
#include "sound/replayer.h"
#include "sound/ticks.h"
#include "test_loader_module.h"

namespace {

// The song state as it stands right after one pt_tick, together with the driver calls that this
// tick alone made. Tests index these by tick number, so at speed 6 row r of a song without jumps
// begins at entry 6 * r.
struct played_tick {
    int orderpos, row, tick, speed, songpos;
    int playing;  // playing order x 100 + playing row
    // Counts rows rather than naming them, so a row that follows itself still shows up as a new
    // start.
    unsigned rows_started;
    std::vector<driver_call> calls;
};

std::vector<uint8_t> module_bytes;  // the song being played must stay in place

// Builds and loads the module, then runs it for the given number of ticks and returns one snapshot
// per tick. The returned snapshots are copies, so they stay valid when the next call replaces
// module_bytes and the song state.
std::vector<played_tick> play(const module_builder& b, int ticks) {
    module_bytes = b.bytes();
    install_recording_driver();
    // EXPECT is used because gtest's ASSERT macros only compile in functions that return void.
    EXPECT_EQ(pt_loadmodchecked(module_bytes.data(), module_bytes.size()), 1) << load_error;
    std::vector<played_tick> out;
    for (int t = 0; t < ticks; ++t) {
        // Emptied before each tick, so calls left from loading or from the previous tick are not
        // counted as this tick's.
        recorder.calls.clear();
        pt_tick();
        const pt_songstate& s = song_state;
        // songpos may already point at a jump's target while the row still sounds; playing_order
        // and playing_row tell which row that is, so both are kept.
        out.push_back({s.orderpos, s.row, s.tick, s.speed, pt_songpos(), s.playing_order * 100 + s.playing_row,
                       s.rows_started, recorder.calls});
    }
    return out;
}

// Sample 1: volume 32, finetune 0; sample 2: volume 64, finetune -1.
module_builder two_samples(int patterns = 1) {
    module_builder b("M.K.", 4, patterns);
    // The finetune is a signed nibble: 0xF means -1 and selects row 15 of period_table.
    b.sample(1, 1000, 32).sample(2, 1000, 64, 0xF);
    return b;
}

// Order x 100 + row of each row as it started.
std::vector<int> row_starts(const std::vector<played_tick>& ticks) {
    std::vector<int> out;
    // The counter has left 0 by the end of the first tick, so the opening row is listed too.
    unsigned seen = 0;
    for (const played_tick& t : ticks) {
        // Comparing counters instead of positions keeps repeats: a song that restarts on the same
        // row gives 0, 100, 100, 100 rather than 0, 100.
        if (t.rows_started != seen) out.push_back(t.playing);
        seen = t.rows_started;
    }
    return out;
}

// The last value of one kind of call on voice 0 in a tick; -1 when none came.
long last_of(const played_tick& t, driver_call::kind op) {
    // Later calls overwrite earlier ones, so the result is the value the voice is left with.
    // Periods, volumes, pans and offsets are not negative here, which frees -1 to mean that no
    // call came.
    long v = -1;
    for (const driver_call& c : t.calls)
        if (c.op == op && c.voice == 0) v = c.value;
    return v;
}

// One pattern cell. Period 0 means no note and sample 0 means no sample number, so either can be
// given without the other.
struct cell_fields {
    int period, sample, command, param;
};

// Must equal the value last_of returns when no call came, since the two are compared directly.
constexpr int NONE = -1;

// Each case plays its rows at the starting speed of 6 and checks the last row only; the rows
// before it set up what the effect remembers, such as a slide speed, a target or a waiting sample
// offset.
TEST(Replayer, EffectsTickByTick) {
    struct effect_case {
        const char* what;
        std::vector<cell_fields> rows;  // channel 0, rows 0.. in order
        driver_call::kind op;         // the operation watched on the last row
        long want[6];                 // its last value on ticks 0..5; NONE = not called
    };
    // Tick 0 plays the note and most slides act on ticks 1 to 5: 104 takes 4 off 428 five times,
    // ending at 408. Vibrato 44F moves 4 table entries a tick: entry 4 is 97, and 97 * 15 / 128
    // gives 11, hence 439 on tick 2. Tremolo divides by 64 instead, so the same entry adds 22 to
    // volume 32. With glissando the hidden period still moves by 40, but 468 is played as the next
    // table period, 480.
    const effect_case cases[] = {
        {"104 slides up", {{428, 1, 0x1, 0x04}}, driver_call::PERIOD, {428, 424, 420, 416, 412, 408}},
        {"101 stops at 27", {{28, 1, 0x1, 0x01}}, driver_call::PERIOD, {28, 27, 27, 27, 27, 27}},
        {"2FF stops at 3628", {{3424, 1, 0x2, 0xFF}}, driver_call::PERIOD, {3424, 3628, 3628, 3628, 3628, 3628}},
        {"047 arpeggio", {{428, 1, 0x0, 0x47}}, driver_call::PERIOD, {428, 339, 285, 428, 339, 285}},
        {"0FF past the table stops at its last column",
         {{33, 1, 0x0, 0xFF}}, driver_call::PERIOD, {33, 28, 28, 33, 28, 28}},
        {"arpeggio follows the sample's finetune",
         {{428, 2, 0x0, 0x10}}, driver_call::PERIOD, {431, 407, 431, 431, 407, 431}},
        {"328 tone portamento, note only a target",
         {{428, 1, 0, 0}, {856, 0, 0x3, 0x28}}, driver_call::PERIOD, {NONE, 468, 508, 548, 588, 628}},
        {"328 with glissando plays semitones",
         {{428, 1, 0xE, 0x31}, {856, 0, 0x3, 0x28}}, driver_call::PERIOD, {NONE, 480, 508, 570, 604, 640}},
        {"300 reuses the stored speed and stops at the target",
         {{428, 1, 0, 0}, {453, 0, 0x3, 0x04}, {0, 0, 0x3, 0x00}}, driver_call::PERIOD,
         {NONE, 452, 453, 453, 453, 453}},
        {"44F vibrato on the sine", {{428, 1, 0x4, 0x4F}}, driver_call::PERIOD, {428, 428, 439, 449, 455, 458}},
        {"E41 ramp, speed 15 depth 8",
         {{428, 1, 0xE, 0x41}, {0, 0, 0x4, 0xF8}}, driver_call::PERIOD, {NONE, 444, 436, 428, 422, 414}},
        {"502 slides to the target with the stored speed and slides the volume",
         {{428, 1, 0, 0}, {856, 0, 0x3, 0x10}, {0, 0, 0x5, 0x02}}, driver_call::PERIOD,
         {NONE, 524, 540, 556, 572, 588}},
        {"502 volume", {{428, 1, 0, 0}, {856, 0, 0x3, 0x10}, {0, 0, 0x5, 0x02}}, driver_call::VOLUME,
         {NONE, 30, 28, 26, 24, 22}},
        {"74F tremolo, limited to 64", {{428, 1, 0x7, 0x4F}}, driver_call::VOLUME, {32, 32, 54, 64, 64, 64}},
        {"A02 slides down", {{428, 1, 0xA, 0x02}}, driver_call::VOLUME, {32, 30, 28, 26, 24, 22}},
        {"A21: x wins over y", {{428, 1, 0xA, 0x21}}, driver_call::VOLUME, {32, 34, 36, 38, 40, 42}},
        {"A0F stops at 0", {{428, 1, 0xA, 0x0F}}, driver_call::VOLUME, {32, 17, 2, 0, 0, 0}},
        {"C50 plays 80", {{428, 1, 0xC, 0x50}}, driver_call::VOLUME, {80, NONE, NONE, NONE, NONE, NONE}},
        {"C50 then A10 comes down to 64",
         {{428, 1, 0xC, 0x50}, {0, 0, 0xA, 0x10}}, driver_call::VOLUME, {NONE, 64, 64, 64, 64, 64}},
        {"E1F fine slide steps by 1", {{428, 1, 0xE, 0x1F}}, driver_call::PERIOD, {427, NONE, NONE, NONE, NONE, NONE}},
        {"E2F fine slide steps by 1", {{428, 1, 0xE, 0x2F}}, driver_call::PERIOD, {429, NONE, NONE, NONE, NONE, NONE}},
        {"EAF fine volume steps by 1", {{428, 1, 0xE, 0xAF}}, driver_call::VOLUME, {33, NONE, NONE, NONE, NONE, NONE}},
        {"EBF fine volume steps by 1", {{428, 1, 0xE, 0xBF}}, driver_call::VOLUME, {31, NONE, NONE, NONE, NONE, NONE}},
        {"E93 retriggers on tick 3", {{428, 1, 0xE, 0x93}}, driver_call::POS, {0, NONE, NONE, 0, NONE, NONE}},
        {"E93 without a note does nothing",
         {{428, 1, 0, 0}, {0, 0, 0xE, 0x93}}, driver_call::POS, {NONE, NONE, NONE, NONE, NONE, NONE}},
        {"ED3 starts the note on tick 3", {{428, 1, 0xE, 0xD3}}, driver_call::PERIOD, {NONE, NONE, NONE, 428, NONE, NONE}},
        {"ED9 at speed 6 starts it on tick 5", {{428, 1, 0xE, 0xD9}}, driver_call::POS, {NONE, NONE, NONE, NONE, NONE, 0}},
        {"ED0 never starts it", {{428, 1, 0xE, 0xD0}}, driver_call::PERIOD, {NONE, NONE, NONE, NONE, NONE, NONE}},
        {"EC3 cuts on tick 3", {{428, 1, 0xE, 0xC3}}, driver_call::VOLUME, {32, NONE, NONE, 0, NONE, NONE}},
        {"EC9 at speed 6 cuts on tick 5", {{428, 1, 0xE, 0xC9}}, driver_call::VOLUME, {32, NONE, NONE, NONE, NONE, 0}},
        {"EC0 does nothing", {{428, 1, 0xE, 0xC0}}, driver_call::VOLUME, {32, NONE, NONE, NONE, NONE, NONE}},
        {"904 with a note starts at 1024 only", {{428, 1, 0x9, 0x04}}, driver_call::POS, {1024, NONE, NONE, NONE, NONE, NONE}},
        {"902 without a note leaves the voice alone",
         {{428, 1, 0, 0}, {0, 0, 0x9, 0x02}}, driver_call::POS, {NONE, NONE, NONE, NONE, NONE, NONE}},
        {"902 without a note: the next note starts at 512",
         {{428, 1, 0, 0}, {0, 0, 0x9, 0x02}, {428, 0, 0, 0}}, driver_call::POS, {512, NONE, NONE, NONE, NONE, NONE}},
        {"902 without a note: only the next note",
         {{428, 1, 0, 0}, {0, 0, 0x9, 0x02}, {428, 0, 0, 0}, {428, 0, 0, 0}}, driver_call::POS,
         {0, NONE, NONE, NONE, NONE, NONE}},
        {"902 without a note: a delayed note starts at 512",
         {{428, 1, 0, 0}, {0, 0, 0x9, 0x02}, {428, 0, 0xE, 0xD2}}, driver_call::POS, {NONE, NONE, 512, NONE, NONE, NONE}},
        {"902 without a note: a sample number starts from 0",
         {{428, 1, 0, 0}, {0, 0, 0x9, 0x02}, {428, 1, 0, 0}}, driver_call::POS, {0, NONE, NONE, NONE, NONE, NONE}},
        {"840 pans; the sample's pan is not sent", {{428, 1, 0x8, 0x40}}, driver_call::PAN, {0x40, NONE, NONE, NONE, NONE, NONE}},
    };
    for (const effect_case& c : cases) {
        module_builder b = two_samples();
        for (size_t r = 0; r < c.rows.size(); ++r)
            b.cell(0, int(r), 0, c.rows[r].period, c.rows[r].sample, c.rows[r].command, c.rows[r].param);
        const std::vector<played_tick> ticks = play(b, int(c.rows.size()) * 6);
        for (int t = 0; t < 6; ++t) {
            // Skips the set-up rows: with three rows the checked ticks are 12 to 17.
            const played_tick& tick = ticks[(c.rows.size() - 1) * 6 + t];
            EXPECT_EQ(last_of(tick, c.op), c.want[t]) << c.what << ", tick " << t;
        }
    }
}

// Compares whole call lists, so the order counts as well: volume, pan and sample come before the
// period, and the offset that starts the note comes last. Channel 0 pans to 7 x 16 = 112. On row 3
// the note 856 is retuned through the finetune row of sample 2, which row 1 made current.
TEST(Replayer, SampleAndNoteOnTheirOwn) {
    module_builder b = two_samples();
    b.cell(0, 0, 0, 428, 1, 0, 0)
        .cell(0, 1, 0, 0, 2, 0, 0)      // sample without a note
        .cell(0, 2, 0, 0, 0, 0xC, 16)
        .cell(0, 3, 0, 856, 0, 0, 0)    // note without a sample
        .cell(0, 4, 0, 856, 0, 0x3, 1)  // note with 3xx: a target only
        .cell(0, 5, 1, 214, 1, 0, 0);   // channel 1: pan 9 x 16
    const std::vector<played_tick> t = play(b, 36);
    using C = driver_call;
    EXPECT_EQ(t[0].calls, (std::vector<C>{{C::VOLUME, 0, 32}, {C::PAN, 0, 112}, {C::SAMPLE, 0, 1},
                                          {C::PERIOD, 0, 428}, {C::POS, 0, 0}}));
    // The new sample's volume and sample, no restart: it plays on from the running offset.
    EXPECT_EQ(t[6].calls, (std::vector<C>{{C::VOLUME, 0, 64}, {C::PAN, 0, 112}, {C::SAMPLE, 0, 2}}));
    // The current sample (2, finetune -1) from offset 0, its volume (16) unchanged.
    EXPECT_EQ(t[18].calls, (std::vector<C>{{C::PERIOD, 0, period_table[15][24]}, {C::POS, 0, 0}}));
    // Row 4 carries a note, but with 3xx it only sets the slide's target, so its first tick sends
    // nothing.
    EXPECT_TRUE(t[24].calls.empty());
    EXPECT_EQ(t[30].calls, (std::vector<C>{{C::VOLUME, 1, 32}, {C::PAN, 1, 144}, {C::SAMPLE, 1, 1},
                                           {C::PERIOD, 1, 214}, {C::POS, 1, 0}}));
}

// Follows only the order in which rows start. The cells hold commands without notes, and each
// expected number is order x 100 + row, so 532 is row 32 of position 5.
TEST(Replayer, JumpsBreaksAndLoops) {
    struct flow_case {
        const char* what;
        std::vector<int> orders;
        int restart;
        std::vector<std::array<int, 5>> cells;  // pattern, row, channel, command, param
        int ticks;
        std::vector<int> want;  // song position at each row start
    };
    // The D parameter is read as two decimal digits: 0x15 is row 15, while 0x64 is row 64, past
    // the last row 63, and becomes row 0. E6x repeats x times after the first pass, so E63 gives
    // four. In the B00 case the loop puts its row 2 in place of the jump's row 0; on the next pass
    // the loop is used up and the jump lands on row 0.
    const flow_case cases[] = {
        {"D15 plays row 15 of the next position", {0, 1}, 0, {{0, 2, 0, 0xD, 0x15}}, 5 * 6, {0, 1, 2, 115, 116}},
        {"B05 with D32 on the same row", {0, 0, 0, 0, 0, 1}, 0, {{0, 1, 0, 0xB, 0x05}, {0, 1, 3, 0xD, 0x32}},
         4 * 6, {0, 1, 532, 533}},
        {"B05 alone starts at row 0", {0, 0, 0, 0, 0, 1}, 0, {{0, 1, 2, 0xB, 0x05}}, 3 * 6, {0, 1, 500}},
        {"D64 lies past the pattern: row 0", {0, 1}, 0, {{0, 0, 0, 0xD, 0x64}}, 2 * 6, {0, 100}},
        {"E60 at row 8, E63 at row 10: four passes", {0}, 0, {{0, 8, 0, 0xE, 0x60}, {0, 10, 0, 0xE, 0x63}},
         16 * 6, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 8, 9, 10, 8, 9}},
        {"E63 without E60 loops from row 0", {0}, 0, {{0, 1, 0, 0xE, 0x63}}, 9 * 6, {0, 1, 0, 1, 0, 1, 0, 1, 2}},
        {"B40 past the end continues at the restart", {0, 1, 0, 1, 0, 1, 0}, 5, {{0, 1, 0, 0xB, 0x40}},
         3 * 6, {0, 1, 500}},
        // A jump, then a loop to its right on the same row: the loop's row at the jump's target.
        {"B00 with E61 after it", {0, 1}, 0, {{0, 2, 1, 0xE, 0x60}, {0, 4, 0, 0xB, 0x00}, {0, 4, 1, 0xE, 0x61}},
         10 * 6, {0, 1, 2, 3, 4, 2, 3, 4, 0, 1}},
        {"BFF with E61 after it", {0, 1}, 1, {{0, 2, 1, 0xE, 0x60}, {0, 4, 0, 0xB, 0xFF}, {0, 4, 1, 0xE, 0x61}},
         9 * 6, {0, 1, 2, 3, 4, 102, 103, 104, 105}},
        {"the last position wraps to the restart", {0, 1}, 1, {{1, 0, 0, 0xD, 0x00}, {0, 0, 0, 0xD, 0}},
         4 * 6, {0, 100, 100, 100}},
    };
    for (const flow_case& c : cases) {
        // Two patterns, so that the order lists can name 0 and 1; a fresh module per case keeps
        // cells from carrying over.
        module_builder b = two_samples(2);
        b.song(c.orders, c.restart);
        for (const auto& k : c.cells) b.cell(k[0], k[1], k[2], 0, 0, k[3], k[4]);
        EXPECT_EQ(row_starts(play(b, c.ticks)), c.want) << c.what;
    }
}

// A jump is published at once as the place one step before its target, and the next row boundary
// steps onto the target. B40 aims at position 64, row 0, so position 63, row 63 shows as 6363 for
// the rest of the row.
TEST(Replayer, TransientPositionsArePublishedAsTheyAre) {
    module_builder b = two_samples(2);
    b.song({0, 1, 0}).cell(0, 1, 0, 0, 0, 0xB, 0x40).cell(1, 1, 0, 0, 0, 0xD, 0x10);
    std::vector<played_tick> t = play(b, 12);
    for (int k = 6; k < 12; ++k) EXPECT_EQ(t[k].songpos, 6363) << k;  // B40 in a 3-position song
    // Only the order list changes; the cells stay, so pattern 1 with its D10 now plays first and
    // the B40 is not reached.
    b.song({1, 0});
    t = play(b, 6 * 6);
    for (int k = 6; k < 12; ++k) EXPECT_EQ(t[k].songpos, 63) << k;  // D10: this position, row 63
    EXPECT_EQ(t[12].songpos, 110);
    module_builder loop = two_samples();
    loop.cell(0, 5, 1, 0, 0, 0xE, 0x60).cell(0, 6, 1, 0, 0, 0xE, 0x61);
    t = play(loop, 8 * 6);
    EXPECT_EQ(t[36].songpos, 4);  // E61 at row 6 jumps back to row 5: row 4 until the boundary
    EXPECT_EQ(t[42].songpos, 5);
}

// EE2 adds two row lengths to row 1, which then lasts 18 ticks, from 6 to 23; EE1 doubles row 2 to
// 12 ticks, so row 3 starts at tick 36.
TEST(Replayer, PatternDelayHoldsTheRowAndRepeatsItsLaterTicks) {
    module_builder b = two_samples();
    b.cell(0, 1, 0, 428, 1, 0xE, 0xE2).cell(0, 1, 1, 428, 1, 0xE, 0x93).cell(0, 2, 2, 0, 0, 0xE, 0xE1);
    const std::vector<played_tick> t = play(b, 6 + 18 + 12 + 1);
    for (int k = 6; k < 24; ++k) EXPECT_EQ(t[k].songpos, 1) << k;  // three row lengths
    EXPECT_EQ(t[24].songpos, 2);
    EXPECT_EQ(t[36].songpos, 3);
    // The held boundaries do nothing; the retrigger runs on tick 3 of every pass.
    int retriggers = 0;
    for (int k = 6; k < 24; ++k) {
        // Ticks 12 and 18 are where the held row begins again; they must not replay its notes.
        if (k == 12 || k == 18) {
            EXPECT_TRUE(t[k].calls.empty()) << k;
        }
        // Voice 1 starts at tick 6 and is retriggered at ticks 9, 15 and 21.
        for (const driver_call& c : t[k].calls) retriggers += c.op == driver_call::POS && c.voice == 1;
    }
    EXPECT_EQ(retriggers, 1 + 3);  // the note itself, then tick 3 of each of three passes
}

TEST(Replayer, SpeedCommands) {
    module_builder b = two_samples();
    b.cell(0, 0, 0, 0, 0, 0xF, 0x88)   // a tempo: changes nothing
        .cell(0, 1, 0, 0, 0, 0xF, 0x03)
        .cell(0, 3, 1, 428, 1, 0xF, 0x00);  // halts the song and replays the row every tick
    // Row 0 lasts 6 ticks, rows 1 and 2 last 3 each after F03, and the last 5 ticks watch the
    // halted row 3.
    const std::vector<played_tick> t = play(b, 6 + 3 + 3 + 5);
    EXPECT_EQ(t[5].speed, 6);
    EXPECT_EQ(t[5].songpos, 0);
    EXPECT_EQ(t[6].songpos, 1);
    EXPECT_EQ(t[9].songpos, 2);
    for (int k = 12; k < 17; ++k) {
        EXPECT_EQ(t[k].songpos, 3) << k;
        EXPECT_EQ(t[k].tick, 0) << k;
        EXPECT_EQ(last_of(t[k], driver_call::POS), -1) << k;  // voice 0 untouched
        const driver_call retrigger{driver_call::POS, 1, 0};
        // Looks for the restart anywhere in the tick, since other calls for the note may surround
        // it.
        EXPECT_NE(std::find(t[k].calls.begin(), t[k].calls.end(), retrigger), t[k].calls.end()) << k;
    }
}

TEST(Replayer, WaveformsAndPans) {
    // The sine table is floor(255 sin(i pi / 32)), its second half negated.
    for (int i = 0; i < 32; ++i) {
        // The small addend keeps floor from dropping a whole value, such as 255 at i = 16, to the
        // one below when the product falls just short.
        EXPECT_EQ(wave_sine[i], int(std::floor(255 * std::sin(i * std::numbers::pi / 32) + 1e-9))) << i;
        EXPECT_EQ(wave_sine[i + 32], -wave_sine[i]) << i;
    }
    // Static, so the lambda can use it without a capture. Successive draws are 0, 100, 200 and so
    // on, which makes the random table predictable.
    static int draws = 0;
    set_shared_rand_source([] { return draws++ * 100; });
    module_builder b = two_samples();
    b.cell(0, 0, 0, 0, 0, 0xE, 0x83).cell(0, 1, 0, 428, 1, 0, 0);
    const std::vector<played_tick> t = play(b, 12);
    // Takes the test's source out again, so that later tests do not draw from it.
    set_shared_rand_source(nullptr);
    EXPECT_EQ(draws, 64);
    EXPECT_EQ(wave_random[0], -256);
    // Draw k fills entry k with its value modulo 511, less 256, which spans -256 to 254; here 600
    // gives 89 - 256 = -167.
    EXPECT_EQ(wave_random[6], 600 % 511 - 256);
    EXPECT_EQ(wave_rampdown[0], 255);
    // Matches a steady fall of 8 per entry: 255 - 8 * 63 = -249.
    EXPECT_EQ(wave_rampdown[63], -249);
    // E83 sends pan 48 at once and makes the channel's next sample pan 48.
    EXPECT_EQ(last_of(t[0], driver_call::PAN), 48);
    EXPECT_EQ(last_of(t[6], driver_call::PAN), 48);
    EXPECT_EQ(song_channels[0].pan, 48);
    // E83 changed this channel's default. Left at that, a later test in the same process would get
    // pan 48 on channel 0 where it expects 112.
    default_pan[0] = 7;  // it lives for the whole run: put it back
}

}  // namespace
