// The cathedral: the west front of a two-towered cathedral with portals, a rose
// window and lancet windows, seen straight on (pair 1) and from low down with
// the camera tilted (pair 2).
#include "assets/gen/maps/scenes.h"

namespace {

// Façade layout in scene units; the front of the nave is the plane z = 0.
constexpr double NAVE_HALF = 1.1;      // half width of the nave front
constexpr double NAVE_TOP = 3.4;
constexpr double TOWER_WIDTH = 1.2;
constexpr double TOWER_CENTRE = NAVE_HALF + TOWER_WIDTH / 2;
constexpr double TOWER_TOP = 5.2;
constexpr double TOWER_FRONT = 0.12;
constexpr double WING_OUTER = 3.2;     // the lower side wings reach this far out
constexpr double WING_TOP = 2.3;
constexpr double FRONT_TOP = 5.6;      // highest point, the pinnacle tips
constexpr double FRONT_BOTTOM = -0.3;  // foot of the steps

// Equilateral pointed arch of half width w springing at height s, in the
// plane: negative inside the opening.
double arch_2d(double x, double y, double w, double s) {
    if (y <= s) return std::max(std::fabs(x) - w, -y);
    const double left = std::sqrt((x + w) * (x + w) + (y - s) * (y - s));
    const double right = std::sqrt((x - w) * (x - w) + (y - s) * (y - s));
    return std::max(left, right) - 2.0 * w;
}

// A pointed-arch opening cut `depth` deep into a wall whose face is at z = face,
// with its foot at y = base.
double arch_hole(vec3 p, double cx, double base, double w, double s, double face, double depth) {
    const double a = arch_2d(p.x - cx, p.y - base, w, s);
    // Open towards the viewer, so that it also cuts through mouldings in front.
    const double dz = std::max(face - depth - p.z, p.z - face - 0.3);
    return std::max(a, dz);
}

// A portal: the door recess and a shallower, wider frame around it.
double portal_hole(vec3 p, double cx, double w, double s, double face) {
    const double inner = arch_hole(p, cx, 0.0, w, s, face, 0.3);
    const double outer = arch_hole(p, cx, 0.0, w + 0.09, s, face, 0.12);
    return std::min(inner, outer);
}

// Square pinnacle tapering to a point, base centred at b.
double pinnacle(vec3 p, vec3 b, double half, double height) {
    const vec3 q = p - b;
    const double taper = half * (1.0 - clamp01(q.y / height));
    const double side = std::max(std::fabs(q.x), std::fabs(q.z)) - taper;
    return std::max(side * 0.7, std::max(-q.y, q.y - height));
}

double rose_window(vec3 p, vec3 centre, double radius, double depth) {
    const vec3 q = p - centre;
    const double r = std::sqrt(q.x * q.x + q.y * q.y);
    const double disc = std::max(r - radius, std::max(-depth - q.z, q.z - 0.3));
    // Tracery left standing inside the opening: a ring, a hub and twelve spokes.
    constexpr double SPOKE = det::TWO_PI / 12;
    const double a = det::atan2(q.y, q.x);
    const double ar = a - SPOKE * std::floor(a / SPOKE + 0.5);
    const double spoke = std::fabs(r * det::sin(ar)) - 0.025;
    double tracery = std::min(std::fabs(r - radius * 0.55) - 0.025, r - radius * 0.15);
    tracery = std::min(tracery, std::max(spoke, -(r * det::cos(ar))));
    tracery = std::max(tracery, std::fabs(q.z + depth * 0.4) - depth * 0.25);
    return std::max(disc, -tracery);
}

double facade_distance(vec3 p) {
    const double ax = std::fabs(p.x);
    const vec3 m{ax, p.y, p.z};
    // Masses: nave front with its gable, the towers, the low side wings, steps.
    double d = sd_box(p - vec3{0, NAVE_TOP / 2, -1.5}, {NAVE_HALF, NAVE_TOP / 2, 1.5});
    const double gable = std::max(sd_box(p - vec3{0, NAVE_TOP + 0.5, -1.6}, {NAVE_HALF - 0.1, 0.5, 1.5}),
                                  (ax * 0.6 + (p.y - NAVE_TOP - 0.66)) / 1.17);
    d = std::min(d, gable);
    d = std::min(d, sd_box(m - vec3{TOWER_CENTRE, TOWER_TOP / 2, -0.8 + TOWER_FRONT / 2},
                           {TOWER_WIDTH / 2, TOWER_TOP / 2, 0.8 + TOWER_FRONT / 2}));
    const double wing = std::max(sd_box(m - vec3{(TOWER_CENTRE + WING_OUTER) / 2 + 0.3, WING_TOP / 2, -1.0},
                                        {(WING_OUTER - TOWER_CENTRE) / 2 - 0.3, WING_TOP / 2, 1.0 - 0.1}),
                                 ((ax - TOWER_CENTRE) * 0.35 + p.y - WING_TOP - 0.2) / 1.06);
    d = std::min(d, wing);
    for (int i = 0; i < 3; ++i) {
        const double top = -0.1 * i;
        d = std::min(d, sd_box(p - vec3{0, (top + FRONT_BOTTOM) / 2, 0.2 + 0.2 * i},
                               {WING_OUTER, (top - FRONT_BOTTOM) / 2, 0.2 + 0.2 * i}));
    }
    // Buttresses at the tower edges, stepping back twice on the way up.
    for (double bx : {NAVE_HALF, NAVE_HALF + TOWER_WIDTH}) {
        d = std::min(d, sd_box(m - vec3{bx, 1.0, TOWER_FRONT + 0.12}, {0.09, 1.0, 0.12}));
        d = std::min(d, sd_box(m - vec3{bx, 2.9, TOWER_FRONT + 0.06}, {0.08, 0.9, 0.06}));
        d = std::min(d, pinnacle(m, {bx, 3.8, TOWER_FRONT + 0.05}, 0.07, 0.35));
    }
    // String courses and the parapets on the towers.
    d = std::min(d, sd_box(p - vec3{0, 1.55, 0.03}, {NAVE_HALF + TOWER_WIDTH, 0.05, 0.07 + 0.12 * (ax > NAVE_HALF)}));
    d = std::min(d, sd_box(p - vec3{0, NAVE_TOP, 0.03}, {NAVE_HALF + TOWER_WIDTH, 0.06, 0.07 + 0.12 * (ax > NAVE_HALF)}));
    d = std::min(d, sd_box(m - vec3{TOWER_CENTRE, TOWER_TOP + 0.05, TOWER_FRONT - 0.75}, {TOWER_WIDTH / 2 + 0.05, 0.07, 0.85}));
    for (double px : {NAVE_HALF, NAVE_HALF + TOWER_WIDTH})
        d = std::min(d, pinnacle(m, {px, TOWER_TOP + 0.1, TOWER_FRONT - 0.05}, 0.09, FRONT_TOP - TOWER_TOP - 0.1));
    // Openings: three portals, the rose, a gallery of small arches, the tower
    // windows and belfry openings.
    double holes = portal_hole(p, 0.0, 0.42, 0.9, 0.0);
    holes = std::min(holes, portal_hole(m, TOWER_CENTRE, 0.3, 0.7, TOWER_FRONT));
    {
        constexpr double BAY = 0.2;
        const double cell = std::clamp(std::floor(p.x / BAY + 0.5), -4.0, 4.0);
        holes = std::min(holes, arch_hole(p, cell * BAY, 1.7, 0.07, 0.18, 0.0, 0.08));
    }
    for (double off : {-0.22, 0.22}) {
        holes = std::min(holes, arch_hole(m, TOWER_CENTRE + off, 2.2, 0.12, 0.8, TOWER_FRONT, 0.15));
        holes = std::min(holes, arch_hole(m, TOWER_CENTRE + off, 3.75, 0.13, 0.8, TOWER_FRONT, 0.6));
    }
    d = std::max(d, -holes);
    return std::max(d, -rose_window(p, {0, 2.5, 0}, 0.62, 0.15));
}

class cathedral_scene : public sdf_scene {
public:
    double distance(vec3 p, int* part) const override {
        if (part) *part = 0;
        const double bound = sd_box(p - vec3{0, 2.7, -1.0}, {WING_OUTER + 0.1, 3.0, 1.9});
        if (bound > 0.5) return bound;
        return facade_distance(p);
    }

    // A straight projection onto the front: the whole front fills the texture.
    void texel_at(vec3 p, int, double& column, double& row) const override {
        const double u = (p.x + WING_OUTER) / (2 * WING_OUTER);
        const double v = (FRONT_TOP - p.y) / (FRONT_TOP - FRONT_BOTTOM);
        column = std::clamp(u, 0.0, 1.0) * (TEXTURE_SIDE_TEXELS - 1e-6);
        row = std::clamp(v, 0.0, 1.0) * (TEXTURE_SIDE_TEXELS - 1e-6);
    }
};

}  // namespace

map_pair render_cathedral_map(int pair) {
    render_setup setup;
    setup.light.key_direction = {-0.65, 0.5, 0.6};
    setup.light.shadow_reach = 8.0;
    setup.light.occlusion_step = 0.06;
    setup.light.exposure = 0.9;
    if (pair == 1) {
        setup.view = {{0, 2.7, 9.4}, {0, 2.65, 0}, 0.0, 36 * det::DEG};
        return render_map(cathedral_scene(), setup);
    }
    setup.view = {{1.2, 0.2, 5.0}, {0, 2.8, 0}, 10 * det::DEG, 50 * det::DEG};
    return render_map(cathedral_scene(), setup);
}
