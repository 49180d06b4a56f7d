#include "core/portable_math.h"

#include <cmath>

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
