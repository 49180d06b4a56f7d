// Ray marching, normals, soft shadows, ambient occlusion and the light model
// shared by every pre-rendered object and the film clip.
#include "assets/gen/maps/render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace {

constexpr int MARCH_STEPS = 300;
constexpr double STEP_SCALE = 0.6;  // ellipsoids, tapers and carved hollows overestimate a little
constexpr int SHADOW_STEPS = 64;
constexpr int OCCLUSION_SAMPLES = 5;
constexpr unsigned MAX_THREADS = 8;
// Light difference to a neighbour above which a pixel is sampled again.
constexpr double SMOOTH_THRESHOLD = 0.06;
// Rotated-grid subpixel offsets of the extra samples.
constexpr double SUBPIXEL_OFFSETS[4][2] = {{-0.375, -0.125}, {0.125, -0.375}, {0.375, 0.125}, {-0.125, 0.375}};

struct ray {
    vec3 origin;
    vec3 direction;
};

struct view_basis {
    vec3 right, up, forward;
    double half_height;  // tan of half the vertical field of view
};

view_basis make_basis(const camera& cam) {
    const vec3 forward = normalize(cam.target - cam.eye);
    const vec3 right0 = normalize(cross(forward, vec3{0, 1, 0}));
    const vec3 up0 = cross(right0, forward);
    const double c = det::cos(cam.roll), s = det::sin(cam.roll);
    const double half = det::sin(cam.fov_y / 2) / det::cos(cam.fov_y / 2);
    return {right0 * c + up0 * s, up0 * c - right0 * s, forward, half};
}

ray pixel_ray(const camera& cam, const view_basis& b, double x, double y, int width, int height) {
    const double aspect = double(width) / height;  // square pixels
    const double px = (2.0 * x / width - 1.0) * aspect * b.half_height;
    const double py = (1.0 - 2.0 * y / height) * b.half_height;
    return {cam.eye, normalize(b.forward + b.right * px + b.up * py)};
}

// Distance along the ray to the first surface, or a negative value for none.
double march(const sdf_scene& scene, const ray& r, const render_setup& setup) {
    double t = 0.0;
    for (int i = 0; i < MARCH_STEPS && t < setup.far; ++i) {
        const double d = scene.distance(r.origin + r.direction * t, nullptr);
        if (d < setup.hit_epsilon * std::max(t, 1.0)) return t;
        t += d * STEP_SCALE;
    }
    return -1.0;
}

// Gradient of the distance by four tetrahedral samples.
vec3 surface_normal(const sdf_scene& scene, vec3 p, double eps) {
    const vec3 k1{1, -1, -1}, k2{-1, -1, 1}, k3{-1, 1, -1}, k4{1, 1, 1};
    const vec3 n = k1 * scene.distance(p + k1 * eps, nullptr) + k2 * scene.distance(p + k2 * eps, nullptr) +
                   k3 * scene.distance(p + k3 * eps, nullptr) + k4 * scene.distance(p + k4 * eps, nullptr);
    return normalize(n);
}

// Penumbra estimate: how close the shadow ray passes by other surfaces,
// relative to how far it has gone.
double soft_shadow(const sdf_scene& scene, vec3 p, vec3 dir, const lighting& light) {
    double result = 1.0;
    double t = light.shadow_start;
    for (int i = 0; i < SHADOW_STEPS && t < light.shadow_reach; ++i) {
        const double h = scene.distance(p + dir * t, nullptr);
        result = std::min(result, light.shadow_hardness * h / t);
        if (result < 0.001) return 0.0;
        t += std::clamp(h, 0.01, light.shadow_reach / 24);
    }
    return smoothstep(0.0, 1.0, result);
}

// Compares the distance at steps along the normal with the step itself:
// nearby geometry makes it smaller and the point darker.
double occlusion(const sdf_scene& scene, vec3 p, vec3 n, const lighting& light) {
    double occluded = 0.0, weight = 1.0;
    for (int i = 1; i <= OCCLUSION_SAMPLES; ++i) {
        const double h = light.occlusion_step * i;
        occluded += (h - scene.distance(p + n * h, nullptr)) * weight;
        weight *= 0.7;
    }
    return clamp01(1.0 - light.occlusion_strength * occluded / light.occlusion_step / OCCLUSION_SAMPLES);
}

// Light arriving at a surface point seen along `view`; about 0..1.
double light_at(const sdf_scene& scene, vec3 p, vec3 n, vec3 view, const lighting& light) {
    const vec3 key_dir = normalize(light.key_direction);
    const vec3 fill_dir = normalize(light.fill_direction);
    const vec3 lifted = p + n * (light.shadow_start * 0.25);
    const double ao = occlusion(scene, p, n, light);
    double key = std::max(dot(n, key_dir), 0.0);
    if (key > 0.0) key *= soft_shadow(scene, lifted, key_dir, light);
    // A little sheen along the key light's mirror direction gives bone and
    // stone their polish.
    const vec3 half_vec = normalize(key_dir - view);
    double sheen = std::max(dot(n, half_vec), 0.0);
    sheen = sheen * sheen;
    sheen = sheen * sheen;
    sheen = sheen * sheen * key;
    const double fill = std::max(dot(n, fill_dir), 0.0);
    const double sky = 0.6 + 0.4 * n.y;
    const double facing = clamp01(1.0 + dot(n, view));
    const double rim = facing * facing * facing;
    const double total = light.key * (key * 0.85 + sheen * 0.25) + light.fill * fill * ao +
                         light.ambient * sky * ao + light.rim * rim * ao;
    return total * light.exposure;
}

struct hit {
    bool found = false;
    vec3 point;
    double light = 0.0;
    int part = 0;
};

hit trace(const sdf_scene& scene, const ray& r, const render_setup& setup) {
    hit h;
    const double t = march(scene, r, setup);
    if (t < 0.0) return h;
    h.found = true;
    h.point = r.origin + r.direction * t;
    scene.distance(h.point, &h.part);
    const vec3 n = surface_normal(scene, h.point, std::max(1e-4, t * 5e-4));
    h.light = light_at(scene, h.point, n, r.direction, setup.light) * scene.albedo(h.part);
    return h;
}

// Light to a shade byte; the square root is a gamma of 2.
uint8_t shade_byte(double light) {
    return uint8_t(std::sqrt(clamp01(light)) * 255.0 + 0.5);
}

uint16_t texel_index(double column, double row) {
    const int c = int(std::floor(column)) & (TEXTURE_SIDE_TEXELS - 1);
    const int r = int(std::floor(row)) & (TEXTURE_SIDE_TEXELS - 1);
    const uint16_t index = uint16_t(r * TEXTURE_SIDE_TEXELS + c);
    return index == MAP_BACKGROUND ? MAP_LAST_TEXEL : index;
}

}  // namespace

void parallel_rows(int rows, const std::function<void(int)>& row) {
    std::atomic<int> next{0};
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 2u, MAX_THREADS);
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads; ++i)
        pool.emplace_back([&] {
            for (int y = next++; y < rows; y = next++) row(y);
        });
    for (auto& t : pool) t.join();
}

map_pair render_map(const sdf_scene& scene, const render_setup& setup) {
    map_pair out{bytes(MAP_PIXELS * 2, 0xFF), bytes(MAP_PIXELS, 0)};
    const view_basis basis = make_basis(setup.view);
    // First pass: one ray through each pixel centre gives the texel and a light.
    std::vector<double> light(MAP_PIXELS, -1.0);  // -1 for background
    parallel_rows(MAP_HEIGHT, [&](int y) {
        for (int x = 0; x < MAP_WIDTH; ++x) {
            const ray r = pixel_ray(setup.view, basis, x + 0.5, y + 0.5, MAP_WIDTH, MAP_HEIGHT);
            const hit h = trace(scene, r, setup);
            if (!h.found) continue;
            double column = 0, row = 0;
            scene.texel_at(h.point, h.part, column, row);
            const uint16_t index = texel_index(column, row);
            const size_t i = size_t(y) * MAP_WIDTH + x;
            out.coords[2 * i] = uint8_t(index & 0xFF);
            out.coords[2 * i + 1] = uint8_t(index >> 8);
            light[i] = h.light;
        }
    });
    // Second pass: where the light jumps between neighbours (shadow edges,
    // creases, small parts), four more rays smooth the shade. It reads only
    // the first pass, so the result does not depend on the order of rows.
    parallel_rows(MAP_HEIGHT, [&](int y) {
        for (int x = 0; x < MAP_WIDTH; ++x) {
            const size_t i = size_t(y) * MAP_WIDTH + x;
            if (light[i] < 0.0) continue;
            double jump = 0.0;
            if (x > 0 && light[i - 1] >= 0.0) jump = std::max(jump, std::fabs(light[i] - light[i - 1]));
            if (x + 1 < MAP_WIDTH && light[i + 1] >= 0.0) jump = std::max(jump, std::fabs(light[i] - light[i + 1]));
            if (y > 0 && light[i - MAP_WIDTH] >= 0.0) jump = std::max(jump, std::fabs(light[i] - light[i - MAP_WIDTH]));
            if (y + 1 < MAP_HEIGHT && light[i + MAP_WIDTH] >= 0.0)
                jump = std::max(jump, std::fabs(light[i] - light[i + MAP_WIDTH]));
            double sum = light[i];
            int samples = 1;
            if (jump > SMOOTH_THRESHOLD) {
                for (const auto& offset : SUBPIXEL_OFFSETS) {
                    const ray r = pixel_ray(setup.view, basis, x + 0.5 + offset[0], y + 0.5 + offset[1], MAP_WIDTH, MAP_HEIGHT);
                    const hit h = trace(scene, r, setup);
                    if (h.found) sum += h.light, ++samples;
                }
            }
            out.shade[i] = shade_byte(sum / samples);
        }
    });
    return out;
}

std::vector<double> render_grey(const sdf_scene& scene, const render_setup& setup, int width, int height) {
    std::vector<double> out(size_t(width) * height, 0.0);
    const view_basis basis = make_basis(setup.view);
    parallel_rows(height, [&](int y) {
        for (int x = 0; x < width; ++x) {
            const ray r = pixel_ray(setup.view, basis, x + 0.5, y + 0.5, width, height);
            const hit h = trace(scene, r, setup);
            if (h.found) out[size_t(y) * width + x] = h.light;
        }
    });
    return out;
}
