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

// trunc(float(amplitude · portable_sin(x)) · 4096) for an amplitude of 1 to
// 3: a sway's 12-bit fixed-point offset as a float translation gives it,
// in integer arithmetic. False (and nothing written) where the value lies too
// near a whole number for the integers to tell, or |x| is zero or not below
// 2^12: the caller then takes the doubles' way.
bool sway_fx12(double x, int32_t amplitude, int32_t& sway);

// floor(amplitude · sin x) for x = angle · 2^-46 with 0 <= angle < 2^62
// (x below 2^16 radians) and an amplitude of 1 to 512, in integer
// arithmetic. False (and nothing written) where the value lies within 2^-14
// of a whole number, or the arguments are out of range. The margin is far
// wider than the roundings of the doubles' trunc(n + amplitude · sin x) for
// a whole n below 2^31, so that where it answers, that is n + value.
bool floor_scaled_sine(int64_t angle, int32_t amplitude, int32_t& value);
