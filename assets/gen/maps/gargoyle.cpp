// The gargoyle: a horned, winged creature crouching on a stone ledge in front
// of a row of pillars (pair 1), and its head close up (pair 2).
#include "assets/gen/maps/scenes.h"

namespace {

enum gargoyle_part { CREATURE, LEDGE, PILLARS };

constexpr double LEDGE_FRONT = 0.45;  // z of the ledge's front face; its top is y = 0
constexpr double PILLAR_RADIUS = 0.17;
constexpr double PILLAR_Z = -1.8;
// Texels once round a pillar, and a shift from each pillar to the next so
// that neighbours do not show the same columns.
constexpr double PILLAR_COLUMNS_PER_TURN = 256.0;
constexpr double PILLAR_COLUMN_SHIFT = 40.0;

// A bat wing, half spread: an arm bone from the shoulder to the wrist, three
// finger bones fanning out from the wrist, and a membrane between them whose
// edge sags between the finger tips. Laid out in the wing's own plane (wrist
// at the origin), then placed behind the right shoulder; the left is mirrored.
struct wing_shape {
    static constexpr int SPOKES = 5;  // finger tips, then the body seam, then the shoulder
    double angle[SPOKES] = {};        // polar angle of each spoke, decreasing
    double reach[SPOKES] = {};
    vec3 wrist, across, up, normal;   // the wing plane
    vec3 tip[SPOKES];                 // spoke ends in the creature's frame

    wing_shape() {
        const double flat[SPOKES][2] = {{0.44, -0.02}, {0.48, -0.4}, {0.27, -0.74}, {-0.12, -0.76}, {-0.24, -0.5}};
        wrist = {0.44, 1.44, -0.3};
        across = normalize(vec3{1.0, 0.2, -0.45});
        const vec3 lift{0, 1, -0.2};
        up = normalize(lift - across * dot(lift, across));
        normal = cross(across, up);
        for (int i = 0; i < SPOKES; ++i) {
            angle[i] = det::atan2(flat[i][1], flat[i][0]);
            reach[i] = std::sqrt(flat[i][0] * flat[i][0] + flat[i][1] * flat[i][1]);
            tip[i] = wrist + across * flat[i][0] + up * flat[i][1];
        }
    }

    double distance(vec3 p) const {
        const vec3 q = p - wrist;
        const double bound = length(q) - 0.85;
        if (bound > 0.1) return bound;
        const double u = dot(q, across), v = dot(q, up), w = dot(q, normal);
        const double r = std::sqrt(u * u + v * v);
        const double a = det::atan2(v, u);
        // Edge radius at this angle: straight to the body, sagging between fingers.
        double edge = a > angle[0] ? reach[0] : reach[SPOKES - 1];
        for (int i = 0; i + 1 < SPOKES; ++i)
            if (a <= angle[i] && a >= angle[i + 1]) {
                const double t = (angle[i] - a) / (angle[i] - angle[i + 1]);
                const double sag = i < 3 ? 0.3 * det::sin(det::PI * t) : 0.0;
                edge = mix(reach[i], reach[i + 1], t) * (1.0 - sag);
            }
        const double outside_fan = std::max(a - angle[0], angle[SPOKES - 1] - a) * r;
        const double membrane = std::max(std::max(r - edge, outside_fan), std::fabs(w) - 0.012);
        double bones = sd_capsule(p, tip[SPOKES - 1], wrist, 0.04, 0.028);              // arm
        for (int i = 0; i < 3; ++i) bones = std::min(bones, sd_capsule(p, wrist, tip[i], 0.022, 0.007));
        bones = std::min(bones, sd_capsule(p, wrist, wrist + up * 0.09 + across * 0.02, 0.018, 0.003));  // thumb claw
        return smin(membrane, bones, 0.02);
    }
};

// The creature in its own frame: sitting on y = 0, facing +z, about 1.4 tall.
double creature_distance(vec3 p, const wing_shape& wing, const rotation& torso_tilt) {
    const vec3 m{std::fabs(p.x), p.y, p.z};
    // Body, hunched forward.
    const vec3 torso_p = to_local(torso_tilt, p - vec3{0, 0.55, 0.0});
    double d = sd_ellipsoid(torso_p, {0.25, 0.34, 0.23});
    d = smin(d, sd_ellipsoid(p - vec3{0, 0.42, 0.05}, {0.15, 0.15, 0.14}), 0.1);             // belly
    d = smin(d, sd_ellipsoid(m - vec3{0.09, 0.68, 0.17}, {0.1, 0.075, 0.07}), 0.05);         // chest
    for (int i = 0; i < 3; ++i) {                                                               // ribs
        const double y = 0.6 - 0.06 * i;
        d = smin(d, sd_capsule(m, {0.08, y, 0.2 - 0.01 * i}, {0.22, y + 0.03, 0.08}, 0.018, 0.014), 0.03);
    }
    d = smin(d, sd_ellipsoid(m - vec3{0.2, 0.78, 0.04}, {0.14, 0.11, 0.13}), 0.08);         // shoulders
    d = smin(d, sd_capsule(p, {0, 0.78, 0.04}, {0, 0.95, 0.15}, 0.11, 0.09), 0.08);          // neck
    // Head: skull, snout, an open mouth, brows, eyes, horns and pointed ears.
    double head = sd_ellipsoid(p - vec3{0, 1.03, 0.18}, {0.15, 0.125, 0.16});
    head = smin(head, sd_ellipsoid(p - vec3{0, 0.975, 0.36}, {0.085, 0.062, 0.15}), 0.06);      // snout
    head = smax(head, -sd_sphere(m - vec3{0.034, 1.012, 0.48}, 0.014), 0.01);                  // nostril
    for (int i = 0; i < 3; ++i) {                                                                // wrinkles
        const double z = 0.4 + 0.028 * i;
        head = smin(head, sd_capsule(m, {0, 1.035 - 0.008 * i, z}, {0.07, 1.0 - 0.008 * i, z - 0.02}, 0.01, 0.006), 0.01);
    }
    head = smin(head, sd_capsule(m, {0.11, 0.96, 0.26}, {0.21, 0.92, 0.2}, 0.028, 0.004), 0.02);  // cheek spike
    head = smin(head, sd_capsule(p, {0, 0.86, 0.33}, {0, 0.78, 0.35}, 0.03, 0.005), 0.02);        // chin spike
    head = smin(head, sd_ellipsoid(p - vec3{0, 0.87, 0.3}, {0.08, 0.035, 0.1}), 0.04);      // lower jaw
    head = smax(head, -sd_ellipsoid(p - vec3{0, 0.915, 0.4}, {0.075, 0.03, 0.1}), 0.02);    // mouth
    head = smin(head, sd_capsule(m, {0.0, 1.052, 0.35}, {0.13, 1.11, 0.275}, 0.045, 0.035), 0.03);  // frowning brow
    head = smax(head, -sd_sphere(m - vec3{0.072, 1.028, 0.34}, 0.032), 0.012);              // eye socket
    head = std::min(head, sd_sphere(m - vec3{0.072, 1.026, 0.322}, 0.019));                  // eye
    head = std::min(head, sd_capsule(m, {0.045, 0.94, 0.425}, {0.045, 0.885, 0.43}, 0.014, 0.003));  // fang
    head = smin(head, sd_capsule(m, {0.08, 1.14, 0.22}, {0.16, 1.3, 0.12}, 0.04, 0.025), 0.03);  // horn
    head = smin(head, sd_capsule(m, {0.16, 1.3, 0.12}, {0.21, 1.4, -0.03}, 0.025, 0.006), 0.01);
    head = smin(head, sd_capsule(m, {0.13, 1.05, 0.14}, {0.29, 1.15, 0.07}, 0.035, 0.006), 0.03);  // ear
    d = smin(d, head, 0.05);
    // Arms reaching down to the front edge, claws over it.
    double limbs = sd_capsule(m, {0.24, 0.76, 0.05}, {0.31, 0.47, 0.2}, 0.075, 0.055);
    limbs = smin(limbs, sd_capsule(m, {0.31, 0.47, 0.2}, {0.21, 0.09, 0.32}, 0.055, 0.04), 0.04);
    limbs = smin(limbs, sd_ellipsoid(m - vec3{0.21, 0.05, 0.35}, {0.075, 0.04, 0.07}), 0.04);  // hand
    for (int i = 0; i < 3; ++i) {
        const double x = 0.16 + 0.05 * i;
        limbs = smin(limbs, sd_capsule(m, {x, 0.05, 0.38}, {x, -0.05, LEDGE_FRONT + 0.03}, 0.018, 0.008), 0.02);
    }
    // Haunches and feet of the crouch.
    limbs = smin(limbs, sd_ellipsoid(m - vec3{0.22, 0.25, 0.0}, {0.13, 0.17, 0.22}), 0.06);
    limbs = smin(limbs, sd_capsule(m, {0.27, 0.28, 0.12}, {0.29, 0.06, -0.04}, 0.06, 0.045), 0.05);
    limbs = smin(limbs, sd_ellipsoid(m - vec3{0.29, 0.04, 0.07}, {0.07, 0.04, 0.13}), 0.04);
    d = smin(d, limbs, 0.05);
    // Tail curling along the ledge.
    d = smin(d, sd_capsule(p, {0, 0.3, -0.18}, {0.12, 0.05, -0.35}, 0.06, 0.04), 0.06);
    d = smin(d, sd_capsule(p, {0.12, 0.05, -0.35}, {0.4, 0.03, -0.25}, 0.04, 0.015), 0.03);
    // Wings rising behind the shoulders.
    return smin(d, wing.distance(m), 0.04);
}

// What differs between the two pairs: the texture's scale, and the pillars
// standing closer behind the head in the close-up so that they fill its frame.
struct gargoyle_layout {
    double pillar_spacing;
    vec3 centre;                 // pole of the creature's spherical mapping
    double columns_per_turn;     // a whole number of texture widths
    double rows_pole_to_pole;
    double texels_per_unit;      // for the ledge and the pillars
};

class gargoyle_scene : public sdf_scene {
public:
    explicit gargoyle_scene(gargoyle_layout layout)
        : layout_(layout), torso_tilt_(make_rotation(0.0, -0.35)) {}

    double distance(vec3 p, int* part) const override {
        double best = creature_bound(p);
        int which = CREATURE;
        const double ledge = ledge_distance(p);
        if (ledge < best) best = ledge, which = LEDGE;
        const double pillars = pillar_distance(p);
        if (pillars < best) best = pillars, which = PILLARS;
        if (part) *part = which;
        return best;
    }

    void texel_at(vec3 p, int part, double& column, double& row) const override {
        const double k = layout_.texels_per_unit;
        if (part == CREATURE) {
            const vec3 q = p - layout_.centre;
            column = det::atan2(q.x, q.z) / det::TWO_PI * layout_.columns_per_turn;
            row = det::atan2(std::sqrt(q.x * q.x + q.z * q.z), q.y) / det::PI * layout_.rows_pole_to_pole;
        } else if (part == LEDGE) {
            column = p.x * k;
            row = (p.z - p.y) * k;  // runs on over the top and down the front
        } else {
            const double cell = std::floor(p.x / layout_.pillar_spacing + 0.5);
            const double x = p.x - cell * layout_.pillar_spacing;
            column = det::atan2(x, p.z - PILLAR_Z) / det::TWO_PI * PILLAR_COLUMNS_PER_TURN + cell * PILLAR_COLUMN_SHIFT;
            row = -p.y * k;
        }
    }

private:
    double creature_bound(vec3 p) const {
        const double bound = sd_box(p - vec3{0, 0.75, -0.1}, {1.0, 0.85, 0.7});
        if (bound > 0.4) return bound;
        return creature_distance(p, wing_, torso_tilt_);
    }

    static double ledge_distance(vec3 p) {
        double d = sd_round_box(p - vec3{0, -0.6, LEDGE_FRONT - 0.6}, {4.0, 0.6, 0.6}, 0.02);
        d = std::min(d, sd_capsule(p, {-4, -0.07, LEDGE_FRONT}, {4, -0.07, LEDGE_FRONT}, 0.06, 0.06));   // moulding
        d = smax(d, -sd_capsule(p, {-4, -0.22, LEDGE_FRONT + 0.02}, {4, -0.22, LEDGE_FRONT + 0.02}, 0.05, 0.05), 0.02);
        return d;
    }

    double pillar_distance(vec3 p) const {
        const double spacing = layout_.pillar_spacing;
        const double cell = std::clamp(std::floor(p.x / spacing + 0.5), -6.0, 6.0);
        const vec3 q{p.x - cell * spacing, p.y, p.z - PILLAR_Z};
        double d = sd_cylinder_y(q - vec3{0, -0.4, 0}, PILLAR_RADIUS, 2.1);
        d = std::min(d, sd_round_box(q - vec3{0, 1.75, 0}, {0.3, 0.07, 0.3}, 0.02));   // capital
        d = smin(d, sd_cylinder_y(q - vec3{0, 1.62, 0}, PILLAR_RADIUS + 0.05, 0.05), 0.05);
        return d;
    }

    gargoyle_layout layout_;
    wing_shape wing_;
    rotation torso_tilt_;
};

}  // namespace

map_pair render_gargoyle_map(int pair) {
    render_setup setup;
    setup.light.key_direction = {-0.6, 0.7, 0.45};
    setup.light.shadow_reach = 5.0;
    setup.light.occlusion_step = 0.05;
    setup.light.exposure = 0.7;
    if (pair == 1) {
        setup.view = {{0.3, 0.75, 2.9}, {0, 0.6, 0}, 0.0, 42 * det::DEG};
        return render_map(gargoyle_scene({1.15, {0, 0.65, 0.05}, 512, 256, 110}), setup);
    }
    setup.view = {{0.25, 1.07, 0.93}, {0, 1.02, 0.2}, 0.0, 42 * det::DEG};
    return render_map(gargoyle_scene({0.8, {0, 1.02, 0.2}, 512, 256, 300}), setup);
}
