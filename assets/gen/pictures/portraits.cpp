// The three portraits: stone statues (a saint with a halo, a veiled woman, an
// old bearded man) built as signed distance fields, ray-marched and lit like
// studio photographs, then given a photograph's vignette and grain.
#include <algorithm>
#include <cmath>

#include "assets/gen/pictures/noise.h"
#include "assets/gen/pictures/pictures.h"
#include "assets/gen/pictures/raster.h"

namespace {
struct vec3 {
    float x, y, z;
};
vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3 operator*(vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(vec3 a) { return std::sqrt(dot(a, a)); }
vec3 normalize(vec3 a) { return a * (1.0f / length(a)); }

// Distance bounds of the primitives (the ellipsoid one is the usual
// approximation, good enough for marching with a safety factor).
float sphere(vec3 p, vec3 c, float r) { return length(p - c) - r; }
float ellipsoid(vec3 p, vec3 c, vec3 r) {
    const vec3 q = p - c;
    const vec3 a{q.x / r.x, q.y / r.y, q.z / r.z};
    const vec3 b{q.x / (r.x * r.x), q.y / (r.y * r.y), q.z / (r.z * r.z)};
    const float k0 = length(a), k1 = length(b);
    return k1 > 0.0f ? k0 * (k0 - 1.0f) / k1 : -std::min({r.x, r.y, r.z});
}
float capsule(vec3 p, vec3 a, vec3 b, float r) {
    const vec3 pa = p - a, ba = b - a;
    const float h = std::clamp(dot(pa, ba) / dot(ba, ba), 0.0f, 1.0f);
    return length(pa - ba * h) - r;
}
// Smooth union and subtraction with blend radius k: flesh and stone join
// without seams.
float smin(float a, float b, float k) {
    const float h = std::clamp(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
    return b + (a - b) * h - k * h * (1.0f - h);
}
float smax(float a, float b, float k) { return -smin(-a, -b, k); }

enum class sitter { saint, veiled, elder };

struct pose {
    sitter who;
    float yaw, pitch;  // head turn and nod, radians
    float frame_x;     // where the face sits across the picture, pixels
};

vec3 rotate_head(vec3 p, float yaw, float pitch) {
    const float cy = std::cos(yaw), sy = std::sin(yaw);
    p = {p.x * cy + p.z * sy, p.y, -p.x * sy + p.z * cy};
    const float cp = std::cos(pitch), sp = std::sin(pitch);
    return {p.x, p.y * cp - p.z * sp, p.y * sp + p.z * cp};
}

float face(vec3 p, sitter who) {
    const float narrow = who == sitter::veiled ? 0.9f : 1.0f;
    float d = ellipsoid(p, {0, 0.25f, -0.1f}, {0.74f * narrow, 0.95f, 0.86f});
    d = smin(d, ellipsoid(p, {0, -0.42f, 0.12f}, {0.5f * narrow, 0.45f, 0.55f}), 0.3f);
    for (float s : {-1.0f, 1.0f}) {
        d = smin(d, ellipsoid(p, {s * 0.37f * narrow, -0.1f, 0.36f}, {0.27f, 0.24f, 0.25f}), 0.2f);
        d = smin(d, ellipsoid(p, {s * 0.73f * narrow, 0.0f, -0.05f}, {0.08f, 0.22f, 0.14f}), 0.05f);  // ear
    }
    d = smin(d, capsule(p, {-0.33f, 0.24f, 0.54f}, {0.33f, 0.24f, 0.54f}, 0.11f), 0.15f);  // brow
    // Nose: bridge, tip and wings.
    d = smin(d, capsule(p, {0, 0.2f, 0.62f}, {0, -0.17f, 0.82f}, 0.075f), 0.08f);
    d = smin(d, sphere(p, {0, -0.2f, 0.79f}, 0.095f), 0.05f);
    for (float s : {-1.0f, 1.0f}) d = smin(d, sphere(p, {s * 0.085f, -0.24f, 0.7f}, 0.07f), 0.05f);
    // Eye sockets carved in, then the blank stone eyeballs under the lids.
    for (float s : {-1.0f, 1.0f}) {
        const float socket = who == sitter::elder ? 0.13f : 0.11f;
        d = smax(d, -ellipsoid(p, {s * 0.26f, 0.08f, 0.66f}, {0.16f, socket, 0.1f}), 0.07f);
        d = smin(d, sphere(p, {s * 0.26f, 0.07f, 0.5f}, 0.14f), 0.02f);
        d = smin(d, capsule(p, {s * 0.16f, 0.13f, 0.6f}, {s * 0.37f, 0.12f, 0.55f}, 0.035f), 0.03f);  // upper lid
    }
    // Lips and the line between them.
    d = smin(d, capsule(p, {-0.15f, -0.41f, 0.7f}, {0.15f, -0.41f, 0.7f}, 0.05f), 0.06f);
    d = smin(d, capsule(p, {-0.12f, -0.5f, 0.68f}, {0.12f, -0.5f, 0.68f}, 0.055f), 0.06f);
    d = smax(d, -capsule(p, {-0.16f, -0.455f, 0.76f}, {0.16f, -0.455f, 0.76f}, 0.012f), 0.015f);
    // Neck and shoulders.
    d = smin(d, capsule(p, {0, -0.6f, -0.1f}, {0, -1.6f, -0.15f}, 0.36f * narrow), 0.2f);
    return d;
}

float saint_extras(vec3 p, float d) {
    // A cap of curls: bumps over the top and back of the head.
    const float curls = 0.05f * std::sin(p.x * 13.0f + std::sin(p.y * 7.0f)) * std::sin(p.y * 12.0f) * std::sin(p.z * 11.0f);
    const float hair = ellipsoid(p, {0, 0.38f, -0.16f}, {0.8f, 0.9f, 0.86f}) + curls;
    const float hairline = p.y - 0.45f + 0.4f * std::max(0.0f, -p.z) + 0.2f * std::fabs(p.x);
    d = smin(d, smax(hair, -hairline, 0.05f), 0.06f);
    // A robe over the shoulders.
    const float folds = 0.03f * std::sin(std::atan2(p.x, p.z + 0.2f) * 14.0f);
    return smin(d, ellipsoid(p, {0, -1.95f, -0.2f}, {1.55f, 0.6f, 0.75f}) + folds, 0.25f);
}

float veil(vec3 p, float d) {
    // A cloth shell over the head, falling to the shoulders, open at the face.
    const float folds = 0.025f * std::sin(std::atan2(p.x, p.z) * 11.0f + p.y * 2.0f) * smoothstep(0.3f, -1.2f, p.y);
    float shell = ellipsoid(p, {0, 0.22f, -0.12f}, {0.86f, 1.08f, 0.98f});
    shell = smin(shell, ellipsoid(p, {0, -1.35f, -0.2f}, {1.35f, 1.0f, 0.85f}), 0.45f) + folds;
    shell = smax(shell, -ellipsoid(p, {0, -0.1f, 0.85f}, {0.55f, 0.78f, 0.6f}), 0.06f);
    return smin(d, shell, 0.03f);
}

float elder_extras(vec3 p, float d) {
    // Furrowed brow.
    if (p.y > 0.3f && p.z > 0.45f) d += 0.005f * std::sin(p.y * 55.0f) * smoothstep(0.3f, 0.45f, p.y) * smoothstep(0.75f, 0.6f, p.y);
    // A beard of strands and a moustache.
    const float strands = 0.018f * std::sin(p.x * 30.0f + std::sin(p.y * 7.0f) * 2.5f) + 0.008f * std::sin(p.x * 71.0f + p.y * 9.0f);
    const float beard = ellipsoid(p, {0, -0.78f, 0.3f}, {0.52f, 0.62f, 0.4f}) + strands;
    d = smin(d, smax(beard, p.y + 0.36f, 0.05f), 0.08f);
    for (float s : {-1.0f, 1.0f})
        d = smin(d, capsule(p, {s * 0.04f, -0.34f, 0.76f}, {s * 0.26f, -0.5f, 0.62f}, 0.055f) + strands * 0.5f, 0.04f);
    // Robe.
    return smin(d, ellipsoid(p, {0, -2.0f, -0.2f}, {1.6f, 0.6f, 0.8f}), 0.3f);
}

float scene(vec3 p, const pose& ps) {
    const vec3 q = rotate_head(p, ps.yaw, ps.pitch);
    float d = face(q, ps.who);
    switch (ps.who) {
        case sitter::saint: d = saint_extras(q, d); break;
        case sitter::veiled: d = veil(q, d); break;
        case sitter::elder: d = elder_extras(q, d); break;
    }
    if (ps.who == sitter::saint) {
        // The halo: a thin disc behind the head, not turned with it.
        const vec3 h = p - vec3{0.0f, 0.3f, -1.0f};
        const float disc = std::max(std::sqrt(h.x * h.x + h.y * h.y) - 1.35f, std::fabs(h.z) - 0.04f);
        const float ring = std::max(std::fabs(std::sqrt(h.x * h.x + h.y * h.y) - 1.3f) - 0.04f, std::fabs(h.z - 0.03f) - 0.04f);
        d = std::min(d, std::min(disc, ring));
    }
    return d;
}

vec3 normal_at(vec3 p, const pose& ps) {
    constexpr float E = 0.002f;
    const vec3 a{1, -1, -1}, b{-1, -1, 1}, c{-1, 1, -1}, e{1, 1, 1};
    return normalize(a * scene(p + a * E, ps) + b * scene(p + b * E, ps) + c * scene(p + c * E, ps) +
                     e * scene(p + e * E, ps));
}

float soft_shadow(vec3 p, vec3 l, const pose& ps) {
    float shade = 1.0f, t = 0.02f;
    for (int i = 0; i < 32 && t < 4.0f; ++i) {
        const float h = scene(p + l * t, ps);
        shade = std::min(shade, 10.0f * h / t);
        if (shade < 0.01f) return 0.0f;
        t += std::clamp(h, 0.02f, 0.25f);
    }
    return clamp01(shade);
}

float occlusion(vec3 p, vec3 n, const pose& ps) {
    float occ = 0.0f, weight = 1.0f;
    for (int i = 1; i <= 5; ++i) {
        const float h = 0.04f * float(i);
        occ += (h - scene(p + n * h, ps)) * weight;
        weight *= 0.7f;
    }
    return clamp01(1.0f - 2.5f * occ);
}

constexpr float CAMERA_Z = 6.0f;
constexpr float FOCAL = 540.0f;  // pixels: a head of 2.2 units fills about 200 rows

float render_pixel(int x, int y, const pose& ps) {
    const vec3 origin{0.0f, -0.1f, CAMERA_Z};
    const vec3 dir = normalize({(float(x) + 0.5f - ps.frame_x) / FOCAL, -(float(y) + 0.5f - 100.0f) / FOCAL, -1.0f});
    float t = 3.0f;
    bool hit = false;
    for (int i = 0; i < 110 && t < 9.0f; ++i) {
        const float d = scene(origin + dir * t, ps);
        if (d < 0.0015f) {
            hit = true;
            break;
        }
        t += d * 0.8f;
    }
    if (!hit) return -1.0f;
    const vec3 p = origin + dir * t;
    const vec3 n = normal_at(p, ps);
    const vec3 key = normalize({-0.65f, 0.55f, 0.55f});
    const vec3 rim = normalize({0.8f, 0.3f, -0.5f});
    const float diffuse = std::max(0.0f, dot(n, key)) * soft_shadow(p, key, ps);
    const float fill = 0.12f * std::max(0.0f, dot(n, normalize({0.7f, 0.0f, 0.7f})));
    const float rim_light = 0.35f * std::pow(std::max(0.0f, dot(n, rim)), 2.0f);
    const vec3 half = normalize(key + vec3{0, 0, 1});
    const float sheen = 0.12f * std::pow(std::max(0.0f, dot(n, half)), 24.0f);
    // Weathered marble: mottled, with fine pits.
    const float mottle = fractal_noise(p.x * 3.0f + p.z * 2.0f, p.y * 3.0f, 0, 0, 4, 0.5f, 61u);
    const float pits = grain(int(p.x * 300.0f), int(p.y * 300.0f + p.z * 170.0f), 62u);
    const float albedo = 0.78f + 0.08f * mottle + 0.03f * pits;
    const float ao = occlusion(p, n, ps);
    return albedo * (0.85f * diffuse + fill + 0.1f * ao) * (0.4f + 0.6f * ao) + rim_light * ao + sheen;
}
}  // namespace

bytes make_portrait(int number) {
    const pose poses[3] = {
        {sitter::saint, 0.35f, -0.12f, 176.0f},
        {sitter::veiled, -0.45f, 0.18f, 150.0f},
        {sitter::elder, 0.55f, 0.05f, 170.0f},
    };
    const pose& ps = poses[std::clamp(number, 1, 3) - 1];
    canvas img(PICTURE_WIDTH, PICTURE_HEIGHT);
    canvas subject(PICTURE_WIDTH, PICTURE_HEIGHT);
    for (int y = 0; y < PICTURE_HEIGHT; ++y)
        for (int x = 0; x < PICTURE_WIDTH; ++x) {
            const float v = render_pixel(x, y, ps);
            subject.at(x, y) = v < 0.0f ? 0.0f : 1.0f;
            img.at(x, y) = v;
        }
    // A studio backdrop: dark, with a soft pool of light behind the sitter.
    for (int y = 0; y < PICTURE_HEIGHT; ++y)
        for (int x = 0; x < PICTURE_WIDTH; ++x) {
            if (subject.at(x, y) > 0.0f) continue;
            const float dx = (float(x) - ps.frame_x + 40.0f) / 180.0f, dy = (float(y) - 70.0f) / 150.0f;
            const float mottled = 0.03f * fractal_noise(float(x) / 50.0f, float(y) / 50.0f, 0, 0, 4, 0.5f, 63u);
            img.at(x, y) = 0.06f + 0.2f * std::exp(-(dx * dx + dy * dy) * 2.0f) + mottled;
        }
    // Lens softness, then vignette and grain as on a photographic print.
    blur(img, 0);
    canvas soft = img;
    blur(soft, 1);
    for (int y = 0; y < PICTURE_HEIGHT; ++y)
        for (int x = 0; x < PICTURE_WIDTH; ++x) {
            const float fx = float(x) / PICTURE_WIDTH - 0.5f, fy = float(y) / PICTURE_HEIGHT - 0.5f;
            float v = mixf(img.at(x, y), soft.at(x, y), 0.5f);
            v *= 1.0f - 0.8f * (fx * fx + fy * fy);
            v += 0.045f * grain(x, y, 64u + uint32_t(number));
            img.at(x, y) = v;
        }
    return to_indices(img, 2, 255);
}
