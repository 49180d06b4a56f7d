// The instrument recipes: drums, bass, drone and clang are synthesised here;
// the orchestral sounds are single notes and chords of Debian's General MIDI
// soundfont, rendered with libfluidsynth. Every sample then gets our reverb,
// is resampled to the rate it plays at and stepped down to 8 bits.
#include "assets/gen/music/instruments.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "assets/gen/music/sound_tools.h"

namespace {
constexpr const char* SOUNDFONT = OMBROLUX_SOUNDFONT;  // found by the build
constexpr int PERCUSSION_BANK = 128;
constexpr int MELODIC_CHANNEL = 0, DRUM_CHANNEL = 9;
constexpr double TAIL_FADE_SECONDS = 0.08;
constexpr double FULL_PEAK = 124.0;  // of 127: a little room for the dither

// General MIDI program and key numbers used (0-based programs).
enum GmProgram {
    GM_PIANO = 0, GM_TUBULAR_BELLS = 14, GM_CHURCH_ORGAN = 19, GM_DISTORTION_GUITAR = 30,
    GM_HARP = 46, GM_TIMPANI = 47, GM_STRINGS = 48, GM_CHOIR_AAHS = 52, GM_VOICE_OOHS = 53,
    GM_ORCHESTRA_HIT = 55, GM_SAW_LEAD = 81, GM_WARM_PAD = 89,
};
constexpr int GM_CRASH_1 = 49, GM_CRASH_2 = 57;

double midi_hz(double midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12); }

struct recipe {
    Instrument slot;
    const char* name;
    Tuning tuning;
    double seconds;  // length at the rate the tuning column plays it
    int volume;      // default volume, 0..64
};
// Seconds are chosen so that the sample bytes fill their budget; the bell
// takes what is left and rings out for as long as that allows.
constexpr recipe RECIPES[] = {
    {KICK, "kick", {48, UNPITCHED}, 0.45, 64},
    {SNARE, "snare", {50, UNPITCHED}, 0.65, 56},
    {HAT, "hat", {57, UNPITCHED}, 0.09, 34},
    {OPEN_HAT, "open hat", {57, UNPITCHED}, 0.45, 30},
    {CRASH, "kick+crash", {53, UNPITCHED}, 2.9, 64},
    {BASS, "bass", {48, 36}, 1.1, 48},
    {PAD_MINOR, "pad minor", {48, 60}, 3.4, 40},
    {PAD_MAJOR, "pad major", {48, 60}, 3.4, 40},
    {ORGAN_MINOR, "organ minor", {48, 60}, 3.0, 40},
    {LEAD, "saw lead", {48, 72}, 1.5, 40},
    {STAB, "stab", {48, 60}, 1.8, 56},
    {TIMPANI, "timpani", {48, 48}, 2.0, 56},
    {BELL, "bell", {48, 72}, 0.0, 40},
    {ORGAN_MAJOR, "organ major", {48, 60}, 3.0, 40},
    {HARP, "harp", {48, 72}, 1.5, 40},
    {SWELL, "swell", {53, UNPITCHED}, SWELL_ROWS * ROW_SECONDS, 48},
    {DRONE, "drone", {48, 50}, 1.0, 40},
    {CLANG, "clang", {48, 72}, 1.8, 40},
    {PIANO, "piano", {48, 72}, 3.2, 48},
    {VOICE, "voice", {48, 72}, 2.6, 44},
};

const recipe& recipe_of(Instrument i) {
    for (const recipe& r : RECIPES)
        if (r.slot == i) return r;
    std::fprintf(stderr, "ombrolux-gen-music: no recipe for slot %d\n", int(i));
    std::exit(1);
}

// --- soundfont ---------------------------------------------------------------

struct soundfont {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    int id = -1;

    soundfont() {
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
            fluid_set_log_function(level, nullptr, nullptr);
        settings = new_fluid_settings();
        fluid_settings_setnum(settings, "synth.sample-rate", RENDER_RATE);
        fluid_settings_setint(settings, "synth.reverb.active", 0);  // our own reverb follows
        fluid_settings_setint(settings, "synth.chorus.active", 0);
        fluid_settings_setint(settings, "synth.cpu-cores", 1);
        fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
        fluid_settings_setnum(settings, "synth.gain", 0.3);
        synth = new_fluid_synth(settings);
        id = synth ? fluid_synth_sfload(synth, SOUNDFONT, 1) : FLUID_FAILED;
        if (id == FLUID_FAILED) {
            std::fprintf(stderr, "ombrolux-gen-music: %s: cannot load the soundfont\n", SOUNDFONT);
            std::exit(1);
        }
    }
    ~soundfont() {
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
    }
    soundfont(const soundfont&) = delete;
    soundfont& operator=(const soundfont&) = delete;

    // Holds `keys` for `hold` seconds, then lets them ring until `total`.
    signal render(int bank, int program, std::initializer_list<int> keys, int velocity, double hold,
                  double total) {
        const int channel = bank == PERCUSSION_BANK ? DRUM_CHANNEL : MELODIC_CHANNEL;
        fluid_synth_program_select(synth, channel, id, bank, program);
        for (int k : keys) fluid_synth_noteon(synth, channel, k, velocity);
        const size_t held = size_t(hold * RENDER_RATE), all = size_t(total * RENDER_RATE);
        std::vector<float> left(all, 0.0f), right(all, 0.0f);
        fluid_synth_write_float(synth, int(held), left.data(), 0, 1, right.data(), 0, 1);
        for (int k : keys) fluid_synth_noteoff(synth, channel, k);
        fluid_synth_write_float(synth, int(all - held), left.data() + held, 0, 1, right.data() + held, 0, 1);
        fluid_synth_all_sounds_off(synth, -1);
        signal mono(all);
        for (size_t i = 0; i < all; ++i) mono[i] = 0.5f * (left[i] + right[i]);
        return mono;
    }
};

// --- synthesised sounds ------------------------------------------------------

signal synth_kick(double seconds) {
    signal s(size_t(seconds * RENDER_RATE));
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / RENDER_RATE;
        phase += 2 * PI * (46 + 120 * std::exp(-t / 0.03)) / RENDER_RATE;
        const double body = std::sin(phase) * std::exp(-t / 0.22);
        const double click = std::exp(-t / 0.003) * 0.6;
        s[i] = float(std::tanh(1.8 * (body + click)));
    }
    return s;
}

signal synth_snare(double seconds, uint32_t seed) {
    signal s(size_t(seconds * RENDER_RATE));
    noise_source noise(seed);
    lowpass_filter noise_filter;
    double previous = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / RENDER_RATE;
        const double body = (std::sin(2 * PI * 185 * t) + 0.5 * std::sin(2 * PI * 330 * t)) * std::exp(-t / 0.05);
        const double n = noise.next();
        const double bright = n - previous;  // a first difference tilts the noise upwards
        previous = n;
        const double rattle = noise_filter.run(float(bright), 7000, 0.7) * std::exp(-t / 0.13);
        s[i] = float(0.55 * body + 1.2 * rattle);
    }
    add_reverb(s, 0.45, 0.4, 0.35);
    return s;
}

// Six square waves at inharmonic ratios, high-passed: a metallic hi-hat.
signal synth_hat(double seconds, double decay, uint32_t seed) {
    constexpr double RATIOS[] = {1.0, 1.342, 1.2312, 1.6532, 1.9523, 2.1523};
    signal s(size_t(seconds * RENDER_RATE));
    noise_source noise(seed);
    // Two one-pole high-passes (coefficient 0.6: about 4.7 kHz at 44.1 kHz)
    // leave the sizzle and drop the squares' low partials.
    constexpr double HIGH_PASS = 0.6;
    double in1 = 0, out1 = 0, in2 = 0, out2 = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / RENDER_RATE;
        double metal = 0;
        for (double r : RATIOS) metal += std::sin(2 * PI * 420 * r * t) > 0 ? 1 : -1;
        const double x = metal / 6 + 0.8 * noise.next();
        out1 = HIGH_PASS * (out1 + x - in1);
        in1 = x;
        out2 = HIGH_PASS * (out2 + out1 - in2);
        in2 = out1;
        s[i] = float(out2 * std::exp(-t / decay) * std::min(1.0, t / 0.0008));
    }
    return s;
}

// Two detuned saws and a sub-octave sine under a closing low-pass.
signal synth_bass(double seconds, double midi) {
    signal s(size_t(seconds * RENDER_RATE));
    const double f = midi_hz(midi);
    lowpass_filter a, b;
    double p1 = 0, p2 = 0, p3 = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / RENDER_RATE;
        p1 = std::fmod(p1 + f * 1.003 / RENDER_RATE, 1.0);
        p2 = std::fmod(p2 + f * 0.997 / RENDER_RATE, 1.0);
        p3 += 2 * PI * f / 2 / RENDER_RATE;
        const double saws = (2 * p1 - 1) + (2 * p2 - 1);
        const double cutoff = 260 + 1900 * std::exp(-t / 0.12);
        const double filtered = b.run(a.run(float(saws), cutoff, 1.4), cutoff, 0.8);
        const double env = std::min(1.0, t / 0.004) * (0.65 + 0.35 * std::exp(-t / 0.2));
        s[i] = float(std::tanh(1.3 * (filtered + 0.7 * std::sin(p3))) * env);
    }
    return s;
}

// Frequency-modulated clang with inharmonic partials, far away in a big room.
signal synth_clang(double seconds, double midi) {
    signal s(size_t(seconds * RENDER_RATE));
    const double f = midi_hz(midi);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / RENDER_RATE;
        const double index = 3.5 * std::exp(-t / 0.25);
        const double mod = std::sin(2 * PI * f * 1.414 * t) * index;
        s[i] = float((std::sin(2 * PI * f * t + mod) + 0.3 * std::sin(2 * PI * f * 2.76 * t)) * std::exp(-t / 0.45) *
                     std::min(1.0, t / 0.002));
    }
    add_reverb(s, 0.9, 0.3, 0.6);
    return s;
}

// A drone made directly at its playback rate: every partial turns a whole
// number of times in the loop and starts at phase 0, so the loop joins without
// a click and the note starts from silence. Two voices a cycle apart beat once
// a loop.
std::vector<int8_t> synth_drone(int loop_bytes, double rate, double midi) {
    const int cycles = int(std::lround(midi_hz(midi) * loop_bytes / rate));
    constexpr int EXTRA = 2;  // bytes past the loop end, continuing the wave
    std::vector<double> v(size_t(loop_bytes + EXTRA));
    for (size_t i = 0; i < v.size(); ++i) {
        const double x = double(i) / loop_bytes;  // loop turns
        double sum = 0;
        for (int h = 1; h <= 6; ++h) {
            const double a = 1.0 / (h * h) + (h == 3 ? 0.2 : 0.0);
            sum += a * std::sin(2 * PI * cycles * h * x);
            sum += 0.7 * a * std::sin(2 * PI * (cycles * h + 1) * x);  // detuned twin
        }
        sum += 0.5 * std::sin(2 * PI * (cycles / 2) * x);  // about an octave below
        v[i] = sum;
    }
    double top = 0;
    for (double d : v) top = std::max(top, std::fabs(d));
    std::vector<int8_t> out(2, 0);
    for (double d : v) out.push_back(int8_t(std::lround(d / top * FULL_PEAK)));
    return out;
}

// --- the finishing chain -------------------------------------------------------

// Resamples to the rate the sample plays at, fits it to `byte_count` bytes (the tail
// faded out) and steps it down to 8 bits.
std::vector<int8_t> finish(signal s, const recipe& r, size_t byte_count, uint32_t seed, double peak = FULL_PEAK) {
    const double rate = rate_of_column(r.tuning.column);
    signal out = resample(s, rate);
    out.resize(byte_count - 2, 0.0f);
    fade_tail(out, rate, TAIL_FADE_SECONDS);
    return to_8bit(out, peak, seed);
}

size_t bytes_for(const recipe& r) {
    const size_t n = size_t(r.seconds * rate_of_column(r.tuning.column));
    return n & ~size_t(1);
}

// Render length at 44.1 kHz for a sample that plays `r.seconds` at its rate.
double render_seconds(const recipe& r) { return r.seconds + 0.1; }
}  // namespace

Tuning tuning_of(Instrument i) { return recipe_of(i).tuning; }
int default_volume_of(Instrument i) { return recipe_of(i).volume; }

std::array<Sample, SAMPLE_SLOTS + 1> build_samples() {
    std::array<Sample, SAMPLE_SLOTS + 1> samples{};
    soundfont sf;
    size_t used = 0;
    for (int s = FIRST_SILENT_SLOT; s <= SAMPLE_SLOTS; ++s) {
        samples[size_t(s)].data.assign(2, 0);
        samples[size_t(s)].volume = 0;
        used += 2;
    }
    for (int s : EMPTY_SLOTS) samples[size_t(s)].volume = 0;
    for (const recipe& r : RECIPES)
        if (r.slot != BELL) used += r.slot == DRONE ? bytes_for(r) + 4 : bytes_for(r);
    constexpr size_t BELL_MIN_BYTES = 20000;  // a bell shorter than a second would not ring
    if (used + BELL_MIN_BYTES > SAMPLE_BYTES_TOTAL) {
        std::fprintf(stderr, "ombrolux-gen-music: the samples overrun their budget\n");
        std::exit(1);
    }
    const size_t bell_bytes = SAMPLE_BYTES_TOTAL - used;

    for (const recipe& r : RECIPES) {
        Sample& out = samples[size_t(r.slot)];
        out.name = r.name;
        out.volume = r.volume;
        const double len = render_seconds(r);
        const uint32_t seed = 0x9E3779B9u * uint32_t(r.slot);
        const size_t size = r.slot == BELL ? bell_bytes : bytes_for(r);
        switch (r.slot) {
        case KICK: out.data = finish(synth_kick(len), r, size, seed); break;
        case SNARE: out.data = finish(synth_snare(len, seed), r, size, seed); break;
        case HAT: out.data = finish(synth_hat(len, 0.03, seed), r, size, seed); break;
        case OPEN_HAT: out.data = finish(synth_hat(len, 0.16, seed), r, size, seed); break;
        case CRASH: {
            signal s = sf.render(PERCUSSION_BANK, 0, {GM_CRASH_1, GM_CRASH_2}, 120, len, len);
            s.resize(size_t(len * RENDER_RATE));
            add_reverb(s, 0.8, 0.3, 0.4);
            mix_into(s, synth_kick(0.45), 0.9 * peak_of(s));
            out.data = finish(s, r, size, seed);
            break;
        }
        case BASS: out.data = finish(synth_bass(len, r.tuning.midi), r, size, seed); break;
        case PAD_MINOR:
        case PAD_MAJOR: {
            const int third = r.slot == PAD_MINOR ? 63 : 64;
            signal s = sf.render(0, GM_STRINGS, {48, 55, 60, third, 67}, 90, len - 0.8, len);
            mix_into(s, sf.render(0, GM_CHOIR_AAHS, {60, third, 67, 72}, 80, len - 0.8, len), 0.8);
            mix_into(s, sf.render(0, GM_WARM_PAD, {48, 60}, 70, len - 0.8, len), 0.5);
            add_reverb(s, 0.85, 0.4, 0.45);
            out.data = finish(s, r, size, seed);
            break;
        }
        case ORGAN_MINOR:
        case ORGAN_MAJOR: {
            const int third = r.slot == ORGAN_MINOR ? 63 : 64;
            signal s = sf.render(0, GM_CHURCH_ORGAN, {48, 60, third, 67}, 100, len - 0.6, len);
            add_reverb(s, 0.95, 0.3, 0.55);
            out.data = finish(s, r, size, seed);
            break;
        }
        case LEAD: {
            signal s = sf.render(0, GM_SAW_LEAD, {72}, 100, len - 0.4, len);
            add_reverb(s, 0.6, 0.4, 0.3);
            out.data = finish(s, r, size, seed);
            break;
        }
        case STAB: {
            signal s = sf.render(0, GM_ORCHESTRA_HIT, {60}, 127, 0.5, len);
            mix_into(s, sf.render(0, GM_DISTORTION_GUITAR, {48, 55, 60}, 110, 0.45, len), 0.6);
            mix_into(s, sf.render(PERCUSSION_BANK, 0, {GM_CRASH_1}, 110, len, len), 0.7);
            add_reverb(s, 0.8, 0.3, 0.45);
            out.data = finish(s, r, size, seed);
            break;
        }
        case TIMPANI: {
            signal s = sf.render(0, GM_TIMPANI, {r.tuning.midi}, 120, len, len);
            add_reverb(s, 0.8, 0.3, 0.35);
            out.data = finish(s, r, size, seed);
            break;
        }
        case BELL: {
            const double bell_len = double(bell_bytes) / rate_of_column(r.tuning.column) + 0.1;
            signal s = sf.render(0, GM_TUBULAR_BELLS, {r.tuning.midi}, 110, bell_len, bell_len);
            add_reverb(s, 0.9, 0.35, 0.5);
            out.data = finish(s, r, size, seed);
            break;
        }
        case HARP: {
            signal s = sf.render(0, GM_HARP, {r.tuning.midi}, 100, len, len);
            add_reverb(s, 0.8, 0.3, 0.4);
            out.data = finish(s, r, size, seed);
            break;
        }
        case SWELL: {
            // A long crash in a big room, played backwards: it rises into the downbeat.
            signal s = sf.render(PERCUSSION_BANK, 0, {GM_CRASH_1}, 127, 3.0, 3.0);
            add_reverb(s, 0.95, 0.2, 0.6);
            s.resize(size_t(len * RENDER_RATE) - 1);
            std::reverse(s.begin(), s.end());
            for (size_t i = 0; i < s.size(); ++i) {
                const double x = double(i) / double(s.size());
                s[i] *= float(x * x);  // a steeper rise than the plain reversed tail
            }
            const double rate = rate_of_column(r.tuning.column);
            signal at_rate = resample(s, rate);
            at_rate.resize(size - 2, 0.0f);
            out.data = to_8bit(at_rate, FULL_PEAK, seed);
            break;
        }
        case DRONE: {
            const int loop = int(bytes_for(r));
            out.data = synth_drone(loop, rate_of_column(r.tuning.column), r.tuning.midi);
            out.loop_start = 2;  // after the two leading zero bytes
            out.loop_length = loop;
            break;
        }
        case CLANG: out.data = finish(synth_clang(len, r.tuning.midi), r, size, seed); break;
        case PIANO: {
            signal s = sf.render(0, GM_PIANO, {r.tuning.midi}, 100, len - 0.5, len);
            add_reverb(s, 0.75, 0.35, 0.35);
            out.data = finish(s, r, size, seed);
            break;
        }
        case VOICE: {
            signal s = sf.render(0, GM_VOICE_OOHS, {r.tuning.midi}, 100, len - 0.6, len);
            add_reverb(s, 0.85, 0.35, 0.45);
            out.data = finish(s, r, size, seed);
            break;
        }
        }
    }
    return samples;
}
