// The skulls: a modelled human skull placed several times, seen from the front
// and the side (pair 1) and closer (pair 2).
#include <vector>

#include "assets/gen/maps/scenes.h"

namespace {

// One skull in its own frame: about 1.2 units tall, face towards +z, centred
// near the origin. Mirror-symmetric, so the paired features use |x|.
double skull_distance(vec3 q) {
    const vec3 m{std::fabs(q.x), q.y, q.z};
    double d = sd_ellipsoid(q - vec3{0, 0.12, -0.08}, {0.40, 0.41, 0.50});            // cranium
    d = smin(d, sd_ellipsoid(q - vec3{0, 0.02, -0.25}, {0.33, 0.32, 0.35}), 0.1);     // back of the head
    d = smin(d, sd_ellipsoid(m - vec3{0.29, -0.27, -0.15}, {0.04, 0.07, 0.045}), 0.05); // mastoid
    d = smin(d, sd_ellipsoid(q - vec3{0, -0.10, 0.17}, {0.29, 0.27, 0.29}), 0.12);    // upper face
    d = smin(d, sd_capsule(m, {0, 0.07, 0.39}, {0.27, 0.04, 0.27}, 0.05, 0.04), 0.05);  // brow ridge
    d = smin(d, sd_ellipsoid(m - vec3{0.25, -0.15, 0.22}, {0.09, 0.07, 0.12}), 0.06);   // cheekbone
    d = smin(d, sd_capsule(m, {0.28, -0.16, 0.16}, {0.36, -0.12, -0.10}, 0.035, 0.03), 0.05);  // arch
    d = smin(d, sd_ellipsoid(q - vec3{0, -0.35, 0.22}, {0.16, 0.10, 0.17}), 0.08);      // upper jaw
    // Lower jaw: a U from the chin back to the angles, rising to the ears.
    double jaw = sd_capsule(m, {0, -0.58, 0.29}, {0.2, -0.56, 0.02}, 0.06, 0.05);
    jaw = smax(jaw, -(q.y + 0.64), 0.03);  // flat underside
    jaw = smin(jaw, sd_round_box(m - vec3{0.22, -0.38, -0.04}, {0.022, 0.15, 0.06}, 0.02), 0.08);
    d = smin(d, jaw, 0.03);
    // Teeth: small rounded blocks along the arc of the jaws, upper and lower
    // row; away from them the distance to a box around them stands in.
    const vec3 c{0, -0.47, 0.14};
    double teeth = sd_box(q - vec3{0, -0.47, 0.2}, {0.22, 0.1, 0.16});
    if (teeth < 0.05) {
        constexpr double SECTOR = 0.22;  // radians per tooth
        const double dx = q.x - c.x, dz = q.z - c.z;
        const double radius = std::sqrt(dx * dx + dz * dz);
        const double a = det::atan2(dx, dz);
        const double k = std::clamp(std::floor(a / SECTOR + 0.5), -4.0, 4.0);
        const double ar = a - k * SECTOR;
        const vec3 t{radius * det::sin(ar), q.y - c.y, radius * det::cos(ar) - 0.17};
        const vec3 upper = t - vec3{0, 0.042, 0}, lower = t + vec3{0, 0.042, 0};
        // The upper row bites a little in front of the lower one.
        teeth = std::min(sd_round_box(upper - vec3{0, 0, 0.008}, {0.024, 0.04, 0.028}, 0.016),
                         sd_round_box(lower, {0.022, 0.034, 0.026}, 0.014));
    }
    d = smin(d, teeth, 0.01);
    // Hollows: eye sockets, the nose opening, temples and under the cheekbones.
    d = smax(d, -sd_ellipsoid(m - vec3{0.13, -0.05, 0.42}, {0.1, 0.09, 0.3}), 0.03);
    d = smax(d, -sd_ellipsoid(m - vec3{0.025, -0.24, 0.45}, {0.04, 0.085, 0.15}), 0.02);
    d = smax(d, -sd_ellipsoid(m - vec3{0.45, 0.0, 0.06}, {0.08, 0.15, 0.2}), 0.1);
    d = smax(d, -sd_ellipsoid(m - vec3{0.27, -0.34, 0.16}, {0.07, 0.07, 0.11}), 0.06);
    d = smax(d, -sd_sphere(m - vec3{0.33, -0.17, -0.11}, 0.035), 0.02);                  // ear opening
    return d;
}

constexpr double SKULL_BOUND = 0.8;    // sphere around the skull frame's centre
// Outside the sphere by more than this, its distance stands in for the skull's;
// it must be wide enough that shadow rays passing by see the real skull.
constexpr double BOUND_MARGIN = 0.6;
const vec3 SKULL_CENTRE{0, -0.05, 0};  // also the pole of the texture mapping

struct skull_instance {
    vec3 position;
    double yaw = 0, pitch = 0, scale = 1;
    double column0 = 0, row0 = 0;  // texture offset of this skull
    rotation turn{};
};

// Texels per turn around the skull and from crown to jaw; a whole number of
// texture widths per turn keeps the mapping seamless at the back.
struct skull_mapping {
    double columns_per_turn;
    double rows_pole_to_pole;
};

class skull_scene : public sdf_scene {
public:
    skull_scene(std::vector<skull_instance> skulls, skull_mapping mapping) : skulls_(std::move(skulls)), mapping_(mapping) {
        for (auto& s : skulls_) s.turn = make_rotation(s.yaw, s.pitch);
    }

    double distance(vec3 p, int* part) const override {
        double best = 1e9;
        for (size_t i = 0; i < skulls_.size(); ++i) {
            const skull_instance& s = skulls_[i];
            const vec3 rel = p - s.position;
            const double bound = length(rel) - SKULL_BOUND * s.scale;
            double d = bound;
            if (bound < BOUND_MARGIN * s.scale) d = skull_distance(to_local(s.turn, rel) * (1.0 / s.scale) + SKULL_CENTRE) * s.scale;
            if (d < best) {
                best = d;
                if (part) *part = int(i);
            }
        }
        return best;
    }

    void texel_at(vec3 p, int part, double& column, double& row) const override {
        const skull_instance& s = skulls_[size_t(part)];
        const vec3 q = to_local(s.turn, p - s.position);
        const double around = det::atan2(q.x, q.z);
        const double down = det::atan2(std::sqrt(q.x * q.x + q.z * q.z), q.y);
        column = s.column0 + around / det::TWO_PI * mapping_.columns_per_turn;
        row = s.row0 + down / det::PI * mapping_.rows_pole_to_pole;
    }

private:
    std::vector<skull_instance> skulls_;
    skull_mapping mapping_;
};

}  // namespace

map_pair render_skull_map(int pair) {
    render_setup setup;
    setup.light.key_direction = {-0.75, 0.65, 0.3};
    setup.light.shadow_reach = 4.0;
    setup.light.occlusion_step = 0.05;
    if (pair == 1) {
        // A row of skulls: a profile on the left, one facing us, one half turned.
        std::vector<skull_instance> skulls = {
            {{-1.35, -0.05, 0.0}, 80 * det::DEG, 0.05, 1.0, 0, 0},
            {{0.0, 0.1, 0.3}, 8 * det::DEG, -0.1, 1.0, 64, 96},
            {{1.38, -0.1, -0.1}, -40 * det::DEG, 0.1, 1.0, 160, 32},
        };
        setup.view = {{0, 0.1, 3.05}, {0, 0, 0}, 0.0, 40 * det::DEG};
        return render_map(skull_scene(std::move(skulls), {512, 256}), setup);
    }
    std::vector<skull_instance> skulls = {
        {{-0.75, 0.0, 0.0}, 30 * det::DEG, 0.0, 1.0, 0, 0},
        {{0.8, -0.05, -0.2}, -55 * det::DEG, 0.05, 1.0, 128, 128},
    };
    setup.view = {{0, 0.0, 2.2}, {0, 0, 0}, 0.0, 40 * det::DEG};
    return render_map(skull_scene(std::move(skulls), {512, 256}), setup);
}
