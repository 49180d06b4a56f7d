// The three portraits: stone statues (a saint with a halo, a veiled woman, an
// old bearded man) built as signed distance fields, ray-marched and lit like
// studio photographs, then given a photograph's vignette and grain.
#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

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

// One strand of carved hair or beard: a capsule.
struct lock {
    vec3 a, b;
    float radius;
};

struct sitting {
    sitter who;
    float yaw, pitch;  // head turn and nod, radians
    float frame_x;     // where the face sits across the picture, pixels
    float frame_y;     // and down it
    std::vector<lock> locks;
};

vec3 rotate_head(vec3 p, float yaw, float pitch) {
    const float cy = std::cos(yaw), sy = std::sin(yaw);
    p = {p.x * cy + p.z * sy, p.y, -p.x * sy + p.z * cy};
    const float cp = std::cos(pitch), sp = std::sin(pitch);
    return {p.x, p.y * cp - p.z * sp, p.y * sp + p.z * cp};
}

// The head every statue shares, in head units (about 2.2 from chin to crown),
// facing +z. `narrow` slims the face.
float face(vec3 p, float narrow) {
    float d = ellipsoid(p, {0, 0.28f, -0.12f}, {0.72f * narrow, 0.92f, 0.85f});
    d = smin(d, ellipsoid(p, {0, -0.12f, 0.22f}, {0.56f * narrow, 0.72f, 0.6f}), 0.2f);
    d = smin(d, ellipsoid(p, {0, -0.5f, 0.12f}, {0.46f * narrow, 0.36f, 0.5f}), 0.25f);
    d = smin(d, sphere(p, {0, -0.7f, 0.5f}, 0.16f), 0.15f);  // chin
    for (float s : {-1.0f, 1.0f}) {
        d = smin(d, ellipsoid(p, {s * 0.36f * narrow, -0.02f, 0.42f}, {0.2f, 0.14f, 0.18f}), 0.15f);  // cheekbone
        d = smin(d, capsule(p, {s * 0.1f, 0.27f, 0.68f}, {s * 0.4f * narrow, 0.27f, 0.5f}, 0.075f), 0.12f);  // brow
        d = smin(d, ellipsoid(p, {s * 0.7f * narrow, 0.02f, -0.05f}, {0.07f, 0.2f, 0.13f}), 0.05f);          // ear
    }
    // Nose: bridge, tip, wings, nostrils.
    d = smin(d, capsule(p, {0, 0.22f, 0.7f}, {0, -0.14f, 0.86f}, 0.055f), 0.06f);
    d = smin(d, sphere(p, {0, -0.17f, 0.84f}, 0.08f), 0.05f);
    for (float s : {-1.0f, 1.0f}) {
        d = smin(d, sphere(p, {s * 0.075f, -0.21f, 0.75f}, 0.065f), 0.04f);
        d = smax(d, -sphere(p, {s * 0.045f, -0.255f, 0.8f}, 0.028f), 0.01f);
    }
    // Eyes: shallow sockets, blank stone eyeballs, heavy upper lids.
    for (float s : {-1.0f, 1.0f}) {
        d = smax(d, -ellipsoid(p, {s * 0.22f, 0.12f, 0.82f}, {0.2f, 0.12f, 0.1f}), 0.1f);
        d = smin(d, sphere(p, {s * 0.22f, 0.08f, 0.61f}, 0.13f), 0.02f);
        d = smin(d, capsule(p, {s * 0.11f, 0.13f, 0.72f}, {s * 0.33f, 0.125f, 0.66f}, 0.026f), 0.025f);
        d = smin(d, capsule(p, {s * 0.13f, 0.03f, 0.71f}, {s * 0.3f, 0.035f, 0.66f}, 0.015f), 0.025f);
    }
    // Mouth: upper lip with its bow, fuller lower lip, the parting between.
    d = smin(d, ellipsoid(p, {0, -0.4f, 0.74f}, {0.14f, 0.04f, 0.06f}), 0.05f);
    d = smin(d, sphere(p, {0, -0.39f, 0.775f}, 0.03f), 0.03f);
    d = smin(d, ellipsoid(p, {0, -0.478f, 0.72f}, {0.11f, 0.045f, 0.065f}), 0.05f);
    d = smax(d, -capsule(p, {-0.13f, -0.44f, 0.74f}, {0, -0.435f, 0.8f}, 0.01f), 0.012f);
    d = smax(d, -capsule(p, {0, -0.435f, 0.8f}, {0.13f, -0.44f, 0.74f}, 0.01f), 0.012f);
    // Neck.
    return smin(d, capsule(p, {0, -0.55f, -0.12f}, {0, -1.6f, -0.15f}, 0.33f * narrow), 0.2f);
}

float locks_distance(vec3 p, const std::vector<lock>& locks) {
    float d = 1e9f;
    for (const lock& l : locks) d = std::min(d, capsule(p, l.a, l.b, l.radius));
    return d;
}

float robe(vec3 p, float width) {
    const float folds = 0.03f * std::sin(std::atan2(p.x, p.z + 0.2f) * 14.0f);
    return ellipsoid(p, {0, -1.72f, -0.2f}, {width, 0.55f, 0.78f}) + folds;
}

float veil(vec3 p, float d) {
    // A cloth shell over the head, falling to the shoulders in deepening
    // folds, open at the face with a rolled hem.
    const float around = std::atan2(p.x, p.z + 0.1f);
    const float hang = smoothstep(0.6f, -1.2f, p.y);
    const float folds = hang * (0.045f * std::sin(around * 8.0f + p.y * 1.5f + 0.8f * std::sin(around * 3.0f)) +
                                0.018f * std::sin(around * 21.0f + p.y * 3.0f)) +
                        0.006f * std::sin(around * 30.0f);
    float shell = ellipsoid(p, {0, 0.24f, -0.12f}, {0.84f, 1.06f, 0.98f});
    shell = smin(shell, ellipsoid(p, {0, -1.35f, -0.2f}, {1.4f, 1.05f, 0.9f}), 0.5f) + folds;
    const float opening = ellipsoid(p, {0, -0.12f, 0.85f}, {0.5f, 0.72f, 0.6f});
    shell = smax(shell, -opening, 0.04f);
    // The hem: a soft roll where the cloth turns round the opening.
    const float hem = std::max(std::fabs(opening) - 0.035f, shell - 0.05f);
    return smin(d, std::min(shell, hem), 0.03f);
}

float scene(vec3 p, const sitting& ps) {
    const vec3 q = rotate_head(p, ps.yaw, ps.pitch);
    float d = 0.0f;
    switch (ps.who) {
        case sitter::saint: {
            d = smin(face(q, 1.0f), robe(q, 1.55f), 0.25f);
            // Hair as sculptors cut it: a cap of wavy grooved locks above a
            // hairline that dips at the temples.
            const float around = std::atan2(q.x, q.z + 0.1f);
            const float waves = 0.022f * std::sin(around * 26.0f + 2.0f * std::sin(q.y * 11.0f)) *
                                    std::sin(q.y * 19.0f + around * 5.0f) +
                                0.01f * std::sin(around * 52.0f + q.y * 8.0f);
            const float hair = ellipsoid(q, {0, 0.36f, -0.15f}, {0.78f, 0.93f, 0.88f}) + waves;
            const float hairline = q.y - 0.5f + 0.55f * std::max(0.0f, 0.3f - q.z) + 0.15f * std::fabs(q.x);
            d = smin(d, smax(hair, -hairline, 0.06f), 0.05f);
            // The halo: a disc behind the head with a raised rim, not turned with it.
            const vec3 h = p - vec3{0.0f, 0.3f, -1.0f};
            const float rr = std::sqrt(h.x * h.x + h.y * h.y);
            const float disc = std::max(rr - 1.35f, std::fabs(h.z) - 0.04f);
            const float ring = std::max(std::fabs(rr - 1.29f) - 0.05f, std::fabs(h.z - 0.03f) - 0.06f);
            d = std::min(d, std::min(disc, ring));
            break;
        }
        case sitter::veiled:
            d = veil(q, face(q, 0.86f));
            break;
        case sitter::elder: {
            float head = face(q, 1.0f);
            // Furrows across the brow.
            if (q.y > 0.3f && q.y < 0.75f && q.z > 0.45f)
                head += 0.004f * std::sin(q.y * 55.0f + std::sin(q.x * 7.0f) * 1.5f) * smoothstep(0.3f, 0.42f, q.y) *
                        smoothstep(0.75f, 0.6f, q.y);
            d = smin(head, robe(q, 1.6f), 0.3f);
            // The locks only where they can reach; elsewhere their bounding
            // shape keeps the march from stepping into them.
            const float bound = std::min(ellipsoid(q, {0, -0.72f, 0.35f}, {0.75f, 0.62f, 0.62f}),
                                         ellipsoid(q, {0, 0.18f, -0.15f}, {0.85f, 0.3f, 0.55f}));
            d = bound > 0.1f ? std::min(d, bound) : smin(d, locks_distance(q, ps.locks), 0.09f);
            break;
        }
    }
    return d;
}

// The elder's beard and moustache: wavy locks falling from the jaw, and a
// fringe of hair above the ears on a bald head.
std::vector<lock> elder_locks() {
    std::vector<lock> out;
    rng r(2203);
    for (int i = 0; i < 50; ++i) {
        const float u = r.range(-1.0f, 1.0f);
        vec3 at{u * 0.45f, -0.3f - 0.15f * std::fabs(u) + r.range(-0.06f, 0.06f), 0.62f - 0.38f * u * u};
        const float radius = r.range(0.055f, 0.08f);
        const float phase = r.range(0.0f, 6.2832f);
        // Each lock waves as it falls and gathers towards the beard's point.
        constexpr int SEGMENTS = 3;
        for (int k = 0; k < SEGMENTS; ++k) {
            const float f = float(k + 1) / SEGMENTS;
            const vec3 next{at.x * (1.0f - 0.12f * f) + 0.035f * std::sin(phase + f * 6.0f),
                            at.y - 0.21f + 0.06f * std::fabs(u) * f, at.z + 0.02f - 0.03f * f};
            out.push_back({at, next, radius * (1.0f - 0.45f * f)});
            at = next;
        }
    }
    for (float s : {-1.0f, 1.0f}) {
        out.push_back({{s * 0.03f, -0.33f, 0.8f}, {s * 0.2f, -0.42f, 0.72f}, 0.05f});
        out.push_back({{s * 0.2f, -0.42f, 0.72f}, {s * 0.28f, -0.55f, 0.62f}, 0.035f});
        for (int k = 0; k < 5; ++k) {
            const float z = 0.15f - 0.12f * float(k);
            out.push_back({{s * 0.66f, 0.3f, z}, {s * 0.7f, 0.05f, z - 0.05f}, 0.08f});
        }
    }
    return out;
}

vec3 normal_at(vec3 p, const sitting& ps) {
    constexpr float E = 0.002f;
    const vec3 a{1, -1, -1}, b{-1, -1, 1}, c{-1, 1, -1}, e{1, 1, 1};
    return normalize(a * scene(p + a * E, ps) + b * scene(p + b * E, ps) + c * scene(p + c * E, ps) +
                     e * scene(p + e * E, ps));
}

float soft_shadow(vec3 p, vec3 l, const sitting& ps) {
    float shade = 1.0f, t = 0.02f;
    for (int i = 0; i < 24 && t < 3.0f; ++i) {
        const float h = scene(p + l * t, ps);
        shade = std::min(shade, 10.0f * h / t);
        if (shade < 0.01f) return 0.0f;
        t += std::clamp(h, 0.03f, 0.3f);
    }
    return clamp01(shade);
}

float occlusion(vec3 p, vec3 n, const sitting& ps) {
    float occ = 0.0f, weight = 1.0f;
    for (int i = 1; i <= 4; ++i) {
        const float h = 0.05f * float(i);
        occ += (h - scene(p + n * h, ps)) * weight;
        weight *= 0.7f;
    }
    return clamp01(1.0f - 2.5f * occ);
}

constexpr float CAMERA_Z = 6.0f;
constexpr float FOCAL = 500.0f;         // pixels: a head of 2.2 units fills about 185 rows
constexpr float EDGE_CONTRAST = 0.08f;  // neighbours differing more than this get supersampled
constexpr float MISS = -1.0f;           // the ray found no stone

// Brightness of the statue seen through screen point (sx, sy), or MISS.
float render_point(float sx, float sy, const sitting& ps) {
    const vec3 origin{0.0f, -0.12f, CAMERA_Z};
    const vec3 dir = normalize({(sx - ps.frame_x) / FOCAL, -(sy - ps.frame_y) / FOCAL, -1.0f});
    float t = 3.0f;
    bool hit = false;
    for (int i = 0; i < 96 && t < 8.5f; ++i) {
        const float d = scene(origin + dir * t, ps);
        if (d < 0.0012f) {
            hit = true;
            break;
        }
        t += d * 0.85f;
    }
    if (!hit) return MISS;
    const vec3 p = origin + dir * t;
    const vec3 n = normal_at(p, ps);
    // One strong key light high on the left, a faint fill from the right and
    // a rim light from behind: the look of a studio photograph of sculpture.
    const vec3 key = normalize({-0.75f, 0.5f, 0.45f});
    const vec3 rim = normalize({0.85f, 0.35f, -0.45f});
    const float wrap = 0.15f;  // marble lets a little light round the terminator
    const float diffuse = clamp01((dot(n, key) + wrap) / (1.0f + wrap)) * soft_shadow(p, key, ps);
    const float fill = 0.1f * clamp01(dot(n, normalize({0.8f, 0.1f, 0.6f})));
    const float rim_light = 0.3f * std::pow(clamp01(dot(n, rim)), 2.0f);
    const vec3 half = normalize(key + vec3{0, 0, 1});
    const float sheen = 0.1f * std::pow(clamp01(dot(n, half)), 20.0f);
    // Weathered marble: mottled, with fine pits.
    const float mottle = fractal_noise(p.x * 3.0f + p.z * 2.0f, p.y * 3.0f, 0, 0, 4, 0.5f, 61u);
    const float pits = grain(int(p.x * 300.0f), int(p.y * 300.0f + p.z * 170.0f), 62u);
    const float albedo = 0.8f + 0.08f * mottle + 0.03f * pits;
    const float ao = occlusion(p, n, ps);
    return (albedo * (0.95f * diffuse + fill + 0.06f * ao) + rim_light + sheen) * (0.55f + 0.45f * ao);
}

// A studio backdrop: dark, with a soft pool of light behind the sitter.
float backdrop(float sx, float sy, const sitting& ps) {
    const float dx = (sx - ps.frame_x + 50.0f) / 170.0f, dy = (sy - 70.0f) / 140.0f;
    const float mottled = 0.03f * fractal_noise(sx / 50.0f, sy / 50.0f, 0, 0, 4, 0.5f, 63u);
    return 0.05f + 0.22f * std::exp(-(dx * dx + dy * dy) * 2.0f) + mottled;
}

float shade_point(float sx, float sy, const sitting& ps) {
    const float v = render_point(sx, sy, ps);
    return v == MISS ? backdrop(sx, sy, ps) : v;
}

// Runs row(y) for y = 0..rows-1 on two threads, interleaved.
template <typename F>
void for_rows_in_parallel(int rows, F row) {
    std::thread helper([&] {
        for (int y = 1; y < rows; y += 2) row(y);
    });
    for (int y = 0; y < rows; y += 2) row(y);
    helper.join();
}
}  // namespace

bytes make_portrait(int number) {
    sitting sittings[3] = {
        {sitter::saint, 0.35f, -0.1f, 176.0f, 124.0f, {}},
        {sitter::veiled, -0.2f, 0.2f, 160.0f, 104.0f, {}},
        {sitter::elder, 0.55f, 0.05f, 168.0f, 106.0f, elder_locks()},
    };
    const sitting& ps = sittings[std::clamp(number, 1, 3) - 1];
    canvas img(PICTURE_WIDTH, PICTURE_HEIGHT);
    // Every pixel depends only on its own position, so rows can be shared
    // between threads without changing a single byte of the result.
    for_rows_in_parallel(PICTURE_HEIGHT, [&](int y) {
        for (int x = 0; x < PICTURE_WIDTH; ++x) img.at(x, y) = shade_point(float(x) + 0.5f, float(y) + 0.5f, ps);
    });
    // Supersample the pixels on edges (silhouette, shadow lines, creases).
    const canvas first = img;
    constexpr float SUB[4][2] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
    for_rows_in_parallel(PICTURE_HEIGHT, [&](int y) {
        for (int x = 0; x < PICTURE_WIDTH; ++x) {
            const float v = first.at(x, y);
            const float contrast = std::max({std::fabs(first.get(x + 1, y) - v), std::fabs(first.get(x - 1, y) - v),
                                             std::fabs(first.get(x, y + 1) - v), std::fabs(first.get(x, y - 1) - v)});
            if (contrast < EDGE_CONTRAST) continue;
            float sum = 0.0f;
            for (const auto& sub : SUB) sum += shade_point(float(x) + sub[0], float(y) + sub[1], ps);
            img.at(x, y) = sum * 0.25f;
        }
    });
    // Lens softness, then vignette and grain as on a photographic print.
    canvas soft = img;
    blur(soft, 1);
    for (int y = 0; y < PICTURE_HEIGHT; ++y)
        for (int x = 0; x < PICTURE_WIDTH; ++x) {
            const float fx = float(x) / PICTURE_WIDTH - 0.5f, fy = float(y) / PICTURE_HEIGHT - 0.5f;
            float v = mixf(img.at(x, y), soft.at(x, y), 0.35f);
            v *= 1.0f - 0.8f * (fx * fx + fy * fy);
            v += 0.04f * grain(x, y, 64u + uint32_t(number));
            img.at(x, y) = v;
        }
    return to_indices(img, 2, 255);
}
