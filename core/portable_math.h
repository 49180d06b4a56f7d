// sin and cos for the frame code, the same to the last bit on every C library.
// The desktop's glibc rounds these correctly for the demo's arguments; musl
// (the WebAssembly build's C library) is sometimes one unit off, which moves
// a truncated pixel or path point. Where the C library is not glibc, these
// compute the correctly rounded value themselves.
#pragma once
#include <cstdint>

double portable_sin(double x);
double portable_cos(double x);

// The correctly rounded values, computed in double-double arithmetic from +,
// -, * and / alone (valid for |x| < 2^20 · π/2, far beyond any frame's use).
double rounded_sin(double x);
double rounded_cos(double x);

// A rotation's 12-bit fixed-point sine and cosine of a float angle: the
// values trunc(portable_sin(x) · 4096) and trunc(portable_cos(x) · 4096) take,
// in integer arithmetic. Without a floating-point unit (the handheld) a
// double sine costs thousands of instructions; both of these, a few hundred.
// False (and nothing written) where a product lies too near a whole number
// for the integers to tell which side, or |x| is not below 2^12: the caller
// then takes the doubles' way, so the values are always those.
bool sin_cos_fx12(float x, int32_t& sine, int32_t& cosine);

// Without a floating-point unit (the handheld), where a double's every
// operation is a library call.
#if defined(__SOFTFP__)
inline constexpr bool SOFT_FLOAT = true;
#else
inline constexpr bool SOFT_FLOAT = false;
#endif

// trunc(float(amplitude · portable_sin(x)) · 4096) for x = angle · 2^-50
// (|x| below 2^12) and an amplitude of 1 to 3: a sway's 12-bit fixed-point
// offset as a float translation gives it, in integer arithmetic. False (and
// nothing written) where the value lies too near a whole number for the
// integers to tell, or the arguments are out of range: the caller then takes
// the doubles' way. An angle within 2^-40 of the doubles' x gives their value.
bool sway_fx12(int64_t angle, int32_t amplitude, int32_t& sway);

// floor(amplitude · sin x) for x = angle · 2^-46 with 0 <= angle < 2^62
// (x below 2^16 radians) and an amplitude of 1 to MOST_SINE_AMPLITUDE, in
// integer arithmetic. False (and nothing written) where the value lies within
// 2^-14 of a whole number, or the arguments are out of range. The margin is
// far wider than the roundings of the doubles' trunc(n + amplitude · sin x)
// for a whole n below 2^31, so that where it answers, that is n + value.
constexpr int32_t MOST_SINE_AMPLITUDE = 512;
bool floor_scaled_sine(int64_t angle, int32_t amplitude, int32_t& value);

// A scene's sine over time, int(portable_sin(elapsed · (1.0 / period_ms)) ·
// amplitude + offset) in its formula, with the fixed-point forms of its
// constants made at compile time for the integer way.
constexpr int32_t MOST_WAVE_MS = 1 << 21;  // 35 minutes: elapsed · angle_per_ms stays below 2^62
struct sine_wave {
    int32_t period_ms, amplitude;  // period_ms at least 32, amplitude 1 to MOST_SINE_AMPLITUDE
    double offset;
    int64_t angle_per_ms;  // radians a millisecond in 2^-46, rounded: within half a unit
    int64_t offset_30;     // the offset in 2^-30, rounded
    constexpr sine_wave(int32_t period, int32_t scale, double shift)
        : period_ms(period), amplitude(scale), offset(shift),
          angle_per_ms(((int64_t(1) << 46) + period / 2) / period),
          offset_30(int64_t(shift * 1073741824.0 + (shift < 0 ? -0.5 : 0.5))) {}
};

// The wave's value at `elapsed` in integer arithmetic; false (nothing
// written) where it lies within 2^-14 of a whole number, elapsed is negative
// or not below MOST_WAVE_MS, or the wave's period or amplitude is out of range.
bool wave_fx(const sine_wave& wave, int32_t elapsed, int32_t& value);

// The wave's value at `elapsed`, as its formula gives it: from integers
// where there is no floating-point unit and they can tell, from the doubles
// otherwise (with no addition where the offset is 0, as the formulas had it).
template <sine_wave WAVE>
int32_t wave_at(int32_t elapsed) {
    int32_t value;
    if (SOFT_FLOAT && wave_fx(WAVE, elapsed, value)) return value;
    const double swing = portable_sin(elapsed * (1.0 / WAVE.period_ms)) * WAVE.amplitude;
    if constexpr (WAVE.offset == 0.0)
        return int32_t(swing);
    else
        return int32_t(swing + WAVE.offset);
}
