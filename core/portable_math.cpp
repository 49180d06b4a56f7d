#include "core/portable_math.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/fixed.h"

namespace {

// A value as an unevaluated sum hi + lo with |lo| <= ulp(hi) / 2.
struct dd {
    double hi;
    double lo;
};

dd two_sum(double a, double b) {
    const double s = a + b;
    const double v = s - a;
    return {s, (a - (s - v)) + (b - v)};
}

dd quick_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// Dekker's exact product (no fused multiply-add needed).
dd two_prod(double a, double b) {
    constexpr double SPLITTER = 134217729.0;  // 2^27 + 1
    const double ca = SPLITTER * a, cb = SPLITTER * b;
    const double ah = ca - (ca - a), al = a - ah;
    const double bh = cb - (cb - b), bl = b - bh;
    const double p = a * b;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

dd add(dd a, dd b) {
    dd s = two_sum(a.hi, b.hi);
    const dd t = two_sum(a.lo, b.lo);
    s.lo += t.hi;
    s = quick_two_sum(s.hi, s.lo);
    s.lo += t.lo;
    return quick_two_sum(s.hi, s.lo);
}

dd mul(dd a, dd b) {
    dd p = two_prod(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return quick_two_sum(p.hi, p.lo);
}

dd div(dd a, double b) {
    const double q1 = a.hi / b;
    const dd p = two_prod(q1, b);
    const dd r = add(a, {-p.hi, -p.lo});
    const double q2 = r.hi / b;
    return quick_two_sum(q1, q2);
}

// π/2 in pieces of 33 bits, so k times each of the first three is exact for
// |k| < 2^20 (Cody and Waite's reduction, as in the classic libm).
constexpr double HALF_PI_1 = 1.57079632673412561417e+00;
constexpr double HALF_PI_2 = 6.07710050630396597660e-11;
constexpr double HALF_PI_3 = 2.02226624871116645580e-21;
constexpr double HALF_PI_3_TAIL = 8.47842766036889956997e-32;
constexpr double TWO_OVER_PI = 0.63661977236758134308;

// x = k·π/2 + r, r in double-double, |r| <= about π/4.
dd reduce(double x, int& quadrant) {
    const double k = std::nearbyint(x * TWO_OVER_PI);
    dd r = two_sum(x, -k * HALF_PI_1);
    r = add(r, {-k * HALF_PI_2, 0.0});
    r = add(r, {-k * HALF_PI_3, 0.0});
    r = add(r, {-k * HALF_PI_3_TAIL, 0.0});
    quadrant = int(std::fmod(k, 4.0));
    if (quadrant < 0) quadrant += 4;
    return r;
}

// Taylor series to far below a double's last bit on |r| <= π/4: start is
// r (sin) or 1 (cos), first_power 1 or 0.
dd series(dd r, bool sine) {
    const dd r2 = mul(r, r);
    dd term = sine ? r : dd{1.0, 0.0};
    dd sum = term;
    for (int n = sine ? 3 : 2; n <= 31; n += 2) {
        term = div(mul(term, r2), -double(n) * double(n - 1));
        sum = add(sum, term);
    }
    return sum;
}

double rounded(double x, bool sine) {
    if (!std::isfinite(x)) return std::sin(x);  // NaN, as the library gives it
    if (x == 0.0) return sine ? x : 1.0;          // keeps the sign of zero
    int quadrant = 0;
    const dd r = reduce(x, quadrant);
    // sin(r + qπ/2) and cos(r + qπ/2) from sin r and cos r.
    const bool use_sine = sine == (quadrant % 2 == 0);
    const dd v = series(r, use_sine);
    const bool negative = sine ? quadrant >= 2 : (quadrant == 1 || quadrant == 2);
    const double value = v.hi + v.lo;
    return negative ? -value : value;
}

}  // namespace

double rounded_sin(double x) { return rounded(x, true); }
double rounded_cos(double x) { return rounded(x, false); }

#if defined(__GLIBC__)
double portable_sin(double x) { return std::sin(x); }
double portable_cos(double x) { return std::cos(x); }
#else
double portable_sin(double x) { return rounded_sin(x); }
double portable_cos(double x) { return rounded_cos(x); }
#endif

namespace {

// Angles in units of 2^-50, values in 2^-30.
constexpr int ANGLE_SHIFT = 50;
constexpr int VALUE_SHIFT = 30;
constexpr int32_t VALUE_ONE = int32_t(1) << VALUE_SHIFT;
// π/2 · 2^50 rounded down: over fewer than 2^12 quarter turns its error
// stays below 2^-38.
constexpr int64_t HALF_PI_FIXED = 1768559438007110;
constexpr uint32_t TWO_OVER_PI_Q31 = 1367130551;  // 2/π · 2^31, rounded
// 2^30 / d, rounded, for Taylor's series in Horner's form.
constexpr int32_t inverse(int d) { return int32_t(((int64_t(1) << VALUE_SHIFT) + d / 2) / d); }

// a · b in 2^-30, rounded down (one unit of error).
inline int32_t product(int32_t a, int32_t b) { return int32_t((int64_t(a) * b) >> VALUE_SHIFT); }

// 1 - x2·i0·(1 - x2·i1·(...)), i the inverses of Taylor's steps: each step
// about a unit of error; with |r| <= π/4 the series end far below a unit.
template <int N>
int32_t horner(int32_t x2, const int32_t (&inverses)[N]) {
    int32_t p = VALUE_ONE;
    for (int i = N - 1; i >= 0; --i) p = VALUE_ONE - product(product(x2, p), inverses[i]);
    return p;
}
// sin r = r·(1 - r²/6·(1 - r²/20·(...))), cos r = 1 - r²/2·(1 - r²/12·(...)).
constexpr int32_t SINE_STEPS[] = {inverse(6), inverse(20), inverse(42), inverse(72), inverse(110)};
constexpr int32_t COSINE_STEPS[] = {inverse(2), inverse(12), inverse(30), inverse(56), inverse(90), inverse(132)};

// trunc(v · 4096) for v in 2^-30; false where v · 4096 lies within MARGIN
// units of 2^-30 of a whole number (the series' error is a few dozen units).
// The value's own width is kept: a 32-bit one costs fewer instructions.
template <uint32_t MARGIN, typename VALUE>
bool truncated_fx12(VALUE v, int32_t& out) {
    using magnitude_type = std::make_unsigned_t<VALUE>;
    constexpr int FRACTION_BITS = VALUE_SHIFT - FX12_SHIFT;
    constexpr magnitude_type FRACTION = (magnitude_type(1) << FRACTION_BITS) - 1;
    const magnitude_type magnitude = v < 0 ? magnitude_type(0) - magnitude_type(v) : magnitude_type(v);
    const magnitude_type fraction = magnitude & FRACTION;
    if (fraction < MARGIN || fraction > FRACTION - MARGIN) return false;
    const int32_t whole = int32_t(magnitude >> FRACTION_BITS);
    out = v < 0 ? -whole : whole;
    return true;
}

// An angle of 0 or more in 2^-SHIFT as k·π/2 + r, |r| <= π/4, r in 2^-30,
// with HALF_PI = π/2 · 2^SHIFT rounded down. k comes from (angle · 2^-31) ·
// (2/π · 2^31), a quarter turn short at most.
struct quarter_turns {
    int64_t k;
    int32_t r30;
};
template <int SHIFT, int64_t HALF_PI>
quarter_turns reduce(uint64_t angle) {
    int64_t k = int64_t(((angle >> 31) * TWO_OVER_PI_Q31) >> SHIFT);
    int64_t r = int64_t(angle) - k * HALF_PI;
    if (r > HALF_PI / 2) r -= HALF_PI, ++k;
    if (r < -HALF_PI / 2) r += HALF_PI, --k;
    return {k, int32_t(r >> (SHIFT - VALUE_SHIFT))};
}

// |x| = mantissa · 2^exponent (|x| < 2^12) in 2^-50, reduced: exact, or
// within 2^-50 where x has finer places.
inline quarter_turns reduce_fixed(uint64_t mantissa, int exponent) {
    const int shift = exponent + ANGLE_SHIFT;
    return reduce<ANGLE_SHIFT, HALF_PI_FIXED>(shift >= 0 ? mantissa << shift : shift > -64 ? mantissa >> -shift : 0);
}

// Angles in 2^-46 (below 2^16 radians): π/2 · 2^46 rounded down is within
// 2^-47 a quarter turn, 2^-32 over fewer than 2^16 of them.
constexpr int WIDE_ANGLE_SHIFT = 46;
constexpr int64_t HALF_PI_WIDE = 110534964875444;

// sin r and cos r in 2^-30.
inline int32_t sine_series(int32_t r30) { return product(r30, horner(product(r30, r30), SINE_STEPS)); }
inline int32_t cosine_series(int32_t r30) { return horner(product(r30, r30), COSINE_STEPS); }

// sin(r + kπ/2): ±sin r or ±cos r, the series of one only.
inline int32_t sine_of(quarter_turns turns) {
    const int32_t sine = turns.k & 1 ? cosine_series(turns.r30) : sine_series(turns.r30);
    return turns.k & 2 ? -sine : sine;
}

}  // namespace

bool sin_cos_fx12(float x, int32_t& sine, int32_t& cosine) {
    // |x| = mantissa · 2^(exponent - 150).
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int exponent = int((bits >> 23) & 0xFF);
    if (exponent == 0 || exponent > 138) return false;  // zero, subnormal, |x| >= 2^12, not finite
    // sin and cos of r + kπ/2.
    const quarter_turns turns = reduce_fixed((bits & 0x7FFFFF) | 0x800000, exponent - 150);
    const int32_t s = sine_series(turns.r30), c = cosine_series(turns.r30);
    int32_t sin_x = s, cos_x = c;
    switch (turns.k & 3) {
    case 1: sin_x = c, cos_x = -s; break;
    case 2: sin_x = -s, cos_x = -c; break;
    case 3: sin_x = -c, cos_x = s; break;
    }
    if (bits >> 31) sin_x = -sin_x;  // sin(-|x|)
    int32_t sin_out, cos_out;
    if (!truncated_fx12<256>(sin_x, sin_out) || !truncated_fx12<256>(cos_x, cos_out)) return false;
    sine = sin_out, cosine = cos_out;
    return true;
}

bool sway_fx12(int64_t angle, int32_t amplitude, int32_t& sway) {
    constexpr int64_t LIMIT = int64_t(1) << 62;
    if (angle <= -LIMIT || angle >= LIMIT || amplitude < 1 || amplitude > 3) return false;
    // sin(-|x|) = -sin |x|.
    const int32_t sine = sine_of(reduce<ANGLE_SHIFT, HALF_PI_FIXED>(uint64_t(angle < 0 ? -angle : angle)));
    // The float on the way moves the value by at most half its last place,
    // 2^-23 (128 units of 2^-30) below 4; the series' error, times 3, is smaller.
    int32_t whole;
    if (!truncated_fx12<512>(int64_t(sine) * amplitude, whole)) return false;
    sway = angle < 0 ? -whole : whole;
    return true;
}

namespace {

// sin x in 2^-30 for x = angle · 2^-46; false unless 0 <= angle < 2^62.
bool wide_sine(int64_t angle, int32_t& sine) {
    if (angle < 0 || angle >= (int64_t(1) << 62)) return false;
    sine = sine_of(reduce<WIDE_ANGLE_SHIFT, HALF_PI_WIDE>(uint64_t(angle)));
    return true;
}

// Whether v (in 2^-30) lies at least 2^-14 from every whole number. The
// series' error times an amplitude up to 512 stays below 2^14 units of
// 2^-30, a wave's angle error below 2^13, and a double formula's roundings
// far below both.
constexpr int64_t WHOLE_MARGIN = int64_t(1) << 16;
bool clear_of_whole(int64_t v) {
    constexpr int64_t FRACTION = (int64_t(1) << VALUE_SHIFT) - 1;
    const int64_t fraction = v & FRACTION;  // above the floor
    return fraction >= WHOLE_MARGIN && fraction <= FRACTION - WHOLE_MARGIN;
}

}  // namespace

bool floor_scaled_sine(int64_t angle, int32_t amplitude, int32_t& value) {
    int32_t sine;
    if (amplitude < 1 || amplitude > MOST_SINE_AMPLITUDE || !wide_sine(angle, sine)) return false;
    const int64_t product = int64_t(sine) * amplitude;  // 2^-30 of a unit
    if (!clear_of_whole(product)) return false;
    value = int32_t(product >> VALUE_SHIFT);
    return true;
}

bool wave_fx(const sine_wave& wave, int32_t elapsed, int32_t& value) {
    int32_t sine;
    if (wave.period_ms < 32 || wave.amplitude < 1 || wave.amplitude > MOST_SINE_AMPLITUDE || elapsed < 0 ||
        elapsed >= MOST_WAVE_MS || !wide_sine(int64_t(elapsed) * wave.angle_per_ms, sine))
        return false;
    const int64_t v = int64_t(sine) * wave.amplitude + wave.offset_30;  // 2^-30 of a unit
    if (!clear_of_whole(v)) return false;
    // Truncated toward zero: v is no whole number.
    const int64_t floor = v >> VALUE_SHIFT;
    value = int32_t(v < 0 ? floor + 1 : floor);
    return true;
}
