// The generator's signal tools: reverb, filter, resampler, 8-bit conversion.
#include "assets/gen/music/sound_tools.h"

#include <algorithm>
#include <cmath>

namespace {
// Comb and allpass delays in samples at 44.1 kHz: mutually prime-ish lengths
// so the echoes do not pile up on one period.
constexpr int COMB_DELAYS[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int ALLPASS_DELAYS[] = {556, 441, 341, 225};
constexpr double ALLPASS_FEEDBACK = 0.5;
// Offsets the build-up in the combs: at the longest decay a steady input grows 1 / (1 - 0.98) = 50
// times in each of the eight, and 8 * 50 * 0.015 is 6.
constexpr double REVERB_INPUT_GAIN = 0.015;
constexpr int KERNEL_ZERO_CROSSINGS = 16;
constexpr double CUTOFF_SHARE = 0.90;  // of the output Nyquist frequency
constexpr int KERNEL_STEPS = 512;       // kernel table points per input sample
constexpr double DITHER_FULL_AT = 3.0;  // signal level (LSB) from which dither is whole
}  // namespace

// Works in place and keeps the length, so a tail is heard only if the signal already ends in
// enough silence.
void add_reverb(signal& s, double room, double damping, double wet) {
    // `room` 0..1 gives 0.70 to 0.98. It must stay below 1, or the echoes would never die away.
    const double feedback = 0.70 + 0.28 * room;
    std::vector<std::vector<float>> combs, allpasses;
    // The sizes 8 and 4 here and below must match the delay tables, since the loops index these by
    // comb and allpass number.
    std::vector<size_t> comb_at(8, 0), all_at(4, 0);
    std::vector<double> comb_low(8, 0);
    for (int d : COMB_DELAYS) combs.emplace_back(size_t(d), 0.0f);
    for (int d : ALLPASS_DELAYS) allpasses.emplace_back(size_t(d), 0.0f);
    for (float& x : s) {
        const double in = x * REVERB_INPUT_GAIN;
        double out = 0;
        for (size_t c = 0; c < combs.size(); ++c) {
            float& cell = combs[c][comb_at[c]];
            const double y = cell;
            // A one-pole low-pass inside the feedback loop, so high tones lose more on every pass
            // than low ones. The old cell is read before it is overwritten, which makes the ring a
            // delay of its full length.
            comb_low[c] = y * (1 - damping) + comb_low[c] * damping;
            cell = float(in + comb_low[c] * feedback);
            comb_at[c] = (comb_at[c] + 1) % combs[c].size();
            out += y;
        }
        for (size_t a = 0; a < allpasses.size(); ++a) {
            float& cell = allpasses[a][all_at[a]];
            const double buffered = cell;
            // Each allpass feeds the next through `out`, thickening the echoes while leaving the
            // level of a steady tone unchanged.
            cell = float(out + buffered * ALLPASS_FEEDBACK);
            out = buffered - out;
            all_at[a] = (all_at[a] + 1) % allpasses[a].size();
        }
        x = float(x * (1 - wet * 0.5) + out * wet);
    }
}

// `low` and `band` carry over between calls, so feed samples in order and use a fresh filter for
// each signal. `q` divides and must not be zero; a larger one damps less.
float lowpass_filter::run(float x, double cutoff_hz, double q) {
    // The cutoff is capped at 44100 / 6 = 7350 Hz, where f reaches 2 * sin(PI / 6) = 1, to keep
    // the feedback loop stable.
    const double f = 2 * std::sin(PI * std::min(cutoff_hz, RENDER_RATE / 6) / RENDER_RATE);
    low += f * band;
    const double high = x - low - band / q;
    band += f * high;
    return float(low);
}

signal resample(const signal& s, double rate) {
    const double step = RENDER_RATE / rate;  // input samples per output sample
    // A share of the input's Nyquist frequency: for 22050 Hz it is 0.5 * 0.90 = 0.45, and the
    // kernel reaches 16 / 0.45, about 35.6 input samples, each way. The min stops upsampling from
    // raising it.
    const double cutoff = std::min(1.0, rate / RENDER_RATE) * CUTOFF_SHARE;
    const double half = KERNEL_ZERO_CROSSINGS / cutoff;
    // The Blackman-windowed sinc, tabulated at KERNEL_STEPS points per input
    // sample and read with linear interpolation.
    const size_t table_size = size_t(half * KERNEL_STEPS) + 2;
    std::vector<double> kernel(table_size);
    for (size_t k = 0; k < table_size; ++k) {
        // The extra table points are held at the kernel's edge, where the window is zero, so
        // interpolating at k + 1 stays inside the table and adds nothing.
        const double d = std::min(half, double(k) / KERNEL_STEPS);
        const double arg = PI * cutoff * d;
        const double sinc = arg < 1e-9 ? 1.0 : std::sin(arg) / arg;
        kernel[k] = cutoff * sinc * (0.42 + 0.5 * std::cos(PI * d / half) + 0.08 * std::cos(2 * PI * d / half));
    }
    const size_t count = size_t(double(s.size()) / step);
    signal out(count);
    for (size_t n = 0; n < count; ++n) {
        const double x = double(n) * step;
        // The kernel is clipped at both ends of the input, which treats everything outside it as
        // silence.
        const long first = std::max(0L, long(std::ceil(x - half)));
        const long last = std::min(long(s.size()) - 1, long(std::floor(x + half)));
        double sum = 0;
        for (long i = first; i <= last; ++i) {
            const double at = std::fabs(double(i) - x) * KERNEL_STEPS;
            const size_t k = size_t(at);
            const double frac = at - double(k);
            sum += s[size_t(i)] * (kernel[k] + (kernel[k + 1] - kernel[k]) * frac);
        }
        out[n] = float(sum);
    }
    return out;
}

std::vector<int8_t> to_8bit(const signal& s, double peak, uint32_t seed) {
    const float top = peak_of(s);
    // A silent signal gets gain 0 instead of a division by zero.
    const double gain = top > 0 ? peak / top : 0;
    noise_source noise(seed);
    std::vector<int8_t> out(s.size() + 2, 0);
    double level = 0;  // follows the signal's size, in LSB
    for (size_t i = 0; i < s.size(); ++i) {
        const double v = s[i] * gain;
        // Rises at once with a peak and falls by a thousandth per sample, so dither does not drop
        // out at each zero crossing.
        level = std::max(std::fabs(v), level * 0.999);
        // The mean of two draws is triangular within ±1; at level 1.5 it is halved.
        const double dither = (noise.next() + noise.next()) * 0.5 * std::min(1.0, level / DITHER_FULL_AT);
        // Dither can push a full peak past the range, so the clamp prevents wrap-around in the
        // cast.
        out[i + 2] = int8_t(std::clamp(std::lround(v + dither), -127L, 127L));
    }
    return out;
}

void fade_tail(signal& s, double rate, double seconds) {
    const size_t n = std::min(s.size(), size_t(seconds * rate));
    for (size_t i = 0; i < n; ++i) {
        // Counting from i + 1 makes the last factor exactly the end of the ramp: four samples get
        // about 0.85, 0.5, 0.15 and 0.
        const double t = double(i + 1) / double(n);
        s[s.size() - n + i] *= float(0.5 + 0.5 * std::cos(PI * t));
    }
}

// `add` must not be `s` itself when `at` is above 0, because growing `s` would lengthen the loop
// too.
void mix_into(signal& s, const signal& add, double gain, size_t at) {
    if (s.size() < at + add.size()) s.resize(at + add.size(), 0.0f);
    for (size_t i = 0; i < add.size(); ++i) s[at + i] += float(add[i] * gain);
}

// Takes absolute values, so negative peaks count; an empty signal gives 0.
float peak_of(const signal& s) {
    float p = 0;
    for (float v : s) p = std::max(p, std::fabs(v));
    return p;
}
