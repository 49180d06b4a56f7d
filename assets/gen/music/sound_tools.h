// Signal tools of the music generator: a seeded noise source, a plate-like
// reverb, band-limited resampling and the careful step down to 8 bits. All
// work on mono float signals at RENDER_RATE unless said otherwise.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

using signal = std::vector<float>;
constexpr double RENDER_RATE = 44100.0;
constexpr double PI = 3.14159265358979323846;

// xorshift32: the same stream on every build, so the samples never change.
struct noise_source {
    uint32_t state;
    explicit noise_source(uint32_t seed) : state(seed ? seed : 1) {}
    float next() {  // -1 .. 1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(int32_t(state)) / 2147483648.0f;
    }
};

// Mono reverb from eight damped feedback combs and four allpasses; `room`
// 0..1 sets the decay, `wet` the share of the reverberant sound.
void add_reverb(signal& s, double room, double damping, double wet);

// State-variable low-pass filter, cutoff and resonance per call.
struct lowpass_filter {
    double low = 0, band = 0;
    float run(float x, double cutoff_hz, double q);
};

// Resamples from RENDER_RATE to `rate` with a windowed-sinc kernel cut just
// below the new Nyquist frequency, so nothing folds back as aliasing.
signal resample(const signal& s, double rate);

// Scales to `peak` (of 127) and rounds to signed bytes with triangular dither;
// the dither fades out with the signal, so silence stays exactly zero. The
// first two bytes are zero (a stopped voice rests on them).
std::vector<int8_t> to_8bit(const signal& s, double peak, uint32_t seed);

// Multiplies the last `seconds` by a falling cosine ramp, ending in silence.
void fade_tail(signal& s, double rate, double seconds);
// Mixes `add` × gain into `s` from sample `at` on, growing `s` if needed.
void mix_into(signal& s, const signal& add, double gain, size_t at = 0);
float peak_of(const signal& s);
