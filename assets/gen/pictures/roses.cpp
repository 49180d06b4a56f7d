#include "assets/gen/pictures/roses.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float PI = 3.14159265f;
constexpr int LAYERS = 6;
constexpr float LIGHT_ANGLE = -2.3f;  // light from the upper left

struct petal_layer {
    float reach;  // radius of the layer's petal tips, fraction of the rose radius
    int count;
    float phase;
};

float wrap_angle(float a) {
    while (a > PI) a -= 2 * PI;
    while (a < -PI) a += 2 * PI;
    return a;
}
}  // namespace

void draw_rose(canvas& img, canvas* cover, const rose_pose& pose) {
    rng r(pose.seed);
    petal_layer layers[LAYERS];
    const float reaches[LAYERS] = {1.0f, 0.84f, 0.68f, 0.53f, 0.39f, 0.26f};
    const int counts[LAYERS] = {5, 5, 5, 4, 3, 3};
    for (int k = 0; k < LAYERS; ++k) layers[k] = {reaches[k] * r.range(0.95f, 1.05f), counts[k], r.range(0.0f, 2 * PI)};
    const uint32_t nseed = uint32_t(pose.seed * 2654435761u);
    const float cs = std::cos(pose.rotation), sn = std::sin(pose.rotation);
    const float R = pose.radius * 1.12f;

    // Edge radius of petal i of layer k at angle a, and the angle offset.
    auto petal_edge = [&](int k, int i, float a, float& offset) {
        const petal_layer& L = layers[k];
        const float centre = L.phase + 2 * PI * float(i) / float(L.count);
        const float half = PI / float(L.count) * 1.3f;
        offset = wrap_angle(a - centre) / half;  // -1..1 inside the petal
        if (std::fabs(offset) > 1.0f) return -1.0f;
        const float shape = 0.72f + 0.28f * std::cos(offset * PI * 0.5f);
        // Dried petals: the rim is ragged and crinkled.
        const float crinkle = 1.0f + 0.06f * gradient_noise(a * 5.0f + float(k) * 7.0f, float(i), 0, 0, nseed);
        return L.reach * shape * crinkle;
    };

    const int x0 = int(pose.centre.x - R) - 1, x1 = int(pose.centre.x + R) + 1;
    const int y0 = int(pose.centre.y - R) - 1, y1 = int(pose.centre.y + R) + 1;
    // Shade of one sample point: false when it misses the rose.
    auto shade = [&](float dx, float dy, float& v, float& coverage) {
        // Into the rose's own frame: undo the rotation, then the tilt.
        const float lx = (dx * cs + dy * sn) / pose.radius;
        const float ly = (-dx * sn + dy * cs) / (pose.radius * pose.tilt);
        const float rr = std::sqrt(lx * lx + ly * ly);
        if (rr > 1.15f) return false;
        const float a = std::atan2(ly, lx);
        // The innermost layer that reaches this point is on top.
        int top = -1;
        float edge = 0.0f, offset = 0.0f, inner_edge = 0.0f;
        for (int k = LAYERS - 1; k >= 0 && top < 0; --k)
            for (int i = layers[k].count - 1; i >= 0; --i) {
                float off;
                const float e = petal_edge(k, i, a, off);
                if (e > 0.0f && rr < e) {
                    top = k;
                    edge = e;
                    offset = off;
                    break;
                }
            }
        if (top < 0) {
            // Outside every petal: only the anti-aliased rim of the outer layer.
            float off, best = 0.0f;
            for (int i = 0; i < layers[0].count; ++i) best = std::max(best, petal_edge(0, i, a, off));
            coverage = clamp01((best - rr) * pose.radius + 1.0f);
            if (coverage <= 0.0f) return false;
            v = pose.tone * 0.35f;
        } else {
            coverage = 1.0f;
            if (top == 0) coverage = clamp01((edge - rr) * pose.radius + 1.0f);
            const float u = rr / edge;  // 0 at the heart of the rose .. 1 at the petal tip
            // The edge of the next layer inwards throws a shadow on this petal.
            if (top + 1 < LAYERS) {
                float off;
                for (int i = 0; i < layers[top + 1].count; ++i)
                    inner_edge = std::max(inner_edge, petal_edge(top + 1, i, a, off));
            }
            const float gap = (rr - inner_edge) * pose.radius;
            const float occlusion = top + 1 < LAYERS ? 0.45f + 0.55f * smoothstep(0.0f, 6.0f, gap) : 0.7f;
            // A cupped petal: dark where it curves down into the rose, lit
            // towards its rolled-back tip, which is dry and darker again.
            float light = 0.5f + 0.5f * std::pow(u, 1.4f);
            light += 0.18f * smoothstep(0.7f, 0.93f, u) - 0.3f * smoothstep(0.95f, 1.0f, u);
            light *= 1.0f - 0.22f * smoothstep(0.6f, 1.0f, std::fabs(offset));  // curling sides
            light += 0.16f * std::cos(a - LIGHT_ANGLE - PI) * u;                // far side faces the light
            // Veins along the petal and mottled drying.
            const float vein = gradient_noise(a * 30.0f, rr * 3.0f, 0, 0, nseed + 5u);
            const float mottle = fractal_noise(lx * 4.0f, ly * 4.0f, 0, 0, 3, 0.5f, nseed + 9u);
            light *= occlusion * (1.0f + 0.06f * vein + 0.1f * mottle);
            // The tight spiral at the heart.
            if (top == LAYERS - 1 && rr < 0.2f) {
                const float spiral = std::sin(a * 1.0f + rr * 60.0f);
                light *= 0.75f + 0.25f * smoothstep(-0.4f, 0.6f, spiral);
            }
            v = pose.tone * light;
        }
        return true;
    };
    // Four samples per pixel keep the petal edges inside the rose smooth.
    constexpr float SUB[4][2] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float vsum = 0.0f, csum = 0.0f;
            for (const auto& sub : SUB) {
                float v = 0.0f, c = 0.0f;
                if (!shade(float(x) + sub[0] - pose.centre.x, float(y) + sub[1] - pose.centre.y, v, c)) continue;
                vsum += v * c;
                csum += c;
            }
            if (csum <= 0.0f) continue;
            img.blend(x, y, clamp01(vsum / csum), csum * 0.25f);
            if (cover) cover->blend(x, y, 1.0f, csum * 0.25f);
        }
}

void draw_shaded_leaf(canvas& img, canvas* cover, point base, float angle, float length, float width, float tone,
                      bool serrated) {
    const float dx = std::sin(angle), dy = -std::cos(angle);
    // Leaf-local coordinates per pixel: t along the midrib, s across it.
    const float reach = length + width;
    for (int y = int(base.y - reach) - 1; y <= int(base.y + reach) + 1; ++y)
        for (int x = int(base.x - reach) - 1; x <= int(base.x + reach) + 1; ++x) {
            const float px = float(x) + 0.5f - base.x, py = float(y) + 0.5f - base.y;
            const float t = (px * dx + py * dy) / length;
            const float s = px * -dy + py * dx;
            if (t < 0.0f || t > 1.0f) continue;
            const float half = width * std::pow(std::sin(PI * t), 0.7f) * (1.0f - 0.3f * t);
            // Serrated rim.
            const float teeth = serrated ? 0.8f + 0.2f * std::fabs(std::sin(t * 40.0f)) : 1.0f;
            const float rim = half * teeth;
            const float coverage = clamp01(rim - std::fabs(s) + 0.5f);
            if (coverage <= 0.0f) continue;
            const float across = std::fabs(s) / std::max(rim, 0.5f);
            float light = 0.75f + 0.25f * (s > 0 ? 1.0f : -0.4f) * (1.0f - across);
            light *= 1.0f - 0.35f * smoothstep(0.7f, 1.0f, across);                   // curled dry rim
            light *= 0.85f + 0.15f * std::fabs(std::sin(t * 22.0f + across * 6.0f));  // side veins
            if (serrated && std::fabs(s) < 0.6f && t < 0.9f) light *= 0.7f;           // midrib groove
            img.blend(x, y, clamp01(tone * light), coverage);
            if (cover) cover->blend(x, y, 1.0f, coverage);
        }
}

void draw_stem(canvas& img, canvas* cover, point p0, point p1, point p2, point p3, float radius, float tone,
               uint64_t seed) {
    rng r(seed);
    const std::vector<point> path = bezier(p0, p1, p2, p3, 40);
    // Dark body, then a lighter core offset towards the light: a round stem.
    if (cover) draw_path(*cover, path, radius, radius * 0.8f, 1.0f);
    draw_path(img, path, radius, radius * 0.8f, tone * 0.45f);
    std::vector<point> lit = path;
    for (point& p : lit) p = p + point{-0.3f, -0.3f} * radius;
    draw_path(img, lit, radius * 0.45f, radius * 0.35f, tone * 0.8f);
    for (size_t i = 3; i + 3 < path.size(); i += 5 + size_t(r.below(4))) {
        const point d = path[i + 1] - path[i - 1];
        const float len = std::sqrt(d.x * d.x + d.y * d.y) + 1e-6f;
        const point n{-d.y / len, d.x / len};
        const float side = r.uniform() < 0.5f ? -1.0f : 1.0f;
        const point root = path[i] + n * (side * radius * 0.7f);
        const point tip = root + n * (side * radius * 1.6f) + point{d.x / len, d.y / len} * (radius * 0.9f);
        const std::vector<point> thorn{root - point{d.x / len, d.y / len} * (radius * 0.8f),
                                       root + point{d.x / len, d.y / len} * (radius * 0.8f), tip};
        fill_polygon(img, thorn, tone * 0.35f);
        if (cover) polygon_coverage(*cover, thorn);
    }
}

void draw_shadow(canvas& img, point centre, float radius, float depth) {
    for (int y = int(centre.y - radius) - 1; y <= int(centre.y + radius) + 1; ++y)
        for (int x = int(centre.x - radius) - 1; x <= int(centre.x + radius) + 1; ++x) {
            const float dx = float(x) + 0.5f - centre.x, dy = float(y) + 0.5f - centre.y;
            const float t = 1.0f - std::sqrt(dx * dx + dy * dy) / radius;
            if (t > 0.0f) img.scale(x, y, 1.0f - (1.0f - depth) * smoothstep(0.0f, 0.6f, t));
        }
}
