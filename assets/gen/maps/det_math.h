// Maths for the offline renderer built from +, -, *, / and sqrt only, so the
// rendered maps come out bit for bit the same on every IEEE-754 machine,
// whatever its maths library. Accurate to about 1e-14, far below one texel.
#pragma once
#include <cmath>

namespace det {

constexpr double PI = 3.14159265358979323846;
constexpr double TWO_PI = 2.0 * PI;
constexpr double DEG = PI / 180.0;  // one degree in radians
// pi/2 split in two so that x - k*pi/2 keeps its low bits (Cody-Waite).
constexpr double HALF_PI_HI = 1.57079632673412561417e+00;
constexpr double HALF_PI_LO = 6.07710050650619224932e-11;

// Taylor series of sin and cos on |r| <= pi/4, Horner form.
inline double sin_poly(double r) {
    const double r2 = r * r;
    double s = 1.0 / 6227020800.0;  // 1/13!
    s = -1.0 / 39916800.0 + r2 * s;
    s = 1.0 / 362880.0 + r2 * s;
    s = -1.0 / 5040.0 + r2 * s;
    s = 1.0 / 120.0 + r2 * s;
    s = -1.0 / 6.0 + r2 * s;
    return r + r * r2 * s;
}

inline double cos_poly(double r) {
    const double r2 = r * r;
    double c = -1.0 / 87178291200.0;  // -1/14!
    c = 1.0 / 479001600.0 + r2 * c;
    c = -1.0 / 3628800.0 + r2 * c;
    c = 1.0 / 40320.0 + r2 * c;
    c = -1.0 / 720.0 + r2 * c;
    c = 1.0 / 24.0 + r2 * c;
    c = -0.5 + r2 * c;
    return 1.0 + r2 * c;
}

// Quadrant k (mod 4) and remainder r of x = k*pi/2 + r.
inline double reduce_quadrant(double x, int& quadrant) {
    const double k = std::floor(x * (2.0 / PI) + 0.5);
    const double r = (x - k * HALF_PI_HI) - k * HALF_PI_LO;
    const long long q = static_cast<long long>(k);
    quadrant = static_cast<int>(((q % 4) + 4) % 4);
    return r;
}

inline double sin(double x) {
    int q = 0;
    const double r = reduce_quadrant(x, q);
    switch (q) {
        case 0: return sin_poly(r);
        case 1: return cos_poly(r);
        case 2: return -sin_poly(r);
        default: return -cos_poly(r);
    }
}

inline double cos(double x) {
    int q = 0;
    const double r = reduce_quadrant(x, q);
    switch (q) {
        case 0: return cos_poly(r);
        case 1: return -sin_poly(r);
        case 2: return -cos_poly(r);
        default: return sin_poly(r);
    }
}

// atan on [0, 1]: two argument halvings bring x below 0.2, where the series
// converges in eleven terms.
inline double atan_unit(double x) {
    x = x / (1.0 + std::sqrt(1.0 + x * x));
    x = x / (1.0 + std::sqrt(1.0 + x * x));
    const double x2 = x * x;
    double sum = 0.0;
    for (int n = 21; n >= 1; n -= 2) sum = 1.0 / n - x2 * sum;
    return 4.0 * x * sum;
}

inline double atan(double x) {
    const double a = std::fabs(x);
    const double r = a <= 1.0 ? atan_unit(a) : PI / 2 - atan_unit(1.0 / a);
    return x < 0.0 ? -r : r;
}

inline double atan2(double y, double x) {
    if (x == 0.0 && y == 0.0) return 0.0;
    if (std::fabs(x) >= std::fabs(y)) {
        const double r = atan(y / x);
        if (x > 0.0) return r;
        return y >= 0.0 ? r + PI : r - PI;
    }
    const double r = -atan(x / y);
    return y > 0.0 ? r + PI / 2 : r - PI / 2;
}

}  // namespace det
