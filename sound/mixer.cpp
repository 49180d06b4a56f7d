// Every voice is played and every output sample is mixed here; the voice
// operations only write the pending voices, which the mix takes over at its start.
#include "sound/mixer.h"

#include <algorithm>
#include <cassert>
#include <iterator>

#include "sound/pt_driver.h"

pt_mixerstate pt_mixer{
    .master_volume = MASTER_VOLUME_START, .output_rate = OUTPUT_RATE_16_BIT, .output_gain = OUTPUT_GAIN_UNITY};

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

bool audible(const pt_voice& v) { return v.length != 0 && v.volume != 0; }

// The sample value at position p: the byte (nearest), or byte × (63 − w) +
// next × w with w the fraction's top 6 bits (interpolated: 64 times too
// large until the conversion divides once). `next` is the byte after.
template <bool Interpolated>
int32_t value_at(int byte, int next, uint64_t p) {
    if constexpr (Interpolated) {
        const int weight = int(uint32_t(p) >> WEIGHT_SHIFT);
        return byte * (WEIGHT_MAX - weight) + next * weight;
    } else {
        return byte;
    }
}

// Sums one voice into `count` accumulators: advance, then read. Runs of
// steps that stay inside the sample (interpolating: before its last byte)
// go without a check; the steps at a loop's or a sample's end go one at a
// time through past_the_end. Acc is int32_t with the mono gain, or int64_t
// with the packed stereo pair. The first voice of a block writes the
// accumulators instead of adding to them, so they need no clearing.
template <bool Interpolated, bool First, class Acc>
void play_voice(pt_voice& v, int count, Acc* acc, Acc gain) {
    uint64_t p = position_of(v);
    uint64_t s = step_of(v);
    const uint64_t limit = (uint64_t(last_direct_byte(v)) << POS_FRAC_BITS) | POS_FRAC_MASK;
    const bool runs = !Interpolated || v.length >= 2;
    const uint64_t run_limit =
        Interpolated && runs ? std::min(limit, (uint64_t(v.length - 2) << POS_FRAC_BITS) | POS_FRAC_MASK) : limit;
    const int8_t* data = v.data;
    int n = 0;
    while (n < count) {
        if (runs && p <= run_limit) {
            int run = count - n;
            if (s != 0) run = int(std::min<uint64_t>(uint64_t(run), (run_limit - p) / s));
            Acc* a = acc + n;
#pragma GCC unroll 4
            for (int j = 0; j < run; ++j) {
                p += s;
                const uint32_t pos = uint32_t(p >> POS_FRAC_BITS);
                const Acc add = Acc(value_at<Interpolated>(data[pos], Interpolated ? data[pos + 1] : 0, p)) * gain;
                if constexpr (First)
                    a[j] = add;
                else
                    a[j] += add;
            }
            n += run;
            if (n == count) break;
        }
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
        const int next = Interpolated ? byte_at(v, uint32_t(p >> POS_FRAC_BITS) + 1) : 0;
        const Acc add = Acc(value_at<Interpolated>(byte, next, p)) * gain;
        if constexpr (First)
            acc[n] = add;
        else
            acc[n] += add;
        ++n;
    }
    v.pos = uint32_t(p >> POS_FRAC_BITS);
    v.posfrac = uint32_t(p);
    v.step = uint32_t(s >> POS_FRAC_BITS);
    v.stepfrac = uint32_t(s);
}

// Sums every audible voice into `count` accumulators (zeros when none is).
template <class Acc, class Gain>
void play_voices(int count, Acc* acc, Gain gain_of) {
    bool first = true;
    for (int i = 0; i < pt_mixer.voice_count; ++i) {
        pt_voice& v = pt_mixer.playing_voices[i];
        if (!audible(v)) continue;  // a silent voice does not advance
        const Acc gain = gain_of(v);
        if (pt_mixer.interpolate) {
            if (first)
                play_voice<true, true>(v, count, acc, gain);
            else
                play_voice<true, false>(v, count, acc, gain);
        } else {
            if (first)
                play_voice<false, true>(v, count, acc, gain);
            else
                play_voice<false, false>(v, count, acc, gain);
        }
        first = false;
    }
    if (first) std::fill(acc, acc + count, Acc(0));
}

// (a + count × s) mod m for a < m: count × s stays below 2^62 per piece (s is
// at most 2^32 here), so a call for one tick's samples is one division.
uint64_t advance_mod(uint64_t a, int64_t count, uint64_t s, uint64_t m) {
    constexpr int64_t PIECE = int64_t(1) << 30;
    while (count > 0) {
        const int64_t k = std::min(count, PIECE);
        a = (a + uint64_t(k) * s) % m;
        count -= k;
    }
    return a;
}

// What play_voice does to a voice's position over `count` samples, a run of
// steps at a time: n whole steps stay at or below the limit, the next one
// crosses it and meets past_the_end as the mixing loop would. Once a voice
// is inside its loop (loopstart + 1 .. loopend) with a step of at most one
// byte, each wrap comes at loopend + 1 and goes back by exactly the loop's
// length, wherever the sample itself ends (past it the voice only reads a
// fill byte): every further pass is one modulo over that length. A step above
// one byte loses its overshoot at each wrap, so those passes go one by one.
void advance_voice(pt_voice& v, int64_t count) {
    uint64_t p = position_of(v);
    uint64_t s = step_of(v);
    const uint64_t limit = (uint64_t(last_direct_byte(v)) << POS_FRAC_BITS) | POS_FRAC_MASK;
    const bool wraps_by_length = v.looping && v.loopend > v.loopstart;
    const uint64_t loop_base = uint64_t(v.loopstart + 1) << POS_FRAC_BITS;
    const uint64_t loop_span = uint64_t(v.loopend - v.loopstart) << POS_FRAC_BITS;
    const uint64_t loop_top = loop_base + loop_span;  // loopend + 1: where the wrap comes
    while (count > 0) {
        if (s == 0) {
            // Without a step the voice stays; past its end it meets the edge
            // once, and every later meeting leaves it where it is.
            if (p > limit) p = past_the_end(v, p, s).p;
            break;
        }
        // Most calls (one tick's samples) stay inside: one multiply, no division.
        if (p <= limit && uint64_t(count) <= limit - p && uint64_t(count) * s <= limit - p) {
            p += uint64_t(count) * s;
            break;
        }
        if (wraps_by_length && v.looping && s <= (uint64_t(1) << POS_FRAC_BITS) && p >= loop_base && p < loop_top) {
            p = loop_base + advance_mod(p - loop_base, count, s, loop_span);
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

// Takes over what the ticks decided since the last mix: every field of the
// pending voice, but position and step only when one was set. A stopped
// voice takes no step until it gets a new position: a period change (slide,
// arpeggio, vibrato) must not start a finished one-shot sample again, so its
// step waits in the pending voice for the next trigger.
void refresh_voice(int i) {
    {
        pt_voice& pending = pt_mixer.pending_voices[i];
        pt_voice& playing = pt_mixer.playing_voices[i];
        const pt_voice kept = playing;
        playing = pending;
        const bool triggered = pending.poschanged != 0;
        const bool new_step = pending.stepchanged != 0;
        pending.poschanged = 0;
        pending.stepchanged = 0;
        pending.touched = 0;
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

// A voice's deferred samples, moved on as mixing them would have (a voice
// that nothing touched plays on unchanged, audible or not).
void settle_voice(int i) {
    int64_t& deferred = pt_mixer.deferred[i];
    if (deferred == 0) return;
    pt_voice& v = pt_mixer.playing_voices[i];
    if (audible(v)) advance_voice(v, deferred);
    deferred = 0;
}

void refresh_voices() {
    for (int i = 0; i < pt_mixer.voice_count; ++i) {
        settle_voice(i);
        refresh_voice(i);
    }
}

// The one pass from the accumulators to the output: the output gain and the
// interpolation's division by 64 (one shift after one multiply, so the
// result is rounded down once), the 8-bit conversion's shift, the limit to
// the range and the count of samples limited.
struct output_scale {
    int64_t factor;  // the gain, or 1
    int shift;
};

output_scale scale_for(bool sixteen) {
    output_scale scale{1, 0};
    if (pt_mixer.output_gain != OUTPUT_GAIN_UNITY) scale = {pt_mixer.output_gain, OUTPUT_GAIN_SHIFT};
    if (pt_mixer.interpolate) scale.shift += WEIGHT_BITS;
    if (!sixteen) scale.shift += U8_SHIFT;
    return scale;
}

template <bool Sixteen>
void put_sample(void* out, int n, int64_t value, uint64_t& clipped) {
    constexpr int64_t low = Sixteen ? S16_MIN : S8_MIN;
    constexpr int64_t high = Sixteen ? S16_MAX : S8_MAX;
    const int64_t limited = std::clamp(value, low, high);
    clipped += limited != value;
    if constexpr (Sixteen)
        static_cast<int16_t*>(out)[n] = int16_t(limited);
    else
        static_cast<uint8_t*>(out)[n] = uint8_t(limited + U8_SILENCE);
}

// Outside -32768 .. 32767: one compare (the sums rarely get there).
bool beyond_s16(int32_t v) { return uint32_t(v) + uint32_t(-S16_MIN) > uint32_t(S16_MAX - S16_MIN); }

template <bool Sixteen>
void write_mono(void* out, int count, output_scale scale) {
    const int32_t* acc = pt_mixer.mix_buffer.mono;
    uint64_t clipped = 0;
    if (Sixteen && scale.factor == 1) {
        auto* samples = static_cast<int16_t*>(out);
        for (int n = 0; n < count; ++n) {
            const int32_t v = acc[n] >> scale.shift;
            if (beyond_s16(v)) {
                put_sample<true>(out, n, v, clipped);
                continue;
            }
            samples[n] = int16_t(v);
        }
    } else {
        for (int n = 0; n < count; ++n) put_sample<Sixteen>(out, n, (acc[n] * scale.factor) >> scale.shift, clipped);
    }
    pt_mixer.clipped += clipped;
}

template <bool Sixteen>
void write_stereo(void* out, int frames, output_scale scale) {
    const int64_t* acc = pt_mixer.mix_buffer.stereo;
    uint64_t clipped = 0;
    // Without a gain the scale is a shift at most, in 32 bits.
    const bool plain = Sixteen && scale.factor == 1;
    auto* samples = static_cast<int16_t*>(out);
    for (int n = 0; n < frames; ++n) {
        // The low half as signed is the left sum; what remains is the right one × 2^32.
        const int32_t left = int32_t(uint32_t(acc[n]));
        const int32_t right = int32_t((acc[n] - left) >> 32);
        if (plain && !beyond_s16(left >> scale.shift) && !beyond_s16(right >> scale.shift)) {
            samples[2 * n] = int16_t(left >> scale.shift);
            samples[2 * n + 1] = int16_t(right >> scale.shift);
            continue;
        }
        put_sample<Sixteen>(out, 2 * n, (left * scale.factor) >> scale.shift, clipped);
        put_sample<Sixteen>(out, 2 * n + 1, (right * scale.factor) >> scale.shift, clipped);
    }
    pt_mixer.clipped += clipped;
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
    v.touched = 1;
    v.sample = number;
    v.data = rec.data;
    v.length = rec.length;
    v.loopstart = rec.loopstart;
    v.loopend = rec.loopend;
    v.looping = rec.looping;
}

void pt_setperiod(int period) {
    pt_voice& v = current();
    v.touched = 1;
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
    v.touched = 1;
    if (offset > v.loopend) v.looping = 0;  // until the next setsample
    if (offset < v.length) {
        v.pos = offset;
        v.posfrac = 0;
        v.poschanged = 1;
    }
}

void pt_setvolume(int volume) {
    current().volume = volume;
    current().touched = 1;
}

void pt_setpan(int pan) {
    current().pan = pan;
    current().touched = 1;
}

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
    std::fill(std::begin(pt_mixer.deferred), std::end(pt_mixer.deferred), 0);
    pt_mixer.current_voice = 0;
}

void pt_deferadvance(int64_t count) {
    for (int i = 0; i < pt_mixer.voice_count; ++i) {
        const pt_voice& pending = pt_mixer.pending_voices[i];
        if (!pending.touched && !pending.poschanged && !pending.stepchanged) {
            pt_mixer.deferred[i] += count;
            continue;
        }
        settle_voice(i);
        refresh_voice(i);
        pt_voice& v = pt_mixer.playing_voices[i];
        if (audible(v)) advance_voice(v, count);
    }
}

void pt_settlevoices() {
    for (int i = 0; i < pt_mixer.voice_count; ++i) settle_voice(i);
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
    play_voices(count, pt_mixer.mix_buffer.mono, [](const pt_voice& v) {
        return int32_t(pt_mixer.master_volume * v.volume * MONO_GAIN_SCALE / MONO_GAIN_DIVISOR);
    });
    const output_scale scale = scale_for(sixteen != 0);
    if (sixteen)
        write_mono<true>(out, count, scale);
    else
        write_mono<false>(out, count, scale);
    return 1;
}

int pt_mixstereo(void* out, int count, int sixteen) {
    if (count < 0 || count > MIX_BUFFER_FRAMES) return 0;
    refresh_voices();
    play_voices(count, pt_mixer.mix_buffer.stereo, [](const pt_voice& v) {
        const unsigned master = unsigned(pt_mixer.master_volume);
        const unsigned volume = unsigned(v.volume);
        const unsigned pan = unsigned(v.pan);
        const int64_t left = int64_t(((master * (PAN_MAX - pan) * volume) >> STEREO_GAIN_SHIFT) / STEREO_GAIN_DIVISOR);
        const int64_t right = int64_t(((master * pan * volume) >> STEREO_GAIN_SHIFT) / STEREO_GAIN_DIVISOR);
        return left + right * (int64_t(1) << 32);
    });
    const output_scale scale = scale_for(sixteen != 0);
    if (sixteen)
        write_stereo<true>(out, count, scale);
    else
        write_stereo<false>(out, count, scale);
    return 1;
}
