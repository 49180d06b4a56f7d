/*
 * Produces repeatable randomness in two ways: rng steps through a sequence, so the order of calls
 * matters, while the noise functions hash coordinates and a seed, so they give the same value in
 * any order. Gradient noise blends the four corners of a lattice cell, and the fractal and ridged
 * sums layer it at doubling frequencies.
 */
#include "assets/gen/pictures/noise.h"

#include <cmath>

uint64_t rng::next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Keeps the top 24 bits, which a float holds exactly, so the largest result stays just below 1.
float rng::uniform() { return float(next() >> 40) * (1.0f / 16777216.0f); }

// Four uniforms have mean 2 and spread about 0.58; the scaling brings that near 1, with limits of
// ±3.4.
float rng::gaussish() { return (uniform() + uniform() + uniform() + uniform() - 2.0f) * 1.7f; }

uint32_t hash3(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = seed * 0x27D4EB2Du ^ uint32_t(x) * 0x85EBCA6Bu ^ uint32_t(y) * 0xC2B2AE35u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

namespace {
// The remainder keeps the sign in C++, so cell -1 with period 8 gives -1 and is lifted to 7.
int wrap_cell(int i, int period) {
    if (period <= 0) return i;
    i %= period;
    return i < 0 ? i + period : i;
}

// Dot product of the lattice point's pseudo-random unit gradient with (dx, dy).
float lattice_dot(int ix, int iy, float dx, float dy, uint32_t seed) {
    const float angle = float(hash3(ix, iy, seed) & 0xFFFFu) * (6.2831853f / 65536.0f);
    return std::cos(angle) * dx + std::sin(angle) * dy;
}

// Slope and curvature are zero at 0 and 1, so neighbouring cells join without a crease.
float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
}  // namespace

float gradient_noise(float x, float y, int period_x, int period_y, uint32_t seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int x0 = int(fx), y0 = int(fy);
    const float dx = x - fx, dy = y - fy;
    // Only the hashed corner indices wrap; dx and dy stay local. With period 8, the right
    // neighbour of column 7 is column 0.
    const int ax = wrap_cell(x0, period_x), bx = wrap_cell(x0 + 1, period_x);
    const int ay = wrap_cell(y0, period_y), by = wrap_cell(y0 + 1, period_y);
    const float n00 = lattice_dot(ax, ay, dx, dy, seed);
    const float n10 = lattice_dot(bx, ay, dx - 1.0f, dy, seed);
    const float n01 = lattice_dot(ax, by, dx, dy - 1.0f, seed);
    const float n11 = lattice_dot(bx, by, dx - 1.0f, dy - 1.0f, seed);
    const float u = fade(dx), v = fade(dy);
    const float top = n00 + (n10 - n00) * u;
    const float bottom = n01 + (n11 - n01) * u;
    return (top + (bottom - top) * v) * 1.4142f;
}

// Needs at least one octave, or norm stays zero. Each layer gets its own seed, and a period of 0
// stays 0 when doubled.
float fractal_noise(float x, float y, int period_x, int period_y, int octaves, float gain, uint32_t seed) {
    float sum = 0.0f, amplitude = 1.0f, norm = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * gradient_noise(x, y, period_x, period_y, seed + uint32_t(o) * 101u);
        norm += amplitude;
        amplitude *= gain;
        x *= 2.0f;
        y *= 2.0f;
        period_x *= 2;
        period_y *= 2;
    }
    return sum / norm;
}

float ridged_noise(float x, float y, int period_x, int period_y, int octaves, uint32_t seed) {
    float sum = 0.0f, amplitude = 1.0f, norm = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        // Peaks at 1 where the noise crosses zero; squaring then narrows the ridge.
        const float n = 1.0f - std::fabs(gradient_noise(x, y, period_x, period_y, seed + uint32_t(o) * 131u));
        sum += amplitude * n * n;
        norm += amplitude;
        amplitude *= 0.5f;
        x *= 2.0f;
        y *= 2.0f;
        period_x *= 2;
        period_y *= 2;
    }
    return sum / norm;
}

float grain(int x, int y, uint32_t seed) {
    const uint32_t h = hash3(x, y, seed);
    const float a = float(h & 0x3FFu), b = float((h >> 10) & 0x3FFu), c = float((h >> 20) & 0x3FFu);
    // Three 10-bit values average 1534.5 in total. Extremes reach about ±1.73, but they are rare.
    return (a + b + c - 1534.5f) / 886.0f;
}
