// The rose frame laid over the letter scene: a dark carved border wreathed in
// roses, leaves and curling tendrils. Index 255 is reserved for see-through
// (the middle and the gaps); the artwork itself stops at 254.
#include <algorithm>
#include <cmath>

#include "assets/gen/pictures/pictures.h"
#include "assets/gen/pictures/roses.h"
#include "assets/gen/pictures/scrolls.h"

namespace {
constexpr float SEE_THROUGH_SHARE = 0.57f;
constexpr float OPAQUE_COVER = 0.5f;  // at least this much ink makes a pixel part of the frame
constexpr size_t MIN_OPENING = 12;    // smaller see-through specks are filled in

// Fills see-through regions smaller than MIN_OPENING (4-connected) with the
// artwork under them, so the frame has only real openings.
void fill_specks(bytes& out, const canvas& img) {
    std::vector<int> seen(out.size(), 0), region, stack;
    for (size_t start = 0; start < out.size(); ++start) {
        if (out[start] != SEE_THROUGH || seen[start]) continue;
        region.clear();
        stack.assign(1, int(start));
        seen[start] = 1;
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            region.push_back(p);
            const int x = p % PICTURE_WIDTH, y = p / PICTURE_WIDTH;
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : next) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= PICTURE_WIDTH || n[1] >= PICTURE_HEIGHT) continue;
                const size_t q = size_t(n[1]) * PICTURE_WIDTH + size_t(n[0]);
                if (out[q] == SEE_THROUGH && !seen[q]) {
                    seen[q] = 1;
                    stack.push_back(int(q));
                }
            }
        }
        if (region.size() >= MIN_OPENING) continue;
        for (int p : region) out[size_t(p)] = uint8_t(std::clamp(std::lround(img.v[size_t(p)] * 200.0f), 2L, 254L));
    }
}

// Coverage of the carved border band: everything outside a rounded rectangle
// inset by `inset` pixels, with scalloped inner edge.
float band_cover(int x, int y, float inset) {
    const float px = float(x) + 0.5f, py = float(y) + 0.5f;
    const float hx = PICTURE_WIDTH * 0.5f - inset, hy = PICTURE_HEIGHT * 0.5f - inset;
    const float corner = 26.0f;
    const float qx = std::fabs(px - PICTURE_WIDTH * 0.5f) - (hx - corner);
    const float qy = std::fabs(py - PICTURE_HEIGHT * 0.5f) - (hy - corner);
    const float outside = std::sqrt(std::max(qx, 0.0f) * std::max(qx, 0.0f) + std::max(qy, 0.0f) * std::max(qy, 0.0f)) +
                          std::min(std::max(qx, qy), 0.0f) - corner;
    // Scallops along the inner edge, one every 16 pixels of the perimeter.
    const float scallop = 2.0f * std::fabs(std::sin((px + py) * 3.14159f / 16.0f));
    return clamp01(outside + scallop + 0.5f);
}

float see_through_share(const canvas& ink, float inset) {
    size_t open = 0;
    for (int y = 0; y < PICTURE_HEIGHT; ++y)
        for (int x = 0; x < PICTURE_WIDTH; ++x) open += std::max(ink.at(x, y), band_cover(x, y, inset)) < OPAQUE_COVER;
    return float(open) / float(PICTURE_WIDTH * PICTURE_HEIGHT);
}
}  // namespace

bytes make_rose_frame() {
    canvas img(PICTURE_WIDTH, PICTURE_HEIGHT);
    canvas ink(PICTURE_WIDTH, PICTURE_HEIGHT);
    rng r(1818);
    // Tendrils first, so the roses and leaves sit on top of them.
    canvas tendrils(PICTURE_WIDTH, PICTURE_HEIGHT);
    const point sprouts[] = {{60, 22},   {118, 16},  {202, 16}, {260, 22}, {60, 178}, {118, 184},
                             {202, 184}, {260, 178}, {18, 62},  {18, 138}, {302, 62}, {302, 138}};
    for (const point& p : sprouts) {
        const float inward = std::atan2(PICTURE_WIDTH * 0.5f - p.x, -(PICTURE_HEIGHT * 0.5f - p.y));
        const float length = r.range(38.0f, 50.0f);
        const float curl = r.uniform() < 0.5f ? -1.0f : 1.0f;
        const scroll_style s{length, 1.6f, curl * r.range(2.0f, 2.6f), 1, 0.6f};
        draw_scroll(tendrils, p, inward + r.range(-0.5f, 0.5f), s, r);
    }
    for (size_t i = 0; i < img.v.size(); ++i) {
        img.v[i] = mixf(img.v[i], 0.55f, tendrils.v[i]);
        ink.v[i] = std::max(ink.v[i], tendrils.v[i]);
    }
    // A vine runs along each side from corner to corner, leaves alternating.
    const point corners[4] = {{22, 20}, {298, 20}, {298, 180}, {22, 180}};
    for (int k = 0; k < 4; ++k) {
        const point a = corners[k], b = corners[(k + 1) % 4];
        const point d = b - a, n{-d.y * 0.08f, d.x * 0.08f};
        draw_stem(img, &ink, a, a + d * 0.33f + n, a + d * 0.66f - n, b, 2.6f, 0.7f, r.next());
        const int leaves = k % 2 == 0 ? 7 : 4;
        for (int i = 1; i < leaves; ++i) {
            const float t = float(i) / float(leaves);
            const point at = a + d * t + n * (std::sin(t * 6.2832f) * 0.9f);
            const float along = std::atan2(d.x, -d.y);
            const float turn = (i & 1 ? 1.0f : -1.0f) * r.range(0.7f, 1.1f);
            const float length = r.range(16.0f, 22.0f);
            const float width = r.range(5.0f, 7.0f);
            draw_shaded_leaf(img, &ink, at, along + turn, length, width, 0.62f);
        }
    }
    // Roses: large ones in the corners, smaller ones in the middle of each side.
    const rose_pose roses[] = {
        {{26, 24}, 27, 0.9f, 0.6f, 0.92f, 81},   {{294, 24}, 27, 0.85f, -0.7f, 0.9f, 82},
        {{294, 176}, 28, 0.9f, 0.2f, 0.92f, 83}, {{26, 176}, 27, 0.85f, -0.3f, 0.9f, 84},
        {{160, 12}, 17, 0.7f, 0.0f, 0.86f, 85},  {{160, 188}, 17, 0.7f, 0.0f, 0.86f, 86},
        {{11, 100}, 15, 0.7f, 1.57f, 0.84f, 87}, {{309, 100}, 15, 0.7f, 1.57f, 0.84f, 88},
    };
    for (const rose_pose& pose : roses) {
        for (int k = 0; k < 5; ++k)
            draw_shaded_leaf(img, &ink, pose.centre, float(k) * 1.2566f + r.range(0.0f, 0.5f), pose.radius * 1.35f,
                             pose.radius * 0.3f, 0.55f);
        draw_rose(img, &ink, pose);
    }
    // Size the carved band so the see-through share comes out as wanted.
    float lo = 0.0f, hi = 60.0f;
    for (int i = 0; i < 20; ++i) {
        const float mid = 0.5f * (lo + hi);
        (see_through_share(ink, mid) > SEE_THROUGH_SHARE ? lo : hi) = mid;
    }
    const float inset = 0.5f * (lo + hi);
    bytes out(img.v.size());
    for (int y = 0; y < PICTURE_HEIGHT; ++y)
        for (int x = 0; x < PICTURE_WIDTH; ++x) {
            const size_t i = size_t(y) * PICTURE_WIDTH + x;
            const float band = band_cover(x, y, inset);
            if (std::max(ink.v[i], band) < OPAQUE_COVER) {
                out[i] = SEE_THROUGH;
                continue;
            }
            // The band: dark carved wood with a faint grain and a lit bevel
            // along its inner edge.
            const float wood = 0.13f + 0.05f * fractal_noise(float(x) / 40.0f, float(y) / 4.0f, 0, 0, 4, 0.6f, 12u);
            const float bevel = band_cover(x, y, inset + 2.0f) < 1.0f ? 0.25f : 0.0f;
            float v = mixf(wood + bevel, img.v[i], clamp01(ink.v[i]));
            // A dark outline where the ink meets the opening reads as a cut edge.
            if (ink.v[i] < 0.95f && band < 0.5f) v *= 0.55f;
            v += 0.02f * grain(x, y, 23u);
            out[i] = uint8_t(std::clamp(std::lround(v * 254.0f), 2L, long(SEE_THROUGH - 1)));
        }
    fill_specks(out, img);
    return out;
}
