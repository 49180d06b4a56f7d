// The picture generator's drawing surface: a float greyscale canvas (0 black ..
// 1 white) with optional wrap-around in x and y, and the plain operations every
// picture shares (blending, blur, levels, conversion to palette indices).
#pragma once
#include <cstdint>
#include <vector>

#include "assets/gen/common/gen_common.h"

struct canvas {
    int width = 0;
    int height = 0;
    bool wrap_x = false;  // drawing past the right edge lands on the left (tiles, strips)
    bool wrap_y = false;
    std::vector<float> v;

    canvas() = default;
    canvas(int w, int h, float fill = 0.0f) : width(w), height(h), v(size_t(w) * h, fill) {}
    float& at(int x, int y) { return v[size_t(y) * width + x]; }
    float at(int x, int y) const { return v[size_t(y) * width + x]; }
    // Reads with the canvas's own wrap rule; clamps on axes that do not wrap.
    float get(int x, int y) const;
    // Bilinear read at a continuous position (pixel centres at integer + 0.5).
    float sample(float x, float y) const;
    // Blends `value` into the pixel with weight `amount` (0..1), honouring wrap;
    // pixels outside a non-wrapping canvas are ignored.
    void blend(int x, int y, float value, float amount);
    // Multiplies the pixel by `factor`, honouring wrap.
    void scale(int x, int y, float factor);
    // The pixel at (x, y) after the canvas's wrapping, or nullptr when it lies outside.
    float* pixel_or_null(int x, int y);
};

inline float clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }
inline float mixf(float a, float b, float t) { return a + (b - a) * t; }
inline float smoothstep(float e0, float e1, float x) {
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

// Separable box blur, three passes (close to a Gaussian of sigma ~ radius);
// wraps on the canvas's wrapping axes and clamps on the others.
void blur(canvas& c, int radius);

// Palette indices: 0..1 mapped to lo..hi with rounding.
bytes to_indices(const canvas& c, int lo = 0, int hi = 255);
