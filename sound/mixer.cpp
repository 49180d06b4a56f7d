// Every voice is played and every output sample is mixed here; the voice
// operations only write the pending voices, which the mix takes over at its start.
#include "sound/mixer.h"

#include <algorithm>
#include <cassert>
#include <iterator>

#include "sound/pt_driver.h"

pt_mixerstate pt_mixer{.master_volume = MASTER_VOLUME_START, .output_rate = OUTPUT_RATE_16_BIT};

namespace {

constexpr uint64_t POS_FRAC_MASK = (uint64_t(1) << POS_FRAC_BITS) - 1;
// setperiod keeps 24 significant bits of the step's fraction, placed at the top of the 32.
constexpr double STEP_FRAC_SCALE = 16777216.0;  // 2^24
constexpr int STEP_FRAC_SHIFT = 8;

// Mono amplitude: master × volume × 255 / 8064 (129 at 64 × 64, 127 at 63 × 64).
constexpr int MONO_GAIN_SCALE = 255;
constexpr int MONO_GAIN_DIVISOR = 8064;
// Stereo gains: ((master × pan share × volume) >> 7) / 63.
constexpr int PAN_MAX = 255;
constexpr int STEREO_GAIN_SHIFT = 7;
constexpr unsigned STEREO_GAIN_DIVISOR = 63;

// Interpolation weight: the top 6 bits of the fraction; the two weights add up to 63, not 64.
constexpr int WEIGHT_SHIFT = POS_FRAC_BITS - 6;
constexpr int WEIGHT_MAX = 63;
constexpr int WEIGHT_BITS = 6;

constexpr int32_t S16_MIN = -32768;
constexpr int32_t S16_MAX = 32767;
constexpr int U8_SHIFT = 9;  // accumulator -> signed 8-bit
constexpr int32_t S8_MIN = -128;
constexpr int32_t S8_MAX = 127;
constexpr int U8_SILENCE = 128;

pt_voice& current() { return pt_mixer.pending_voices[pt_mixer.current_voice]; }

uint64_t position_of(const pt_voice& v) { return (uint64_t(v.pos) << POS_FRAC_BITS) | v.posfrac; }
uint64_t step_of(const pt_voice& v) { return (uint64_t(v.step) << POS_FRAC_BITS) | v.stepfrac; }

// The last byte the mixing loop may read without a second look: the sample's
// last byte, or the loop end when that comes first.
uint32_t last_direct_byte(const pt_voice& v) {
    const uint32_t last = v.length - 1;
    return v.looping ? std::min(v.loopend, last) : last;
}

// What a looping voice plays for a position past the sample's last byte (a
// loop that ends at the last byte reaches one past it): the loop-start byte,
// the byte such a loop continues with; 0 when even that lies outside.
int looping_fill(const pt_voice& v) { return v.loopstart < v.length ? v.data[v.loopstart] : 0; }

// The byte at an index that may lie past the sample: the look-ahead of interpolation.
int byte_at(const pt_voice& v, uint32_t index) {
    if (index < v.length) return v.data[index];
    return v.looping ? looping_fill(v) : 0;
}

// Where a voice goes once its position has moved past last_direct_byte, and
// the byte it plays there. Returned by value so the mixing loop keeps its
// position and step in registers.
struct edge_step {
    uint64_t p;
    uint64_t s;
    int byte;
};

// Wraps a looping voice, stops a one-shot one.
edge_step past_the_end(pt_voice& v, uint64_t p, uint64_t s) {
    if (!v.looping) {
        // The one-shot voice stops until a new position triggers it again. It
        // keeps its volume and goes on adding amplitude × its first byte, which
        // is 0 for module samples (they begin with two zero bytes).
        v.stopped = 1;
        return {0, 0, v.data[0]};
    }
    uint32_t pos = uint32_t(p >> POS_FRAC_BITS);
    if (pos > v.loopend) {
        // Every pass after the first covers loopstart + 1 .. loopend.
        pos = v.loopstart + 1;
        p = (uint64_t(pos) << POS_FRAC_BITS) | (p & POS_FRAC_MASK);
    }
    return {p, s, pos < v.length ? v.data[pos] : looping_fill(v)};
}

// Plays one voice for `count` output samples: advance, then read. `add(n, byte)`
// (nearest) or `add(n, byte, next, weight)` (interpolated) sums it into sample n.
template <bool Interpolated, class Add>
void play_voice(pt_voice& v, int count, Add add) {
    uint64_t p = position_of(v);
    uint64_t s = step_of(v);
    const uint64_t limit = (uint64_t(last_direct_byte(v)) << POS_FRAC_BITS) | POS_FRAC_MASK;
    const int8_t* data = v.data;
    for (int n = 0; n < count; ++n) {
        p += s;
        int byte;
        if (p > limit) {
            const edge_step edge = past_the_end(v, p, s);
            p = edge.p;
            s = edge.s;
            byte = edge.byte;
        } else {
            assert((p >> POS_FRAC_BITS) < v.length);
            byte = data[p >> POS_FRAC_BITS];
        }
        if constexpr (Interpolated) {
            const uint32_t pos = uint32_t(p >> POS_FRAC_BITS);
            const int weight = int(uint32_t(p) >> WEIGHT_SHIFT);
            add(n, byte, byte_at(v, pos + 1), weight);
        } else {
            add(n, byte);
        }
    }
    v.pos = uint32_t(p >> POS_FRAC_BITS);
    v.posfrac = uint32_t(p);
    v.step = uint32_t(s >> POS_FRAC_BITS);
    v.stepfrac = uint32_t(s);
}

// What play_voice does to a voice's position over `count` samples, a run of
// steps at a time: n whole steps stay at or below the limit, the next one
// crosses it and meets past_the_end as the mixing loop would.
void advance_voice(pt_voice& v, int64_t count) {
    uint64_t p = position_of(v);
    uint64_t s = step_of(v);
    const uint64_t limit = (uint64_t(last_direct_byte(v)) << POS_FRAC_BITS) | POS_FRAC_MASK;
    while (count > 0) {
        if (s == 0) {
            // Without a step the voice stays; past its end it meets the edge
            // once, and every later meeting leaves it where it is.
            if (p > limit) p = past_the_end(v, p, s).p;
            break;
        }
        const uint64_t inside = p > limit ? 0 : (limit - p) / s;  // steps that stay inside
        if (uint64_t(count) <= inside) {
            p += uint64_t(count) * s;
            break;
        }
        p += (inside + 1) * s;
        count -= int64_t(inside + 1);
        const edge_step edge = past_the_end(v, p, s);
        p = edge.p;
        s = edge.s;
    }
    v.pos = uint32_t(p >> POS_FRAC_BITS);
    v.posfrac = uint32_t(p);
    v.step = uint32_t(s >> POS_FRAC_BITS);
    v.stepfrac = uint32_t(s);
}

// ((gain × next × w) >> 6) + ((gain × byte × (63 − w)) >> 6), arithmetic shifts.
int32_t interpolated(int32_t gain, int byte, int next, int weight) {
    return ((gain * next * weight) >> WEIGHT_BITS) + ((gain * byte * (WEIGHT_MAX - weight)) >> WEIGHT_BITS);
}

// Takes over what the ticks decided since the last mix: every field of the
// pending voice, but position and step only when one was set. A stopped
// voice takes no step until it gets a new position: a period change (slide,
// arpeggio, vibrato) must not start a finished one-shot sample again, so its
// step waits in the pending voice for the next trigger.
void refresh_voices() {
    for (int i = 0; i < pt_mixer.voice_count; ++i) {
        pt_voice& pending = pt_mixer.pending_voices[i];
        pt_voice& playing = pt_mixer.playing_voices[i];
        const pt_voice kept = playing;
        playing = pending;
        const bool triggered = pending.poschanged != 0;
        const bool new_step = pending.stepchanged != 0;
        pending.poschanged = 0;
        pending.stepchanged = 0;
        if (!triggered) {
            playing.pos = kept.pos;
            playing.posfrac = kept.posfrac;
        }
        if (kept.stopped && !triggered) {
            playing.stopped = 1;
            playing.step = 0;
            playing.stepfrac = 0;
        } else if (!new_step && !triggered) {
            playing.step = kept.step;
            playing.stepfrac = kept.stepfrac;
        }
    }
}

bool audible(const pt_voice& v) { return v.length != 0 && v.volume != 0; }

void write_output(void* out, int count, int sixteen) {
    const int32_t* acc = pt_mixer.mix_buffer;
    if (sixteen) {
        auto* samples = static_cast<int16_t*>(out);
        for (int n = 0; n < count; ++n) samples[n] = int16_t(std::clamp(acc[n], S16_MIN, S16_MAX));
    } else {
        auto* samples = static_cast<uint8_t*>(out);
        for (int n = 0; n < count; ++n)
            samples[n] = uint8_t(std::clamp(acc[n] >> U8_SHIFT, S8_MIN, S8_MAX) + U8_SILENCE);
    }
}

}  // namespace

int pt_definesample(int number, const int8_t* data, unsigned length, unsigned loopstart, unsigned loopend,
                    int looping) {
    if (number < 1 || number >= MAX_SAMPLES || (length != 0 && !data)) return 0;
    pt_mixer.samples[number] = {data, length, loopstart, loopend, looping ? 1 : 0};
    return 1;
}

void pt_selectvoice(int voice) {
    if (voice >= 0 && voice < MAX_VOICES) pt_mixer.current_voice = voice;
}

// Position, step and the change flags stay: a playing voice goes on at the
// same byte offset in the new sample.
void pt_setsample(int number) {
    if (number < 0 || number >= MAX_SAMPLES) return;
    const pt_samplerec& rec = pt_mixer.samples[number];
    pt_voice& v = current();
    v.sample = number;
    v.data = rec.data;
    v.length = rec.length;
    v.loopstart = rec.loopstart;
    v.loopend = rec.loopend;
    v.looping = rec.looping;
}

void pt_setperiod(int period) {
    pt_voice& v = current();
    v.stepchanged = 1;
    if (period == 0) {  // the voice holds its position and repeats its byte
        v.step = 0;
        v.stepfrac = 0;
        return;
    }
    period = std::max(period, MIN_PERIOD);
    const int rate = pt_mixer.output_rate;
    const double x = double(PERIOD_CLOCK) / (double(period) * rate);
    const double fraction = x - double(int64_t(x));
    v.stepfrac = uint32_t(fraction * STEP_FRAC_SCALE) << STEP_FRAC_SHIFT;
    v.step = uint32_t(PERIOD_CLOCK / period / rate);
}

void pt_setpos(unsigned offset) {
    pt_voice& v = current();
    if (offset > v.loopend) v.looping = 0;  // until the next setsample
    if (offset < v.length) {
        v.pos = offset;
        v.posfrac = 0;
        v.poschanged = 1;
    }
}

void pt_setvolume(int volume) { current().volume = volume; }

void pt_setpan(int pan) { current().pan = pan; }

void pt_setmaster(int volume) { pt_mixer.master_volume = std::min(volume, MASTER_VOLUME_MAX); }

void pt_setvoices(int count) { pt_mixer.voice_count = std::clamp(count, 0, MAX_VOICES); }

void pt_initvoices(int rate) {
    pt_mixer.output_rate = rate;
    pt_resetvoices();
    std::fill(std::begin(pt_mixer.samples), std::end(pt_mixer.samples), pt_samplerec{});
}

void pt_resetvoices() {
    pt_voice fresh{};
    fresh.pan = PAN_CENTRE;
    fresh.stepchanged = 1;
    fresh.poschanged = 1;
    std::fill(std::begin(pt_mixer.pending_voices), std::end(pt_mixer.pending_voices), fresh);
    std::fill(std::begin(pt_mixer.playing_voices), std::end(pt_mixer.playing_voices), fresh);
    pt_mixer.current_voice = 0;
}

void pt_advancevoices(int64_t count) {
    refresh_voices();
    for (int i = 0; i < pt_mixer.voice_count; ++i) {
        pt_voice& v = pt_mixer.playing_voices[i];
        if (audible(v)) advance_voice(v, count);  // a silent voice does not advance
    }
}

int pt_mixmono(void* out, int count, int sixteen) {
    if (count < 0 || count > MIX_BUFFER_SAMPLES) return 0;
    refresh_voices();
    int32_t* acc = pt_mixer.mix_buffer;
    std::fill(acc, acc + count, 0);
    for (int i = 0; i < pt_mixer.voice_count; ++i) {
        pt_voice& v = pt_mixer.playing_voices[i];
        if (!audible(v)) continue;  // a silent voice does not advance
        const int32_t gain = pt_mixer.master_volume * v.volume * MONO_GAIN_SCALE / MONO_GAIN_DIVISOR;
        if (pt_mixer.interpolate)
            play_voice<true>(v, count, [acc, gain](int n, int byte, int next, int weight) {
                acc[n] += interpolated(gain, byte, next, weight);
            });
        else
            play_voice<false>(v, count, [acc, gain](int n, int byte) { acc[n] += gain * byte; });
    }
    write_output(out, count, sixteen);
    return 1;
}

int pt_mixstereo(void* out, int count, int sixteen) {
    if (count < 0 || count > MIX_BUFFER_FRAMES) return 0;
    refresh_voices();
    int32_t* acc = pt_mixer.mix_buffer;
    std::fill(acc, acc + 2 * count, 0);
    for (int i = 0; i < pt_mixer.voice_count; ++i) {
        pt_voice& v = pt_mixer.playing_voices[i];
        if (!audible(v)) continue;
        const unsigned master = unsigned(pt_mixer.master_volume);
        const unsigned volume = unsigned(v.volume);
        const unsigned pan = unsigned(v.pan);
        const int32_t left = int32_t(((master * (PAN_MAX - pan) * volume) >> STEREO_GAIN_SHIFT) / STEREO_GAIN_DIVISOR);
        const int32_t right = int32_t(((master * pan * volume) >> STEREO_GAIN_SHIFT) / STEREO_GAIN_DIVISOR);
        if (pt_mixer.interpolate)
            play_voice<true>(v, count, [acc, left, right](int n, int byte, int next, int weight) {
                acc[2 * n] += interpolated(left, byte, next, weight);
                acc[2 * n + 1] += interpolated(right, byte, next, weight);
            });
        else
            play_voice<false>(v, count, [acc, left, right](int n, int byte) {
                acc[2 * n] += left * byte;
                acc[2 * n + 1] += right * byte;
            });
    }
    write_output(out, 2 * count, sixteen);
    return 1;
}
