// The three wide strips of the intro, interlude and outro: 512×80 collages
// that wrap seamlessly at column 512 (every shape and noise here tiles).
#include <algorithm>
#include <cmath>

#include "assets/gen/pictures/pictures.h"
#include "assets/gen/pictures/roses.h"
#include "assets/gen/pictures/stone.h"
#include "assets/gen/pictures/trees.h"

namespace {
canvas strip_canvas() {
    canvas c(STRIP_WIDTH, STRIP_HEIGHT);
    c.wrap_x = true;
    return c;
}

// Tiling vertical falloff and grain shared by all strips: darker towards the
// top and bottom edges, like light on a band of film.
bytes finish_strip(canvas& img, uint32_t seed) {
    for (int y = 0; y < STRIP_HEIGHT; ++y)
        for (int x = 0; x < STRIP_WIDTH; ++x) {
            const float fy = float(y) / STRIP_HEIGHT - 0.5f;
            img.at(x, y) *= 1.0f - 1.1f * fy * fy;
            img.at(x, y) += 0.03f * grain(x, y, seed);
        }
    return to_indices(img, 2, 255);
}

// Strip 1: an arcade of traceried windows in a stone wall, light slanting
// through each.
bytes arcade_strip() {
    canvas img = strip_canvas();
    lay_stone_wall(img, 64.0f, 20.0f, 0.22f, 301u);
    // Each window sits in a deep reveal under a lit hood mould.
    canvas reveals = strip_canvas(), hoods = strip_canvas();
    for (int k = 0; k < 4; ++k) {
        window_opening(reveals, 64.0f + 128.0f * float(k), 62.0f, 46.0f, 60.0f);
        window_opening(hoods, 64.0f + 128.0f * float(k), 63.0f, 52.0f, 64.0f);
    }
    for (size_t i = 0; i < img.v.size(); ++i) {
        img.v[i] = mixf(img.v[i], img.v[i] * 1.6f + 0.05f, clamp01(hoods.v[i] - reveals.v[i]));
        img.v[i] = mixf(img.v[i], 0.06f, reveals.v[i] * 0.85f);
    }
    canvas windows = strip_canvas();
    for (int k = 0; k < 4; ++k) window_cover(windows, 64.0f + 128.0f * float(k), 58.0f, 34.0f, 52.0f);
    cast_light_shafts(img, windows, 0.8f, 1.0f, 70.0f, 0.7f);
    canvas glow = windows;
    blur(glow, 4);
    for (size_t i = 0; i < img.v.size(); ++i) img.v[i] = mixf(img.v[i] + 0.3f * glow.v[i], 0.96f, windows.v[i]);
    return finish_strip(img, 311u);
}

// Strip 2: bare trees and briars with dried roses against a pale sky; light
// enough that the dark worms crawling over it stand out.
bytes briar_strip() {
    canvas img = strip_canvas();
    for (int y = 0; y < STRIP_HEIGHT; ++y)
        for (int x = 0; x < STRIP_WIDTH; ++x)
            img.at(x, y) =
                0.8f + 0.1f * float(y) / STRIP_HEIGHT +
                0.04f * fractal_noise(float(x) / 64.0f, float(y) / 40.0f, STRIP_WIDTH / 64, 0, 4, 0.5f, 321u);
    canvas trees = strip_canvas();
    rng r(322);
    for (int k = 0; k < 7; ++k) {
        const tree_style s{r.range(60.0f, 90.0f), r.range(1.8f, 2.6f), r.range(0.5f, 0.8f), 0.04f, 0.15f, 9, 0.2f};
        const point foot{(float(k) + r.range(0.2f, 0.8f)) * STRIP_WIDTH / 7.0f, 86.0f};
        grow_tree(trees, foot, s, r.next());
    }
    for (size_t i = 0; i < img.v.size(); ++i) img.v[i] = mixf(img.v[i], 0.45f, clamp01(trees.v[i]));
    // A briar runs along the foot of the strip with roses on it.
    for (int k = 0; k < 8; ++k) {
        const float x = 64.0f * float(k);
        draw_stem(img, nullptr, {x, 70}, {x + 20, 50}, {x + 44, 80}, {x + 64, 70}, 1.8f, 0.75f, r.next());
    }
    for (int k = 0; k < 5; ++k) {
        const float x = (float(k) + 0.5f) * STRIP_WIDTH / 5.0f;
        const rose_pose pose{
            {x, 60.0f + r.range(-6.0f, 6.0f)}, r.range(17.0f, 21.0f), 0.75f, r.range(-0.5f, 0.5f), 0.95f, r.next()};
        draw_shadow(img, pose.centre + point{4, 5}, pose.radius * 1.3f, 0.75f);
        for (int l = 0; l < 5; ++l)
            draw_shaded_leaf(img, nullptr, pose.centre, float(l) * 1.2566f + 0.4f, pose.radius * 1.25f,
                             pose.radius * 0.16f, 0.55f);
        draw_rose(img, nullptr, pose);
    }
    return finish_strip(img, 331u);
}

// Strip 3: a night of mist and moon over a row of pointed arches, the ruin
// of a cloister, with bare trees between them.
bytes cloister_strip() {
    canvas img = strip_canvas();
    for (int y = 0; y < STRIP_HEIGHT; ++y)
        for (int x = 0; x < STRIP_WIDTH; ++x) {
            const float mist = fractal_noise(float(x) / 64.0f, float(y) / 16.0f, STRIP_WIDTH / 64, 0, 4, 0.55f, 341u);
            img.at(x, y) = 0.18f + 0.3f * float(y) / STRIP_HEIGHT + 0.08f * mist;
        }
    // The moon with a soft halo.
    draw_glow(img, {120, 17}, 60.0f, 0.55f, 0.5f);
    draw_disc(img, {120, 17}, 10.0f, 0.92f);
    for (int y = 6; y < 28; ++y)
        for (int x = 108; x < 132; ++x)
            if (std::hypot(float(x) - 120.0f, float(y) - 17.0f) < 10.0f)
                img.at(x, y) -=
                    0.12f *
                    smoothstep(0.2f, 0.7f, fractal_noise(float(x) / 6.0f, float(y) / 6.0f, 0, 0, 3, 0.5f, 342u));
    canvas ruin = strip_canvas();
    for (int y = 36; y < STRIP_HEIGHT; ++y)
        for (int x = 0; x < STRIP_WIDTH; ++x) ruin.at(x, y) = 1.0f;
    canvas arches = strip_canvas();
    for (int k = 0; k < 8; ++k) window_cover(arches, 32.0f + 64.0f * float(k), 86.0f, 44.0f, 58.0f);
    for (size_t i = 0; i < ruin.v.size(); ++i) ruin.v[i] = std::max(0.0f, ruin.v[i] - arches.v[i]);
    canvas trees = strip_canvas();
    rng r(343);
    for (int k = 0; k < 4; ++k) {
        const tree_style s{r.range(70.0f, 100.0f), r.range(2.0f, 3.0f), r.range(0.5f, 0.8f), 0.03f, 0.18f, 9, 0.2f};
        const point foot{64.0f + 128.0f * float(k) + r.range(-8.0f, 8.0f), 86.0f};
        grow_tree(trees, foot, s, r.next());
    }
    for (size_t i = 0; i < img.v.size(); ++i) {
        const int x = int(i % STRIP_WIDTH), y = int(i / STRIP_WIDTH);
        const float stone =
            0.1f + 0.05f * fractal_noise(float(x) / 16.0f, float(y) / 16.0f, STRIP_WIDTH / 16, 0, 3, 0.5f, 344u);
        img.v[i] = mixf(img.v[i], stone, ruin.v[i]);
        img.v[i] = mixf(img.v[i], 0.04f, clamp01(trees.v[i]));
    }
    return finish_strip(img, 351u);
}
}  // namespace

bytes make_strip(int number) {
    switch (number) {
        case 1:
            return arcade_strip();
        case 2:
            return briar_strip();
        default:
            return cloister_strip();
    }
}
