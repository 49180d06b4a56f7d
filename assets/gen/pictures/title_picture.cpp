// The title picture: "Ombrolux" in blackletter over a dark collage of a stone
// wall, a traceried window whose light falls in shafts, and a faded rose.
#include <algorithm>
#include <cmath>

#include "assets/gen/pictures/lettering.h"
#include "assets/gen/pictures/pictures.h"
#include "assets/gen/pictures/roses.h"
#include "assets/gen/pictures/stone.h"

bytes make_title_picture() {
    canvas img(PICTURE_WIDTH, PICTURE_HEIGHT);
    lay_stone_wall(img, 58.0f, 26.0f, 0.2f, 90u);
    // The window, high in the middle, set in a deep splayed reveal under a
    // hood mould; its light falls on the title below.
    canvas reveal(PICTURE_WIDTH, PICTURE_HEIGHT), hood(PICTURE_WIDTH, PICTURE_HEIGHT);
    window_opening(reveal, 160.0f, 98.0f, 80.0f, 100.0f);
    window_opening(hood, 160.0f, 100.0f, 90.0f, 106.0f);
    for (size_t i = 0; i < img.v.size(); ++i) {
        const int y = int(i) / PICTURE_WIDTH;
        img.v[i] = mixf(img.v[i], img.v[i] * 1.6f + 0.06f, clamp01(hood.v[i] - reveal.v[i]));  // lit moulding
        img.v[i] = mixf(img.v[i], 0.06f + 0.1f * float(y) / 100.0f, reveal.v[i] * 0.85f);      // the deep reveal
    }
    canvas window(PICTURE_WIDTH, PICTURE_HEIGHT);
    window_cover(window, 160.0f, 92.0f, 60.0f, 88.0f);
    cast_light_shafts(img, window, 0.3f, 1.0f, 140.0f, 0.9f);
    canvas glow = window;
    blur(glow, 5);
    for (size_t i = 0; i < img.v.size(); ++i) {
        img.v[i] = mixf(img.v[i], 0.97f, window.v[i]);
        img.v[i] += 0.3f * glow.v[i] * (1.0f - window.v[i]);
    }
    // A faded rose, as if painted on the wall long ago and worn away.
    canvas ghost(PICTURE_WIDTH, PICTURE_HEIGHT, 0.0f);
    canvas ghost_cover(PICTURE_WIDTH, PICTURE_HEIGHT);
    draw_rose(ghost, &ghost_cover, {{48, 52}, 56, 0.9f, 0.3f, 1.0f, 91});
    draw_rose(ghost, &ghost_cover, {{278, 70}, 44, 0.8f, -0.6f, 1.0f, 94});
    for (int y = 0; y < PICTURE_HEIGHT; ++y)
        for (int x = 0; x < PICTURE_WIDTH; ++x) {
            const float worn =
                smoothstep(-0.6f, 0.2f, fractal_noise(float(x) / 20.0f, float(y) / 20.0f, 0, 0, 4, 0.5f, 92u));
            img.at(x, y) = mixf(img.at(x, y), 0.1f + 0.35f * ghost.at(x, y), 0.55f * ghost_cover.at(x, y) * worn);
        }
    // The title: a soft dark shadow under white letters with a faint glow.
    canvas title(PICTURE_WIDTH, PICTURE_HEIGHT);
    const float em = 74.0f;
    const std::string text = "Ombrolux";
    const float w = text_width(typeface::blackletter, text, em);
    const float baseline = 160.0f;
    set_text(title, typeface::blackletter, text, em, (PICTURE_WIDTH - w) * 0.5f, baseline);
    canvas shadow(PICTURE_WIDTH, PICTURE_HEIGHT);
    set_text(shadow, typeface::blackletter, text, em, (PICTURE_WIDTH - w) * 0.5f + 3.0f, baseline + 4.0f);
    blur(shadow, 3);
    canvas halo = title;
    blur(halo, 6);
    canvas relief = title;
    blur(relief, 1);
    for (int y = 0; y < PICTURE_HEIGHT; ++y)
        for (int x = 0; x < PICTURE_WIDTH; ++x) {
            float& p = img.at(x, y);
            p *= 1.0f - 0.85f * shadow.at(x, y);
            p += 0.25f * halo.at(x, y);
            const float light = 0.88f + 1.2f * (relief.get(x - 1, y - 1) - relief.get(x + 1, y + 1));
            p = mixf(p, clamp01(light), title.at(x, y));
        }
    // A thin rule with a diamond under the title.
    const float rule_y = baseline + 14.0f;
    draw_capsule(img, {(PICTURE_WIDTH - w) * 0.5f + 20.0f, rule_y}, {PICTURE_WIDTH * 0.5f - 10.0f, rule_y}, 0.6f, 0.6f,
                 0.8f);
    draw_capsule(img, {PICTURE_WIDTH * 0.5f + 10.0f, rule_y}, {(PICTURE_WIDTH + w) * 0.5f - 20.0f, rule_y}, 0.6f, 0.6f,
                 0.8f);
    fill_polygon(img, {{160, rule_y - 4}, {164, rule_y}, {160, rule_y + 4}, {156, rule_y}}, 0.9f);
    // Vignette and grain, as on an old photograph.
    for (int y = 0; y < PICTURE_HEIGHT; ++y)
        for (int x = 0; x < PICTURE_WIDTH; ++x) {
            const float fx = float(x) / PICTURE_WIDTH - 0.5f, fy = float(y) / PICTURE_HEIGHT - 0.5f;
            img.at(x, y) *= 1.0f - 0.9f * (fx * fx + fy * fy);
            img.at(x, y) += 0.035f * grain(x, y, 93u);
        }
    return to_indices(img, 2, 255);
}
