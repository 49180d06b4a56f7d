// Vectors and signed-distance primitives the pre-rendered objects are modelled
// with. Distances are in scene units; negative inside.
#pragma once
#include <algorithm>
#include <cmath>

#include "assets/gen/maps/det_math.h"

struct vec3 {
    double x = 0, y = 0, z = 0;
};

inline vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec3 operator-(vec3 a) { return {-a.x, -a.y, -a.z}; }
inline vec3 operator*(vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline vec3 operator*(double s, vec3 a) { return a * s; }
inline vec3 operator*(vec3 a, vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline vec3 operator/(vec3 a, vec3 b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }
inline double dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vec3 cross(vec3 a, vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double length(vec3 a) { return std::sqrt(dot(a, a)); }
inline vec3 normalize(vec3 a) { return a * (1.0 / length(a)); }
inline vec3 vabs(vec3 a) { return {std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)}; }
inline vec3 vmax(vec3 a, double m) { return {std::max(a.x, m), std::max(a.y, m), std::max(a.z, m)}; }
inline double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
inline double mix(double a, double b, double t) { return a + (b - a) * t; }
inline double smoothstep(double e0, double e1, double v) {
    const double t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}

// A rotation about the vertical axis, then a tilt about the sideways axis,
// with its sines taken once at set-up.
struct rotation {
    double cy = 1, sy = 0, cx = 1, sx = 0;
};
inline rotation make_rotation(double yaw, double pitch = 0.0) {
    return {det::cos(yaw), det::sin(yaw), det::cos(pitch), det::sin(pitch)};
}
// World direction into the rotated frame (the inverse rotation).
inline vec3 to_local(const rotation& r, vec3 p) {
    const vec3 q{r.cy * p.x - r.sy * p.z, p.y, r.sy * p.x + r.cy * p.z};
    return {q.x, r.cx * q.y + r.sx * q.z, -r.sx * q.y + r.cx * q.z};
}
inline double sd_sphere(vec3 p, double r) { return length(p) - r; }

// Ellipsoid: not an exact distance, but a bound good enough near the surface.
inline double sd_ellipsoid(vec3 p, vec3 r) {
    const double k0 = length(p / r);
    const double k1 = length(p / (r * r));
    if (k1 == 0.0) return -std::min(r.x, std::min(r.y, r.z));
    return k0 * (k0 - 1.0) / k1;
}

inline double sd_round_box(vec3 p, vec3 half, double radius) {
    const vec3 q = vabs(p) - half + vec3{radius, radius, radius};
    return length(vmax(q, 0.0)) + std::min(std::max(q.x, std::max(q.y, q.z)), 0.0) - radius;
}
inline double sd_box(vec3 p, vec3 half) { return sd_round_box(p, half, 0.0); }

// Segment a..b swept by a radius that runs from ra at a to rb at b.
inline double sd_capsule(vec3 p, vec3 a, vec3 b, double ra, double rb) {
    const vec3 pa = p - a, ba = b - a;
    const double h = clamp01(dot(pa, ba) / dot(ba, ba));
    return length(pa - ba * h) - mix(ra, rb, h);
}

// Upright cylinder centred on the origin, radius r, half height h.
inline double sd_cylinder_y(vec3 p, double r, double h) {
    const double dx = std::sqrt(p.x * p.x + p.z * p.z) - r;
    const double dy = std::fabs(p.y) - h;
    const double ox = std::max(dx, 0.0), oy = std::max(dy, 0.0);
    return std::min(std::max(dx, dy), 0.0) + std::sqrt(ox * ox + oy * oy);
}

// Polynomial smooth minimum and maximum with blend width k.
inline double smin(double a, double b, double k) {
    const double h = std::max(k - std::fabs(a - b), 0.0) / k;
    return std::min(a, b) - h * h * k * 0.25;
}
inline double smax(double a, double b, double k) { return -smin(-a, -b, k); }
