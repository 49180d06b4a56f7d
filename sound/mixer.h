// The software mixer: sample records, the voices the replayer drives, and the
// mixing of those voices into blocks of mono or stereo output.
#pragma once
#include <cstdint>

#include "core/fixed.h"

constexpr int MAX_VOICES = 32;
constexpr int MAX_SAMPLES = 32;  // sample numbers 1..31 are used
// Accumulators of one mix call: that many mono samples or half as many stereo frames.
constexpr int MIX_BUFFER_SAMPLES = 16384;
constexpr int MIX_BUFFER_FRAMES = MIX_BUFFER_SAMPLES / 2;
// Unsigned 8-bit output is centred here: the value of silence.
constexpr int U8_SILENCE = 128;
// The output gain is 16.16 fixed point.
constexpr int OUTPUT_GAIN_SHIFT = 16;
constexpr int32_t OUTPUT_GAIN_UNITY = 1 << OUTPUT_GAIN_SHIFT;

// A voice playing period p advances PERIOD_CLOCK / p sample bytes per second.
constexpr int PERIOD_CLOCK = 3546836;
// The smallest period of the period table. Anything below it (vibrato at the
// top of the range can swing a period to zero and past it) plays as this one,
// so a voice never steps backwards nor races through its sample.
constexpr int MIN_PERIOD = 27;

constexpr int MASTER_VOLUME_START = 63;
constexpr int MASTER_VOLUME_MAX = 252;
constexpr int PAN_CENTRE = 127;

struct pt_samplerec {
    const int8_t* data;  // signed 8-bit bytes inside the module buffer
    uint32_t length;     // bytes
    uint32_t loopstart;  // bytes
    uint32_t loopend;    // loop start + loop length, bytes
    int32_t looping;     // 1 when the sample loops
};

// Position and step are 32.32 fixed point in sample bytes (POS_FRAC_BITS).
struct pt_voice {
    const int8_t* data;  // null before a sample is set
    int32_t sample;      // last sample number given; mixing does not use it
    int32_t volume;      // 0..64 (a set-volume command can give more)
    uint32_t posfrac;    // 0.32
    uint32_t pos;        // whole byte offset into the sample
    uint32_t stepfrac;   // 0.32, added per output sample
    uint32_t step;
    uint32_t loopstart;
    uint32_t loopend;
    int32_t looping;
    uint32_t length;  // 0: no sample, never mixed
    int32_t pan;      // 0 full left .. 255 full right (stereo only)
    int32_t stepchanged;  // set by setperiod: the refresh takes step/stepfrac
    int32_t poschanged;   // set by setpos: the refresh takes pos/posfrac
    int32_t stopped;      // a one-shot voice that reached its end, until setpos triggers it again
    int32_t touched;      // set by every voice operation since the last refresh
};

struct pt_mixerstate {
    pt_samplerec samples[MAX_SAMPLES];
    pt_voice pending_voices[MAX_VOICES];  // written by the voice operations
    pt_voice playing_voices[MAX_VOICES];  // played by the mixer
    int current_voice;
    int voice_count;
    int master_volume;
    int output_rate;
    bool interpolate;  // linear interpolation; nothing in the demo turns it on
    // Applied to the accumulators in the one pass that turns them into output
    // samples; OUTPUT_GAIN_UNITY (the demo's) leaves them as they are.
    int32_t output_gain;
    uint64_t clipped;  // output samples limited to their range since the host last cleared it
    // Accumulators of one mix call. A stereo frame is one word, left + right
    // × 2^32: a voice adds byte × (left gain + right gain × 2^32) with one
    // multiply, and both halves come back exactly (each stays within 32 bits).
    union {
        int32_t mono[MIX_BUFFER_SAMPLES];
        int64_t stereo[MIX_BUFFER_FRAMES];
    } mix_buffer;
    // Samples each playing voice still has to move on by (pt_deferadvance).
    int64_t deferred[MAX_VOICES];
};

// The mixer's state, touched only by the thread that runs the ticks once the
// music has started (and by start-up before that).
extern pt_mixerstate pt_mixer;

// Voice operations (installed into pt_driver by pt_voiceops).
int pt_definesample(int number, const int8_t* data, unsigned length, unsigned loopstart, unsigned loopend,
                    int looping);
void pt_selectvoice(int voice);
void pt_setsample(int number);
void pt_setperiod(int period);
void pt_setpos(unsigned offset);
void pt_setvolume(int volume);
void pt_setpan(int pan);
void pt_setmaster(int volume);
void pt_setvoices(int count);

// Resets every voice and sample record and sets the output rate.
void pt_initvoices(int rate);
// Resets every voice as a load leaves them (no sample, nothing to play) and
// keeps the sample records: the song can start again from its beginning.
void pt_resetvoices();

// Moves every voice on by `count` output samples exactly as mixing them
// would, without mixing: the loops wrap and one-shot samples stop at the
// same samples. Costs a few divisions per voice, however many loop passes
// the count covers.
void pt_advancevoices(int64_t count);

// pt_advancevoices for a seek that moves the voices on tick after tick: a
// voice that no voice operation touched since its last refresh only counts
// the samples, and moves on by all of them at once when it is touched, when
// it is next mixed, or at pt_settlevoices. The playing voices are exact only
// after one of those.
void pt_deferadvance(int64_t count);
void pt_settlevoices();

// Mixes `count` mono samples (signed 16-bit when `sixteen` is non-zero, else
// unsigned 8-bit) into `out`, with the output gain, counting the samples
// clipped. A count of 0 only refreshes the voices. Returns 0 and does nothing
// for a count outside 0..MIX_BUFFER_SAMPLES. With interpolation each voice
// adds byte × (63 − w) + next × w times its gain, and the sum is divided by 64
// once, in the conversion.
int pt_mixmono(void* out, int count, int sixteen);
// The same for `count` interleaved stereo frames (left, right), at most MIX_BUFFER_FRAMES.
int pt_mixstereo(void* out, int count, int sixteen);
