// The rose picture behind the letter scene: dried roses laid on pale linen,
// kept light overall so that the black letters read against it.
#include <cmath>

#include "assets/gen/pictures/pictures.h"
#include "assets/gen/pictures/roses.h"

namespace {
void lay_linen(canvas& img) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // The brightest point sits left of and above the middle, so the bottom right corner
            // darkens most, to about 0.63 of full brightness.
            const float fx = float(x) / float(img.width) - 0.42f, fy = float(y) / float(img.height) - 0.4f;
            const float vignette = 1.0f - 0.35f * (fx * fx * 1.4f + fy * fy * 1.6f);
            const float cloth = 0.012f * std::sin(float(x) * 2.2f) + 0.012f * std::sin(float(y) * 2.05f);
            const float folds = 0.04f * fractal_noise(float(x) / 70.0f, float(y) / 50.0f, 0, 0, 4, 0.5f, 31u);
            img.at(x, y) = (0.86f + folds + cloth) * vignette;
        }
}

struct laid_rose {
    rose_pose pose;
    point stem_end;  // where its stem leaves the picture
    // Shifts the stem's middle by (bend, -bend / 2): positive values push it right and up.
    float stem_bend;
};
}  // namespace

// Paints back to front: linen, all rose shadows, all stems with their leaves, then sepals and
// heads. Separate loops keep one rose's shadow or stem from landing on another's head.
bytes make_rose_picture() {
    canvas img(PICTURE_WIDTH, PICTURE_HEIGHT);
    lay_linen(img);
    const laid_rose roses[] = {
        {{{92, 64}, 40, 0.82f, 0.5f, 0.86f, 71}, {-20, 190}, 30},
        {{{238, 128}, 44, 0.74f, -0.4f, 0.9f, 72}, {340, 230}, -20},
        {{{178, 44}, 27, 0.62f, 1.2f, 0.82f, 73}, {330, -20}, 25},
        {{{128, 160}, 31, 0.7f, 0.3f, 0.84f, 74}, {60, 230}, -30},
        {{{30, 118}, 22, 0.55f, 1.7f, 0.8f, 75}, {-40, 60}, 20},
    };
    // One generator feeds stems, leaves and fallen petals in turn, so adding, removing or
    // reordering a draw changes everything after it.
    rng r(700);
    for (const laid_rose& lr : roses) draw_shadow(img, lr.pose.centre + point{7, 9}, lr.pose.radius * 1.35f, 0.72f);
    for (const laid_rose& lr : roses) {
        const point c = lr.pose.centre, e = lr.stem_end;
        // Serves as both inner control points. The first rose has its midpoint at (36, 127), and a
        // bend of 30 moves this to (66, 112).
        const point mid = (c + e) * 0.5f + point{lr.stem_bend, -lr.stem_bend * 0.5f};
        draw_stem(img, nullptr, c, mid, mid, e, 3.2f, 0.8f, r.next());
        for (int k = 0; k < 3; ++k) {
            const float t = 0.3f + 0.18f * float(k);
            // Half the bend offset keeps the leaf bases near the curved stem instead of on the
            // straight line from c to e.
            const point at = c + (e - c) * t + point{lr.stem_bend, -lr.stem_bend * 0.5f} * 0.5f;
            // Matches draw_shaded_leaf, where angle 0 points up the picture. Odd and even k lean
            // to opposite sides of the stem.
            const float angle = std::atan2(e.x - c.x, -(e.y - c.y)) + (k & 1 ? 1.0f : -1.0f) * r.range(0.8f, 1.3f);
            // Length and width are drawn in separate statements because C++ does not fix the order
            // in which call arguments are evaluated.
            const float length = r.range(26.0f, 34.0f);
            const float width = r.range(8.0f, 11.0f);
            draw_shaded_leaf(img, nullptr, at, angle, length, width, 0.72f);
        }
    }
    for (const laid_rose& lr : roses) {
        // Sepals peek out from under the head.
        for (int k = 0; k < 5; ++k) {
            // 1.2566 is a fifth of a full turn, which spaces the five sepals evenly.
            const float a = lr.pose.rotation + float(k) * 1.2566f + 0.3f;
            draw_shaded_leaf(img, nullptr, lr.pose.centre, a, lr.pose.radius * 1.15f, lr.pose.radius * 0.14f, 0.6f);
        }
        // Drawn after its sepals so that the head hides their bases.
        draw_rose(img, nullptr, lr.pose);
    }
    // Fallen petals.
    for (int k = 0; k < 9; ++k) {
        const point at{r.range(20.0f, 300.0f), r.range(20.0f, 180.0f)};
        draw_shadow(img, at + point{3, 4}, 10.0f, 0.85f);
        const float angle = r.range(0.0f, 6.28f);
        const float length = r.range(10.0f, 15.0f);
        const float width = r.range(5.0f, 7.0f);
        // The final false turns off the toothed rim and midrib groove, leaving a smooth petal
        // shape.
        draw_shaded_leaf(img, nullptr, at, angle, length, width, 0.8f, false);
    }
    for (int y = 0; y < PICTURE_HEIGHT; ++y)
        for (int x = 0; x < PICTURE_WIDTH; ++x) img.at(x, y) += 0.03f * grain(x, y, 19u);
    // Clamps whatever the grain pushed outside 0..1. Starting at 2 means indices 0 and 1 never
    // appear in the picture.
    return to_indices(img, 2, 255);
}
