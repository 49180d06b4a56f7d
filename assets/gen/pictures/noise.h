// Deterministic randomness for the artwork: a seeded generator, hashed lattice
// noise that can tile with any integer period, fractal sums of it, and grain.
#pragma once
#include <cstdint>

// splitmix64: the same seed gives the same sequence on every run and machine.
struct rng {
    uint64_t state;
    explicit rng(uint64_t seed) : state(seed) {}
    uint64_t next();
    float uniform();  // 0 <= u < 1
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
    int below(int n) { return int(next() % uint64_t(n)); }
    float gaussish();  // mean 0, about unit spread (sum of uniforms)
};

uint32_t hash3(int32_t x, int32_t y, uint32_t seed);

// Gradient noise in about -1..1. Lattice cells repeat every period_x, period_y
// (0 = no repeat), so noise read at x in [0, period_x) tiles at period_x.
float gradient_noise(float x, float y, int period_x, int period_y, uint32_t seed);

// Sum of `octaves` gradient-noise layers, each twice the frequency and
// `gain` times the amplitude of the one before; periods double with the
// frequency, so the sum tiles like its first layer. Result about -1..1.
float fractal_noise(float x, float y, int period_x, int period_y, int octaves, float gain, uint32_t seed);

// Like fractal_noise but folded (1 - |n|) per layer: sharp ridges, for cracks
// in stone and veins. Result about 0..1.
float ridged_noise(float x, float y, int period_x, int period_y, int octaves, uint32_t seed);

// Photographic grain for one pixel: about -1..1, bell-shaped.
float grain(int x, int y, uint32_t seed);
