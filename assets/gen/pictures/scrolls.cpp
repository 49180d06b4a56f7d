/*
 * Draws curling tendrils and pointed leaves into a coverage mask. A tendril is walked from root to
 * tip as a chain of short capsules, calling itself for side curls and draw_leaf for leaves on the
 * way. One rng is passed by reference through the whole recursion, so adding, dropping or
 * reordering a draw changes the shapes that follow.
 */
#include "assets/gen/pictures/scrolls.h"

#include <algorithm>
#include <cmath>

void draw_leaf(canvas& mask, point base, float angle, float length, float width) {
    const float dx = std::sin(angle), dy = -std::cos(angle);
    const point along{dx, dy}, across{-dy, dx};
    std::vector<point> outline;
    constexpr int HALF = 10;
    for (int i = 0; i <= HALF; ++i) {
        const float t = float(i) / HALF;
        // Offset to either side of the midrib: 0.825 * width at t = 0.5. 3.14159 lies just under
        // pi, so the sine stays positive at t = 1; a negative base would make pow return NaN.
        const float w = width * std::pow(std::sin(3.14159f * t), 0.8f) * (1.0f - 0.35f * t);
        outline.push_back(base + along * (t * length) + across * w);
    }
    for (int i = HALF; i >= 0; --i) {
        const float t = float(i) / HALF;
        const float w = width * std::pow(std::sin(3.14159f * t), 0.8f) * (1.0f - 0.35f * t);
        outline.push_back(base + along * (t * length) - across * w);
    }
    polygon_coverage(mask, outline);
    if (width > 2.5f)
        draw_capsule(mask, base + along * (0.12f * length), base + along * (0.8f * length), 0.45f, 0.2f, 0.0f);
}

void draw_scroll(canvas& mask, point start, float angle, const scroll_style& s, rng& r) {
    const int steps = std::max(8, int(s.length / 1.2f));
    const float ds = s.length / float(steps);
    point p = start;
    float heading = angle;
    // Side curls sprout where the stem is still fairly straight.
    const float sprout_a = r.range(0.25f, 0.35f), sprout_b = r.range(0.5f, 0.6f);
    bool sprouted_a = false, sprouted_b = false;
    for (int i = 0; i < steps; ++i) {
        const float t = float(i) / float(steps);
        // The bend rises from 0.3 to nearly 9.3 times turn / length, which winds the tip tight.
        // Over the whole stem the heading changes by about 2.1 * turn (0.3 + 9/5).
        const float curvature = s.turn / s.length * (0.3f + 9.0f * t * t * t * t);
        heading += curvature * ds;
        const point q{p.x + std::sin(heading) * ds, p.y - std::cos(heading) * ds};
        const float ra = s.width * (1.0f - 0.7f * t), rb = s.width * (1.0f - 0.7f * (t + 1.0f / float(steps)));
        draw_capsule(mask, p, q, ra, rb, 1.0f);
        p = q;
        const bool at_a = !sprouted_a && t >= sprout_a, at_b = !sprouted_b && t >= sprout_b;
        if (!(at_a || at_b)) continue;
        (at_a ? sprouted_a : sprouted_b) = true;
        // The curl turns away from its parent's curl, as scrollwork alternates.
        const float out = s.turn > 0 ? -1.0f : 1.0f;
        if (s.depth > 0) {
            scroll_style child = s;
            child.length = s.length * r.range(0.38f, 0.5f);
            child.width = ra * 0.7f;
            child.turn = -s.turn * r.range(0.8f, 1.1f);
            child.depth = s.depth - 1;
            draw_scroll(mask, p, heading + out * r.range(0.6f, 1.0f), child, r);
        }
        // The leaf takes the side opposite the curl, and may appear even at depth 0, where the
        // recursion has stopped.
        if (r.uniform() < s.leaves)
            draw_leaf(mask, p, heading - out * r.range(0.7f, 1.1f), s.length * 0.22f, s.length * 0.06f + 1.0f);
    }
    draw_disc(mask, p, s.width * 0.55f, 1.0f);  // the bud at the heart of the curl
}
