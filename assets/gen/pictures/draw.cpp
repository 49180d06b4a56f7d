/*
 * Draws shapes by walking a bounding box, working out a coverage from 0 to 1 per pixel and passing
 * it to blend as a weight. Strokes, discs and paths go through draw_capsule, which measures the
 * distance to a segment, while polygons count sample hits. Shapes are tested in unwrapped
 * coordinates, so one that crosses a wrapping edge keeps its form.
 */
#include "assets/gen/pictures/draw.h"

#include <algorithm>
#include <cmath>

namespace {
// Iterates the pixels of a box; on a wrapping axis the box may run past the
// edge (blend wraps it), otherwise it is clipped.
template <typename F>
void for_box(const canvas& c, float x0, float y0, float x1, float y1, F f) {
    int ix0 = int(std::floor(x0)), iy0 = int(std::floor(y0));
    int ix1 = int(std::ceil(x1)), iy1 = int(std::ceil(y1));
    if (!c.wrap_x) {
        ix0 = std::max(ix0, 0);
        ix1 = std::min(ix1, c.width - 1);
    } else if (ix1 - ix0 >= c.width) {
        // Stops after one full turn so that no pixel is visited twice: at width 256, columns
        // -10..300 become -10..245.
        ix1 = ix0 + c.width - 1;
    }
    if (!c.wrap_y) {
        iy0 = std::max(iy0, 0);
        iy1 = std::min(iy1, c.height - 1);
    } else if (iy1 - iy0 >= c.height) {
        iy1 = iy0 + c.height - 1;
    }
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) f(x, y);
}
}  // namespace

void draw_capsule(canvas& c, point a, point b, float ra, float rb, float value, float alpha) {
    const float rmax = std::max(ra, rb) + 1.0f;
    const point d = b - a;
    const float len2 = d.x * d.x + d.y * d.y;
    for_box(c, std::min(a.x, b.x) - rmax, std::min(a.y, b.y) - rmax, std::max(a.x, b.x) + rmax,
            std::max(a.y, b.y) + rmax, [&](int x, int y) {
                const point p{float(x) + 0.5f - a.x, float(y) + 0.5f - a.y};
                // Fraction along a to b of the nearest point; the clamp makes the round caps. When
                // both ends coincide, as in draw_disc, t stays 0 to avoid dividing by zero.
                const float t = len2 > 0.0f ? std::clamp((p.x * d.x + p.y * d.y) / len2, 0.0f, 1.0f) : 0.0f;
                const float ex = p.x - d.x * t, ey = p.y - d.y * t;
                const float r = ra + (rb - ra) * t;
                // The outline itself gets half coverage, fading over one pixel: radius 3 at
                // distance 3.2 gives 0.3.
                const float cover = clamp01(r - std::sqrt(ex * ex + ey * ey) + 0.5f);
                if (cover > 0.0f) c.blend(x, y, value, cover * alpha);
            });
}

void draw_disc(canvas& c, point centre, float radius, float value, float alpha) {
    draw_capsule(c, centre, centre, radius, radius, value, alpha);
}

void draw_glow(canvas& c, point centre, float radius, float value, float alpha) {
    for_box(c, centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius, [&](int x, int y) {
        const float dx = float(x) + 0.5f - centre.x, dy = float(y) + 0.5f - centre.y;
        const float t = 1.0f - std::sqrt(dx * dx + dy * dy) / radius;
        if (t > 0.0f) c.blend(x, y, value, alpha * t * t);
    });
}

namespace {
// Flips for each edge crossed to the right of the point. The strict comparisons count a shared
// vertex once and skip horizontal edges, which would divide by zero.
bool inside(const std::vector<point>& poly, float px, float py) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const point a = poly[i], b = poly[j];
        if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

template <typename F>
void polygon_pixels(const canvas& c, const std::vector<point>& poly, F f) {
    if (poly.size() < 3) return;
    float x0 = poly[0].x, x1 = x0, y0 = poly[0].y, y1 = y0;
    for (const point& p : poly) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    for_box(c, x0, y0, x1, y1, [&](int x, int y) {
        // Samples sit at 0.125, 0.375, 0.625 and 0.875 on both axes; four hits give coverage 0.25.
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
            for (int sx = 0; sx < 4; ++sx)
                hits += inside(poly, float(x) + (float(sx) + 0.5f) / 4.0f, float(y) + (float(sy) + 0.5f) / 4.0f);
        if (hits) f(x, y, float(hits) / 16.0f);
    });
}
}  // namespace

void fill_polygon(canvas& c, const std::vector<point>& poly, float value, float alpha) {
    polygon_pixels(c, poly, [&](int x, int y, float cover) { c.blend(x, y, value, cover * alpha); });
}

void polygon_coverage(canvas& mask, const std::vector<point>& poly) {
    polygon_pixels(mask, poly, [&](int x, int y, float cover) { mask.blend(x, y, 1.0f, cover); });
}

// Needs at least one step, since t divides by it. The ends land on p0 and p3, giving steps + 1
// points.
std::vector<point> bezier(point p0, point p1, point p2, point p3, int steps) {
    std::vector<point> out;
    out.reserve(size_t(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        const float t = float(i) / float(steps), u = 1.0f - t;
        out.push_back(p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t));
    }
    return out;
}

void draw_path(canvas& c, const std::vector<point>& path, float r0, float r1, float value, float alpha) {
    if (path.size() < 2) return;
    const float n = float(path.size() - 1);
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        // Radii follow the point index, not the length: four points tapering from 3 to 0 get 3, 2,
        // 1, 0. Neighbours share a radius at their joint, so the width does not jump.
        const float ra = r0 + (r1 - r0) * float(i) / n, rb = r0 + (r1 - r0) * float(i + 1) / n;
        draw_capsule(c, path[i], path[i + 1], ra, rb, value, alpha);
    }
}
