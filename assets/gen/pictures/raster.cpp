/*
 * Implements edge handling, blending, blur and index conversion for the greyscale canvas. Edges
 * are treated differently for reads and writes: on an axis that does not wrap, get repeats the
 * border pixel, which sample relies on, while blend and scale go through pixel_or_null and drop
 * the write.
 */
#include "assets/gen/pictures/raster.h"

#include <cmath>

namespace {
// The remainder keeps the sign of i, so -1 with n = 8 gives -1 and is lifted to 7. n must not be
// zero.
int wrap_index(int i, int n) {
    i %= n;
    return i < 0 ? i + n : i;
}
int clamp_index(int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }
}  // namespace

float canvas::get(int x, int y) const {
    x = wrap_x ? wrap_index(x, width) : clamp_index(x, width);
    y = wrap_y ? wrap_index(y, height) : clamp_index(y, height);
    return at(x, y);
}

float canvas::sample(float x, float y) const {
    const float fx = x - 0.5f, fy = y - 0.5f;
    // floor, not a plain cast, keeps the weights in range left of the first centre: x = 0.2 gives
    // x0 = -1 and tx = 0.7.
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const float tx = fx - float(x0), ty = fy - float(y0);
    const float top = mixf(get(x0, y0), get(x0 + 1, y0), tx);
    const float bottom = mixf(get(x0, y0 + 1), get(x0 + 1, y0 + 1), tx);
    return mixf(top, bottom, ty);
}

float* canvas::pixel_or_null(int x, int y) {
    if (wrap_x)
        x = wrap_index(x, width);
    else if (x < 0 || x >= width)
        return nullptr;
    if (wrap_y)
        y = wrap_index(y, height);
    else if (y < 0 || y >= height)
        return nullptr;
    return &at(x, y);
}

void canvas::blend(int x, int y, float value, float amount) {
    if (float* p = pixel_or_null(x, y)) *p += (value - *p) * amount;
}

void canvas::scale(int x, int y, float factor) {
    if (float* p = pixel_or_null(x, y)) *p *= factor;
}

namespace {
// One running-sum pass along a line of n values spaced `stride` apart.
void box_line(float* line, int n, size_t stride, int radius, bool wraps, std::vector<float>& tmp) {
    tmp.resize(size_t(n));
    // Results go to tmp first because later windows still read the old values of the line.
    auto read = [&](int i) { return line[size_t(wraps ? wrap_index(i, n) : clamp_index(i, n)) * stride]; };
    float sum = 0.0f;
    for (int i = -radius; i <= radius; ++i) sum += read(i);
    const float inv = 1.0f / float(2 * radius + 1);
    for (int i = 0; i < n; ++i) {
        tmp[size_t(i)] = sum * inv;
        // Slides the window from i to i + 1, so the cost per pixel does not grow with radius.
        sum += read(i + radius + 1) - read(i - radius);
    }
    for (int i = 0; i < n; ++i) line[size_t(i) * stride] = tmp[size_t(i)];
}
}  // namespace

void blur(canvas& c, int radius) {
    if (radius <= 0) return;
    std::vector<float> tmp;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < c.height; ++y) box_line(&c.at(0, y), c.width, 1, radius, c.wrap_x, tmp);
        for (int x = 0; x < c.width; ++x) box_line(&c.at(x, 0), c.height, size_t(c.width), radius, c.wrap_y, tmp);
    }
}

bytes to_indices(const canvas& c, int lo, int hi) {
    bytes out(c.v.size());
    for (size_t i = 0; i < c.v.size(); ++i) {
        const float t = clamp01(c.v[i]);
        // With 2..255, 0.5 becomes 128.5 and rounds to 129. lo and hi must fit in a byte.
        out[i] = uint8_t(std::lround(float(lo) + t * float(hi - lo)));
    }
    return out;
}
