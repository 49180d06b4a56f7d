// The software mixer: steps from periods, the pending/playing refresh, loops,
// one-shot stops, silent voices, gains and the output conversion.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sound/mixer.h"

namespace {

constexpr uint32_t HALF = 0x80000000u;  // 0.5 as a 32-bit fraction

class Mixer : public ::testing::Test {
protected:
    void SetUp() override {
        pt_initvoices(44100);
        pt_setmaster(64);
        pt_setvoices(0);
        pt_mixer.interpolate = false;
    }
    void TearDown() override { pt_mixer.interpolate = false; }

    // A sample of exactly `bytes` (on the heap, so a read past it is caught
    // by the address sanitizer), set on voice `voice` at volume 64.
    void play(int voice, int number, std::vector<int8_t>& bytes, unsigned loopstart, unsigned loopend, int looping) {
        ASSERT_EQ(pt_definesample(number, bytes.data(), unsigned(bytes.size()), loopstart, loopend, looping), 1);
        if (pt_mixer.voice_count <= voice) pt_setvoices(voice + 1);
        pt_selectvoice(voice);
        pt_setsample(number);
        pt_setvolume(64);
        pt_setpos(0);
    }
    // Sets the pending step directly (periods rarely give whole steps).
    static void set_step(int voice, uint32_t whole, uint32_t frac) {
        pt_voice& v = pt_mixer.pending_voices[voice];
        v.step = whole;
        v.stepfrac = frac;
        v.stepchanged = 1;
    }
    static std::vector<int16_t> mix16(int count) {
        std::vector<int16_t> out(size_t(count), -1);
        EXPECT_EQ(pt_mixmono(out.data(), count, 1), 1);
        return out;
    }
};

// 10, 11, 12, ...: every byte tells where it was read.
std::vector<int8_t> ramp(int length) {
    std::vector<int8_t> bytes(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) bytes[size_t(i)] = int8_t(10 + i);
    return bytes;
}

// Which sample bytes one voice at amplitude 129 played, from 16-bit output.
std::vector<int> bytes_played(const std::vector<int16_t>& out) {
    std::vector<int> bytes;
    for (int16_t s : out) bytes.push_back(s / 129);
    return bytes;
}

TEST_F(Mixer, SetPeriodGivesTheListedStepsAndKeepsSmallPeriodsForward) {
    struct Case {
        int period, rate;
        uint32_t step, stepfrac;
    };
    const Case cases[] = {
        {428, 44100, 0, 807083520u},
        {214, 44100, 0, 1614167296u},
        {113, 44100, 0, 3056918784u},
        {856, 22050, 0, 807083520u},
        {27, 22050, 5, 4112707840u},
        {0, 44100, 0, 0},
        // Below the smallest table period (vibrato can swing through zero): as period 27.
        {-30, 22050, 5, 4112707840u},
        {1, 22050, 5, 4112707840u},
    };
    for (const Case& c : cases) {
        pt_initvoices(c.rate);
        pt_selectvoice(3);
        pt_setperiod(c.period);
        const pt_voice& v = pt_mixer.pending_voices[3];
        EXPECT_EQ(v.step, c.step) << c.period << " at " << c.rate;
        EXPECT_EQ(v.stepfrac, c.stepfrac) << c.period << " at " << c.rate;
        EXPECT_EQ(v.stepchanged, 1);
    }
}

TEST_F(Mixer, ATicksDecisionsTakeEffectAtTheNextMixAndASampleChangeKeepsThePosition) {
    std::vector<int8_t> first = ramp(100);
    std::vector<int8_t> second(100, 1);
    for (int i = 0; i < 100; ++i) second[size_t(i)] = int8_t(-10 - i);
    play(0, 1, first, 0, 0, 0);
    set_step(0, 1, 0);
    // The position moves before the byte is read: bytes 1..4.
    EXPECT_EQ(bytes_played(mix16(4)), (std::vector<int>{11, 12, 13, 14}));

    pt_setvolume(32);  // amplitude 64
    pt_setpos(50);
    EXPECT_EQ(pt_mixer.playing_voices[0].pos, 4u);  // nothing changes until the next mix
    EXPECT_EQ(pt_mixer.playing_voices[0].volume, 64);
    EXPECT_EQ(mix16(2), (std::vector<int16_t>{64 * 61, 64 * 62}));

    // A new sample under the running voice: same offset, no restart.
    pt_setvolume(64);
    pt_definesample(2, second.data(), 100, 0, 0, 0);
    pt_setsample(2);
    EXPECT_EQ(bytes_played(mix16(2)), (std::vector<int>{-63, -64}));

    // A shorter sample under a voice already past its end: the voice stops at
    // once rather than reading beyond the sample.
    std::vector<int8_t> short_one{7, 8, 9};
    pt_definesample(3, short_one.data(), 3, 0, 0, 0);
    pt_setsample(3);
    EXPECT_EQ(bytes_played(mix16(2)), (std::vector<int>{7, 7}));  // its first byte, as a stopped voice
}

TEST_F(Mixer, LoopsWrapAndOneShotsStopAtTheExactBytes) {
    struct Case {
        const char* what;
        int length;
        unsigned loopstart, loopend;
        int looping;
        unsigned setpos;
        std::vector<int> played;  // byte offsets read, one per output sample
    };
    const Case cases[] = {
        {"loop 2..6: the loop-end byte plays, later passes cover 3..6", 8, 2, 6, 1, 0,
         {1, 2, 3, 4, 5, 6, 3, 4, 5, 6, 3}},
        // A loop ending at the last byte reaches one past the sample: it plays
        // the loop-start byte there instead of reading outside.
        {"loop ends at the last byte", 8, 2, 8, 1, 4, {5, 6, 7, 2, 3, 4, 5, 6, 7, 2}},
        {"one-shot stops and repeats its first byte", 5, 0, 0, 0, 0, {1, 2, 3, 4, 0, 0, 0}},
        {"setpos past the loop end plays to the end and stops", 10, 2, 6, 1, 7, {8, 9, 0, 0}},
        {"setpos at the length changes nothing but the looping", 10, 2, 6, 1, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::vector<int8_t> bytes = ramp(c.length);
        play(0, 1, bytes, c.loopstart, c.loopend, c.looping);
        pt_setpos(c.setpos);
        set_step(0, 1, 0);
        std::vector<int> expected;
        for (int offset : c.played) expected.push_back(10 + offset);
        EXPECT_EQ(bytes_played(mix16(int(c.played.size()))), expected);
    }
}

TEST_F(Mixer, AStoppedVoiceStaysStoppedUntilANewPosition) {
    std::vector<int8_t> bytes = ramp(3);
    play(0, 1, bytes, 0, 0, 0);
    set_step(0, 1, 0);
    mix16(3);  // 1, 2, stop
    EXPECT_EQ(pt_mixer.playing_voices[0].step, 0u);
    // It keeps its volume and adds its first byte.
    EXPECT_EQ(bytes_played(mix16(3)), (std::vector<int>{10, 10, 10}));
    // A period change (an arpeggio, slide or vibrato tick) does not start it again.
    pt_setperiod(214);
    EXPECT_EQ(bytes_played(mix16(3)), (std::vector<int>{10, 10, 10}));
    set_step(0, 1, 0);
    EXPECT_EQ(bytes_played(mix16(3)), (std::vector<int>{10, 10, 10}));
    // Nor does a new sample under it, nor a position it does not have.
    std::vector<int8_t> other = ramp(3);
    pt_definesample(2, other.data(), 3, 0, 0, 0);
    pt_setsample(2);
    pt_setpos(3);
    EXPECT_EQ(bytes_played(mix16(2)), (std::vector<int>{10, 10}));
    // A new position triggers it, with the step set last.
    pt_setpos(0);
    EXPECT_EQ(bytes_played(mix16(3)), (std::vector<int>{11, 12, 10}));
}

TEST_F(Mixer, SilentVoicesAreNotMixedAndDoNotAdvance) {
    std::vector<int8_t> bytes = ramp(50);
    play(0, 1, bytes, 0, 0, 0);
    set_step(0, 1, 0);
    pt_setvolume(0);
    pt_setvoices(2);  // voice 1 has no sample at all
    pt_selectvoice(1);
    pt_setvolume(64);
    EXPECT_EQ(mix16(8), std::vector<int16_t>(8, 0));
    EXPECT_EQ(pt_mixer.playing_voices[0].pos, 0u);
    pt_selectvoice(0);
    pt_setvolume(64);
    EXPECT_EQ(bytes_played(mix16(2)), (std::vector<int>{11, 12}));
}

// Voices all playing one constant byte at one volume, with step 0.
TEST_F(Mixer, GainsAndOutputConversionAtTheEdges) {
    struct Case {
        int voices, master, volume, byte;
        int16_t s16;
        uint8_t u8;
    };
    const Case cases[] = {
        {0, 64, 64, 0, 0, 128},             // nothing playing: silence
        {1, 64, 64, -128, -16512, 95},      // amplitude 129; the shift rounds down: -33
        {4, 50, 80, -128, -32768, 2},       // amplitude 126: -64512 -> -126
        {4, 64, 64, -128, -32768, 0},       // -66048 -> -129, limited to -128
        {3, 64, 64, 127, 32767, 223},       // 49149
        {5, 64, 64, 127, 32767, 255},       // 81915 -> 159, limited to 127
        {1, 63, 64, 1, 127, 128},           // amplitude 127 at master 63
        {1, 300, 64, 1, 510, 128},          // master stored as 252
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.voices << " voices, master " << c.master << ", byte " << c.byte);
        pt_initvoices(44100);
        pt_setmaster(c.master);
        std::vector<int8_t> bytes(4, int8_t(c.byte));
        for (int i = 0; i < c.voices; ++i) {
            play(i, 1, bytes, 0, 0, 0);
            pt_setvolume(c.volume);
            set_step(i, 0, 0);
        }
        pt_setvoices(c.voices);
        int16_t s16[3];
        uint8_t u8[3];
        ASSERT_EQ(pt_mixmono(s16, 3, 1), 1);
        ASSERT_EQ(pt_mixmono(u8, 3, 0), 1);
        for (int n = 0; n < 3; ++n) {
            EXPECT_EQ(s16[n], c.s16);
            EXPECT_EQ(u8[n], c.u8);
        }
    }
}

TEST_F(Mixer, StereoGainsFollowThePan) {
    struct Case {
        int pan;
        int16_t left, right;
    };
    const Case cases[] = {{112, 72, 56}, {144, 56, 73}, {0, 129, 0}};
    std::vector<int8_t> ones(4, 1);
    for (const Case& c : cases) {
        play(0, 1, ones, 0, 0, 0);
        pt_setpan(c.pan);
        set_step(0, 0, 0);
        int16_t out[4];
        ASSERT_EQ(pt_mixstereo(out, 2, 1), 1);
        EXPECT_EQ(out[0], c.left) << "pan " << c.pan;
        EXPECT_EQ(out[1], c.right) << "pan " << c.pan;
        EXPECT_EQ(out[2], c.left);
        EXPECT_EQ(out[3], c.right);
    }
}

TEST_F(Mixer, InterpolationWeighsNeighboursAndReadsADefinedByteAtTheEnd) {
    // Half-byte steps over 10, 20, 30, 40; weight 32 between bytes, 0 on them.
    std::vector<int8_t> bytes{10, 20, 30, 40};
    pt_mixer.interpolate = true;
    play(0, 1, bytes, 0, 0, 0);
    set_step(0, 0, HALF);
    // 0.5: (129·20·32 >> 6) + (129·10·31 >> 6) = 1290 + 624; 1.0: 129·20·63 >> 6.
    // 3.5 of a one-shot: the byte after the last reads 0: 129·40·31 >> 6.
    EXPECT_EQ(mix16(7), (std::vector<int16_t>{1914, 2539, 3184, 3809, 4454, 5079, 2499}));

    // Looping over the whole sample: the byte after the last is the loop start (10).
    play(0, 1, bytes, 0, 4, 1);
    set_step(0, 0, HALF);
    const std::vector<int16_t> looped = mix16(7);
    EXPECT_EQ(looped[6], 645 + 2499);
}

// Moving a voice on without mixing lands exactly where mixing the same
// samples does, however many loop passes lie between: short loops passed
// many times, steps of exactly one byte, steps above one byte (each wrap loses
// the overshoot), a loop running past the sample, one-shot samples.
TEST_F(Mixer, AdvancingLandsWhereMixingDoes) {
    struct Case {
        const char* what;
        int length;
        unsigned loopstart, loopend;
        int looping;
        uint32_t step, stepfrac;
    };
    const Case cases[] = {
        {"short loop, slow step", 64, 40, 48, 1, 0, 0x2F3A9100u},
        {"short loop, step of one byte", 64, 10, 13, 1, 1, 0},
        {"loop of one byte", 32, 20, 21, 1, 0, 0x9ABC0000u},
        {"step above one byte", 64, 30, 37, 1, 1, 0x7F000000u},
        {"step above the loop", 64, 30, 33, 1, 5, 0x12345600u},
        {"loop past the sample", 40, 30, 45, 1, 0, 0xC0000000u},
        {"loop ending at the sample's end", 40, 12, 40, 1, 0, 0x5A000000u},
        {"loop ending at the sample's end, step of one byte", 40, 12, 40, 1, 1, 0},
        {"one-shot", 500, 0, 0, 0, 0, 0x40000000u},
    };
    for (const Case& c : cases) {
        for (const int count : {1, 7, 300, 4000, 16384}) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << count << " samples");
            std::vector<int8_t> bytes = ramp(c.length);
            SetUp();
            play(0, 1, bytes, c.loopstart, c.loopend, c.looping);
            set_step(0, c.step, c.stepfrac);
            mix16(count);
            const pt_voice mixed = pt_mixer.playing_voices[0];
            SetUp();
            play(0, 1, bytes, c.loopstart, c.loopend, c.looping);
            set_step(0, c.step, c.stepfrac);
            pt_advancevoices(count);
            const pt_voice& moved = pt_mixer.playing_voices[0];
            EXPECT_EQ(moved.pos, mixed.pos);
            EXPECT_EQ(moved.posfrac, mixed.posfrac);
            EXPECT_EQ(moved.step, mixed.step);
            EXPECT_EQ(moved.stepfrac, mixed.stepfrac);
            EXPECT_EQ(moved.stopped, mixed.stopped);
        }
    }
}

// The gain is applied in the one pass from the accumulators to the output,
// rounding down once, and every sample limited to its range is counted.
TEST_F(Mixer, OutputGainAndClipCountInTheOneConversion) {
    struct Case {
        int32_t gain;
        int byte;
        int16_t s16;
        uint8_t u8;
        uint64_t clipped;  // of the 3 + 3 samples
    };
    const Case cases[] = {
        {OUTPUT_GAIN_UNITY, 100, 12900, 153, 0},
        {OUTPUT_GAIN_UNITY / 2, 100, 6450, 140, 0},
        {OUTPUT_GAIN_UNITY / 2, -101, -6515, 115, 0},  // −13029 / 2 rounds down
        {3 * OUTPUT_GAIN_UNITY, 100, 32767, 203, 3},   // 38700: only the 16-bit samples clip
        {6 * OUTPUT_GAIN_UNITY, -128, -32768, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gain " << c.gain << ", byte " << c.byte);
        std::vector<int8_t> bytes(4, int8_t(c.byte));
        SetUp();
        play(0, 1, bytes, 0, 0, 0);
        set_step(0, 0, 0);
        pt_mixer.output_gain = c.gain;
        pt_mixer.clipped = 0;
        int16_t s16[3];
        uint8_t u8[3];
        ASSERT_EQ(pt_mixmono(s16, 3, 1), 1);
        ASSERT_EQ(pt_mixmono(u8, 3, 0), 1);
        pt_mixer.output_gain = OUTPUT_GAIN_UNITY;
        for (int n = 0; n < 3; ++n) {
            EXPECT_EQ(s16[n], c.s16);
            EXPECT_EQ(u8[n], c.u8);
        }
        EXPECT_EQ(pt_mixer.clipped, c.clipped);
    }
}

// Left and right share one accumulator word; sums of either sign, and sums
// beyond the 16-bit range, come back apart exactly.
TEST_F(Mixer, StereoHalvesStayApartWhateverTheirSigns) {
    struct Case {
        int byte0, pan0, byte1, pan1;
        int16_t left, right;
    };
    const Case cases[] = {
        {-128, 0, 127, 255, -16512, 16383},    // one voice on each side
        {-128, 255, 127, 0, 16383, -16512},
        {-128, 0, -128, 0, -32768, 0},         // −33024 on the left clips; the right stays 0
        {100, 128, -100, 128, 0, 0},           // the halves cancel
        {-1, 255, -1, 255, 0, -258},           // a negative right under a zero left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.byte0 << "@" << c.pan0 << " + " << c.byte1 << "@" << c.pan1);
        SetUp();
        std::vector<int8_t> a(4, int8_t(c.byte0)), b(4, int8_t(c.byte1));
        play(0, 1, a, 0, 0, 0);
        pt_setpan(c.pan0);
        set_step(0, 0, 0);
        play(1, 2, b, 0, 0, 0);
        pt_setpan(c.pan1);
        set_step(1, 0, 0);
        int16_t out[4];
        ASSERT_EQ(pt_mixstereo(out, 2, 1), 1);
        EXPECT_EQ(out[0], c.left);
        EXPECT_EQ(out[1], c.right);
        EXPECT_EQ(out[2], c.left);
        EXPECT_EQ(out[3], c.right);
    }
}

TEST_F(Mixer, BlocksLongerThanTheAccumulatorsAreRefused) {
    std::vector<int16_t> out(MIX_BUFFER_SAMPLES + 2, 7);
    EXPECT_EQ(pt_mixmono(out.data(), MIX_BUFFER_SAMPLES + 1, 1), 0);
    EXPECT_EQ(pt_mixmono(out.data(), -1, 1), 0);
    EXPECT_EQ(pt_mixstereo(out.data(), MIX_BUFFER_FRAMES + 1, 1), 0);
    EXPECT_EQ(out[0], 7);  // nothing written
    EXPECT_EQ(pt_mixmono(out.data(), MIX_BUFFER_SAMPLES, 1), 1);
    EXPECT_EQ(pt_mixstereo(out.data(), MIX_BUFFER_FRAMES, 1), 1);
    EXPECT_EQ(out[MIX_BUFFER_SAMPLES + 1], 7);
}

}  // namespace
