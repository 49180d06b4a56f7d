/*
 * Paints a block wall pixel by pixel, builds pointed-window masks by testing sample points against
 * arcs, and brightens an image by marching through such a mask. The mask must be finished before
 * cast_light_shafts reads it, and the wall laid before the light is added, since lay_stone_wall
 * overwrites every pixel. On a canvas with wrap_x set, block columns and noise cells are counted
 * in whole numbers across the width.
 */
#include "assets/gen/pictures/stone.h"

#include <algorithm>
#include <cmath>

void lay_stone_wall(canvas& img, float block_w, float block_h, float tone, uint32_t seed) {
    // Blocks per course, or 0 for no wrapping. Only the count is rounded, not block_w, so the
    // courses meet at the seam when block_w divides the width: 512 / 64 gives 8.
    const int period = img.wrap_x ? int(std::lround(float(img.width) / block_w)) : 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const float fy = float(y) / block_h;
            const int row = int(std::floor(fy));
            // Every other course is laid half a block along.
            const float fx = float(x) / block_w + ((row & 1) ? 0.5f : 0.0f);
            int col = int(std::floor(fx));
            // In a shifted course the last half block has column 8 of 8, which becomes 0, so it
            // gets the same hash and tone as the half block at the left edge.
            if (period > 0) col = ((col % period) + period) % period;
            const float ux = fx - std::floor(fx), uy = fy - float(row);
            const uint32_t h = hash3(col, row, seed);
            const float block_tone = tone * (0.8f + 0.4f * float(h & 0xFF) / 255.0f);
            // Mortar joints: dark, a little rounded at the block edges.
            const float ex = std::min(ux, 1.0f - ux) * block_w, ey = std::min(uy, 1.0f - uy) * block_h;
            const float joint = smoothstep(0.4f, 2.2f, std::min(ex, ey));
            // Noise cells of about 18 pixels, a whole number of them across a
            // wrapping canvas so the texture tiles too.
            const int pn = img.wrap_x ? std::max(1, int(std::lround(float(img.width) / 18.0f))) : 0;
            // The cell is stretched to fit the whole count: a width of 512 gives 28 cells of about
            // 18.29 pixels.
            const float cell = pn > 0 ? float(img.width) / float(pn) : 18.0f;
            const float px = float(x) / cell, py = float(y) / cell;
            const float grainy = fractal_noise(px, py, pn, 0, 5, 0.55f, seed + 1u);
            const float cracks = ridged_noise(px, py, pn, 0, 3, seed + 2u);
            float v = block_tone * (1.0f + 0.25f * grainy) * (0.55f + 0.45f * joint);
            v *= 1.0f - 0.35f * smoothstep(0.82f, 0.97f, cracks);
            // Worn edges catch the light from above.
            v += 0.06f * tone * smoothstep(2.5f, 0.5f, uy * block_h) * joint;
            img.at(x, y) = v;
        }
}

namespace {
void arch_window(canvas& mask, float cx, float sill, float width, float height, bool tracery);
}  // namespace

void window_cover(canvas& mask, float cx, float sill, float width, float height) {
    arch_window(mask, cx, sill, width, height, true);
}

void window_opening(canvas& mask, float cx, float sill, float width, float height) {
    arch_window(mask, cx, sill, width, height, false);
}

namespace {
void arch_window(canvas& mask, float cx, float sill, float width, float height, bool tracery) {
    const float half = width * 0.5f;
    // The arch springs at `spring` above the sill; each side's arc is centred
    // on the opposite jamb, which gives the pointed head.
    const float spring = sill - (height - width * 0.866f);
    // Tests a point against one pointed arch standing on the shared sill. Y grows downwards: below
    // the spring the jambs alone decide, above it the point must lie inside both arcs.
    auto in_lancet = [&](float px, float py, float lcx, float lhalf, float lspring) {
        if (std::fabs(px - lcx) > lhalf) return false;
        if (py > sill) return false;
        if (py >= lspring) return true;
        const float r = 2.0f * lhalf;
        const float dl = std::hypot(px - (lcx - lhalf), py - lspring);
        const float dr = std::hypot(px - (lcx + lhalf), py - lspring);
        return dl < r && dr < r;
    };
    const float top = sill - height;
    for (int y = std::max(0, int(top) - 1); y <= std::min(mask.height - 1, int(sill) + 1); ++y)
        for (int x = std::max(0, int(cx - half) - 1); x <= std::min(mask.width - 1, int(cx + half) + 1); ++x) {
            int hits = 0;
            // Four samples at offsets 0.25 and 0.75 in each direction smooth the edges: two hits
            // give a coverage of 0.5.
            for (int s = 0; s < 4; ++s) {
                const float px = float(x) + (float(s & 1) + 0.5f) * 0.5f, py = float(y) + (float(s >> 1) + 0.5f) * 0.5f;
                if (!in_lancet(px, py, cx, half, spring)) continue;
                if (!tracery) {
                    ++hits;
                    continue;
                }
                // Tracery: a mullion, two small lancets' heads and a round eye.
                const float lh = half * 0.5f - width * 0.04f;
                const bool left = in_lancet(px, py, cx - half * 0.5f, lh, spring + width * 0.1f);
                const bool right = in_lancet(px, py, cx + half * 0.5f, lh, spring + width * 0.1f);
                const float eye_y = spring - width * 0.38f;
                const float eye = std::hypot(px - cx, py - eye_y);
                // Light passes within 0.165 widths of the eye's centre, except along four diagonal
                // spokes. Adding 6.2832 keeps the angle positive, because fmod keeps the sign of
                // its first argument.
                const bool in_eye =
                    eye < width * 0.2f && std::fabs(eye - width * 0.2f) > width * 0.035f &&
                    std::fabs(std::fmod(std::atan2(py - eye_y, px - cx) + 6.2832f, 1.5708f) - 0.785f) > 0.12f;
                // Leaded panes: thin bars every so often.
                const bool lead = std::fmod(py, width * 0.22f) < 0.7f && py > spring;
                if ((left || right || in_eye) && !lead) ++hits;
            }
            if (hits) mask.blend(x, y, 1.0f, float(hits) / 4.0f);
        }
}
}  // namespace

void cast_light_shafts(canvas& img, const canvas& window, float dx, float dy, float length, float strength) {
    // Normalising makes `length` a distance in pixels; the direction must not be (0, 0).
    const float norm = std::sqrt(dx * dx + dy * dy);
    dx /= norm;
    dy /= norm;
    constexpr int STEPS = 48;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // March back towards the window and gather its light.
            float sum = 0.0f;
            for (int i = 1; i <= STEPS; ++i) {
                const float t = length * float(i) / STEPS;
                const float w = window.sample(float(x) + 0.5f - dx * t, float(y) + 0.5f - dy * t);
                // Nearer samples weigh more, down to 0 at the last step. The weights add up to
                // 23.5, so dividing by STEPS * 0.5 = 24 below brings a fully lit path to about
                // 0.98.
                sum += w * (1.0f - float(i) / STEPS);
            }
            const int dn = img.wrap_x ? img.width / 8 : 0;
            const float dcell = dn > 0 ? float(img.width) / float(dn) : 8.0f;
            const float dust = 0.8f + 0.2f * fractal_noise(float(x) / dcell, float(y) / dcell, dn, 0, 2, 0.5f, 404u);
            const float add = strength * sum / (STEPS * 0.5f) * dust;
            // Bright pixels gain less: one at 0 takes all of `add`, one at 1 only half. The result
            // is not clamped here. Writing in place works because the march reads `window`, which
            // must therefore be a different canvas from `img`.
            img.at(x, y) = img.at(x, y) + add * (1.0f - img.at(x, y) * 0.5f);
        }
}
