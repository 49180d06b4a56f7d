// The film clip: a caped figure turning and stepping before a row of pillars,
// rendered, then aged with grain, flicker and a soft vignette. Every motion is
// periodic over the 29 frames, so the clip loops without a jump.
#include <cstdint>

#include "assets/gen/maps/scenes.h"

namespace {

constexpr int RENDER_SIDE = FILM_SIDE / 2;  // rendered at half size: old film is soft anyway
constexpr double GRAIN = 14.0;              // grey levels of grain either way
constexpr double VIGNETTE = 0.55;           // darkening at the corners

// The figure's pose in one frame, from the loop phase 0..2pi.
struct pose {
    rotation turn;      // the figure turns a little to each side
    double stride;      // forward reach of the right foot (the left opposes it)
    double bob;         // rise of the body as the legs pass
    double cape_phase;  // the cape's ripple travels round the hem
    double arm_lift;
};

pose pose_at(double phase) {
    return {make_rotation(0.55 * det::sin(phase)), 0.22 * det::sin(phase), 0.025 * det::cos(2 * phase), 2 * phase,
            0.12 * det::sin(phase + 0.8)};
}

enum film_part { SETTING, FIGURE, CAPE };

class film_scene : public sdf_scene {
public:
    explicit film_scene(const pose& p) : pose_(p) {}

    double distance(vec3 p, int* part) const override {
        const double floor = p.y;
        const double back_wall = p.z + 3.6;
        double best = std::min(std::min(floor, back_wall), pillars(p));
        int which = SETTING;
        const double bound = sd_box(p - vec3{0, 1.0, 0}, {0.8, 1.1, 0.8});
        if (bound > 0.3) {
            best = std::min(best, bound);
        } else {
            const vec3 q = to_local(pose_.turn, p);
            const double body = figure(q), cloak = cape(q);
            if (body < best) best = body, which = FIGURE;
            if (cloak < best) best = cloak, which = CAPE;
        }
        if (part) *part = which;
        return best;
    }

    void texel_at(vec3, int, double& column, double& row) const override { column = row = 0; }

    // A dark cape and dark clothes before pale stone.
    double albedo(int part) const override {
        constexpr double ALBEDO[] = {0.95, 0.55, 0.4};
        return ALBEDO[part];
    }

private:
    static double pillars(vec3 p) {
        constexpr double SPACING = 1.3;
        const double cell = std::clamp(std::floor(p.x / SPACING + 0.5), -3.0, 3.0);
        const vec3 q{p.x - cell * SPACING, p.y, p.z + 2.6};
        double d = sd_cylinder_y(q - vec3{0, 1.5, 0}, 0.24, 1.5);
        d = std::min(d, sd_round_box(q - vec3{0, 0.08, 0}, {0.34, 0.08, 0.34}, 0.02));
        d = std::min(d, sd_round_box(q - vec3{0, 2.95, 0}, {0.36, 0.08, 0.36}, 0.02));
        return std::min(d, sd_box(p - vec3{0, 3.3, -2.6}, {6.0, 0.28, 0.45}));  // beam over them
    }

    // Head, body, legs and the arm that holds the cape's edge out.
    double figure(vec3 p) const {
        const double lift = pose_.bob;
        const vec3 m{std::fabs(p.x), p.y, p.z};
        double d = sd_sphere(p - vec3{0, 1.66 + lift, 0.0}, 0.105);                             // head
        d = smin(d, sd_ellipsoid(p - vec3{0, 1.65 + lift, 0.1}, {0.022, 0.035, 0.03}), 0.02);  // nose
        d = smin(d, sd_capsule(p, {0, 1.0 + lift, 0}, {0, 1.45 + lift, 0}, 0.15, 0.17), 0.08);  // body
        d = smin(d, sd_ellipsoid(m - vec3{0.16, 1.45 + lift, 0}, {0.11, 0.07, 0.09}), 0.06);   // shoulders
        for (int side = -1; side <= 1; side += 2) {
            const double reach = pose_.stride * side;
            const vec3 hip{0.09 * side, 0.95 + lift, 0};
            const vec3 knee{0.1 * side, 0.5 + lift, 0.06 + reach * 0.6};
            const vec3 foot{0.1 * side, 0.07, reach};
            d = std::min(d, sd_capsule(p, hip, knee, 0.085, 0.065));
            d = std::min(d, sd_capsule(p, knee, foot, 0.065, 0.05));
            d = std::min(d, sd_ellipsoid(p - foot - vec3{0, -0.02, 0.06}, {0.05, 0.04, 0.11}));
        }
        const vec3 elbow{0.3, 1.18 + lift, 0.05}, hand{0.44, 1.0 + pose_.arm_lift, 0.12};
        d = smin(d, sd_capsule(p, {0.19, 1.42 + lift, 0}, elbow, 0.05, 0.045), 0.04);
        return std::min(d, sd_capsule(p, elbow, hand, 0.045, 0.035));
    }

    // A shell hanging from the shoulders to the calves, open at the front,
    // flaring out on the side of the holding arm, its hem rippling.
    double cape(vec3 p) const {
        const vec3 c = p - vec3{0, 1.55 + pose_.bob, -0.02};
        const double down = clamp01(-c.y / 1.25);
        const double a = det::atan2(c.x, -c.z);  // 0 straight behind
        const double ripple = 0.045 * det::sin(5 * a + pose_.cape_phase) * down;
        const double held = 0.22 * std::max(det::sin(a), 0.0) * down;
        const double radius = 0.2 + 0.1 * std::min(down * 4, 1.0) + 0.16 * down + ripple + held;
        const double r = std::sqrt(c.x * c.x + c.z * c.z);
        // The collar stands up behind the neck.
        double d = std::max(std::fabs(r - radius) - 0.018, std::max(c.y - 0.02 - 0.08 * clamp01(-c.z / 0.15), -c.y - 1.25));
        d = std::max(d, (std::fabs(a) - 2.75) * r);  // the front opening
        return d * 0.7;
    }

    pose pose_;
};

// Hash of pixel and frame to -1..1, for the grain.
double grain_at(int x, int y, int frame) {
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(frame) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (h & 0xFFFF) / 32767.5 - 1.0;
}

}  // namespace

bytes render_film_clip() {
    bytes clip(size_t(FILM_FRAME_COUNT) * FILM_SIDE * FILM_SIDE);
    render_setup setup;
    setup.view = {{0.4, 1.25, 3.1}, {0, 1.1, 0}, 0.0, 45 * det::PI / 180};
    setup.light.key_direction = {0.7, 0.8, 0.5};
    setup.light.fill = 0.05;
    setup.light.ambient = 0.12;
    setup.light.shadow_reach = 6.0;
    setup.light.occlusion_step = 0.08;
    for (int f = 0; f < FILM_FRAME_COUNT; ++f) {
        // The loop is cut where the figure is turned furthest and moves least.
        const double phase = det::TWO_PI * f / FILM_FRAME_COUNT + det::PI / 2;
        const std::vector<double> light = render_grey(film_scene(pose_at(phase)), setup, RENDER_SIDE, RENDER_SIDE);
        // The lamp flickers, in a pattern that repeats with the loop.
        const double flicker = 1.0 + 0.07 * det::sin(3 * phase + 0.5) + 0.04 * det::sin(7 * phase + 1.3);
        uint8_t* out = clip.data() + size_t(f) * FILM_SIDE * FILM_SIDE;
        for (int y = 0; y < FILM_SIDE; ++y)
            for (int x = 0; x < FILM_SIDE; ++x) {
                // Bilinear enlargement from the half-size render.
                const double sx = std::clamp((x + 0.5) / 2 - 0.5, 0.0, RENDER_SIDE - 1.0);
                const double sy = std::clamp((y + 0.5) / 2 - 0.5, 0.0, RENDER_SIDE - 1.0);
                const int x0 = std::min(int(sx), RENDER_SIDE - 2), y0 = std::min(int(sy), RENDER_SIDE - 2);
                const double fx = sx - x0, fy = sy - y0;
                const double* row0 = &light[size_t(y0) * RENDER_SIDE + x0];
                const double* row1 = row0 + RENDER_SIDE;
                const double v = mix(mix(row0[0], row0[1], fx), mix(row1[0], row1[1], fx), fy);
                // Old stock: lifted blacks, soft highlights, darker corners.
                const double dx = (x - 127.5) / 181.0, dy = (y - 127.5) / 181.0;
                const double vignette = 1.0 - VIGNETTE * (dx * dx + dy * dy) * 2.0;
                const double grey = (0.06 + 0.88 * std::sqrt(clamp01(v))) * vignette * flicker * 255.0;
                const double value = grey + GRAIN * grain_at(x, y, f);
                out[size_t(y) * FILM_SIDE + x] = uint8_t(std::clamp(value, 0.0, 255.0) + 0.5);
            }
    }
    return clip;
}
