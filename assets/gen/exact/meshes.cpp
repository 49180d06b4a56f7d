// The built-in meshes: the spiked ball and the four extruded letters of the
// word ANIMA (slots A, N, I, M, A). Integer arithmetic only, so every machine
// writes the same bytes.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "assets/gen/exact/meshes.h"

namespace {

constexpr int64_t FX16_ONE = 65536;

struct vec3 {
    int64_t x, y, z;
};

struct mesh_data {
    std::vector<vec3> vertices;                 // 16.16
    std::vector<std::array<int, 3>> triangles;  // counter-clockwise seen from outside
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "ombrolux-gen-exact: meshes: %s\n", what);
    std::exit(1);
}

// Rounds a / b to the nearest integer, halves away from zero (b > 0).
int64_t div_round(int64_t a, int64_t b) { return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b); }

int64_t isqrt(int64_t v) {
    int64_t r = 0;
    for (int64_t bit = int64_t(1) << 62; bit != 0; bit >>= 2) {
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
    }
    return r;
}

bytes mesh_bytes(const mesh_data& m, bool big_endian) {
    std::vector<uint32_t> words;
    words.push_back(uint32_t(m.vertices.size()));
    for (const vec3& v : m.vertices) {
        words.push_back(uint32_t(int32_t(v.x)));
        words.push_back(uint32_t(int32_t(v.y)));
        words.push_back(uint32_t(int32_t(v.z)));
    }
    words.push_back(uint32_t(m.triangles.size()));
    for (const auto& t : m.triangles)
        for (int i : t) words.push_back(uint32_t(i));
    bytes out;
    for (uint32_t w : words) big_endian ? put_u32_be(out, w) : put_u32_le(out, w);
    return out;
}

// ---------------------------------------------------------------------------
// Spiked ball: an icosahedron core with a three-segment tapering spike on each
// face. Vertices 0..11 are the corners, then three rings of 60 (three per face).

constexpr int64_t ICO_A = 50165;  // (±A, 0, ±B) and cyclic permutations: radius ≈ 1.456 units
constexpr int64_t ICO_B = 81169;
constexpr int BALL_FACES = 20;
constexpr int BALL_RINGS = 3;
// Per ring: radius (16.16) and how far each ring vertex leans from the face's
// centre towards its corner (out of RING_LEAN_SCALE): the spikes taper.
constexpr int64_t RING_RADIUS[BALL_RINGS] = {135660, 218235, 349962};  // ≈ 2.07, 3.33, 5.34 units
constexpr int64_t RING_LEAN[BALL_RINGS] = {22, 10, 3};
constexpr int64_t RING_LEAN_SCALE = 100;
constexpr int64_t BALL_COORD_LIMIT = 330487;

mesh_data build_spiked_ball() {
    mesh_data m;
    for (int sx : {1, -1})
        for (int sz : {1, -1}) m.vertices.push_back({sx * ICO_A, 0, sz * ICO_B});
    for (int sx : {1, -1})
        for (int sy : {1, -1}) m.vertices.push_back({sx * ICO_B, sy * ICO_A, 0});
    for (int sy : {1, -1})
        for (int sz : {1, -1}) m.vertices.push_back({0, sy * ICO_B, sz * ICO_A});

    // Faces: corner triples at mutual edge length 2A, turned counter-clockwise
    // seen from outside.
    const int64_t edge2 = 4 * ICO_A * ICO_A;
    auto dist2 = [&](int i, int j) {
        const vec3 &a = m.vertices[i], &b = m.vertices[j];
        return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
    };
    auto close = [&](int i, int j) { return dist2(i, j) < edge2 + edge2 / 100; };
    std::vector<std::array<int, 3>> faces;
    for (int i = 0; i < 12; ++i)
        for (int j = i + 1; j < 12; ++j)
            for (int k = j + 1; k < 12; ++k) {
                if (!close(i, j) || !close(j, k) || !close(i, k)) continue;
                const vec3 &a = m.vertices[i], &b = m.vertices[j], &c = m.vertices[k];
                const vec3 u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
                const vec3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
                const int64_t out = n.x * (a.x + b.x + c.x) + n.y * (a.y + b.y + c.y) + n.z * (a.z + b.z + c.z);
                faces.push_back(out > 0 ? std::array<int, 3>{i, j, k} : std::array<int, 3>{i, k, j});
            }
    if (int(faces.size()) != BALL_FACES) fail("icosahedron faces");

    for (int ring = 0; ring < BALL_RINGS; ++ring)
        for (const auto& f : faces) {
            const vec3 sum{m.vertices[f[0]].x + m.vertices[f[1]].x + m.vertices[f[2]].x,
                           m.vertices[f[0]].y + m.vertices[f[1]].y + m.vertices[f[2]].y,
                           m.vertices[f[0]].z + m.vertices[f[1]].z + m.vertices[f[2]].z};
            for (int corner : f) {
                const vec3& c = m.vertices[corner];
                const int64_t lean = RING_LEAN[ring], rest = RING_LEAN_SCALE - lean;
                const vec3 d{3 * lean * c.x + rest * sum.x, 3 * lean * c.y + rest * sum.y, 3 * lean * c.z + rest * sum.z};
                const int64_t len = isqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                const int64_t r = RING_RADIUS[ring];
                m.vertices.push_back({div_round(d.x * r, len), div_round(d.y * r, len), div_round(d.z * r, len)});
            }
        }

    // Spike on face f: ring l's vertex for corner c is at 12 + 60·l + 3·f + c,
    // ring -1 being the face's own corners.
    auto ring_vertex = [&](int ring, int face, int corner) {
        return ring < 0 ? faces[face][corner] : 12 + 60 * ring + 3 * face + corner;
    };
    for (int f = 0; f < BALL_FACES; ++f) {
        for (int ring = -1; ring < BALL_RINGS - 1; ++ring)
            for (int c = 0; c < 3; ++c) {
                const int a0 = ring_vertex(ring, f, c), b0 = ring_vertex(ring, f, (c + 1) % 3);
                const int a1 = ring_vertex(ring + 1, f, c), b1 = ring_vertex(ring + 1, f, (c + 1) % 3);
                m.triangles.push_back({a0, b0, b1});
                m.triangles.push_back({a0, b1, a1});
            }
        m.triangles.push_back({ring_vertex(2, f, 0), ring_vertex(2, f, 1), ring_vertex(2, f, 2)});
    }
    for (const vec3& v : m.vertices)
        for (int64_t c : {v.x, v.y, v.z})
            if (c > BALL_COORD_LIMIT || c < -BALL_COORD_LIMIT) fail("spiked ball exceeds its coordinate range");
    return m;
}

// ---------------------------------------------------------------------------
// Letters: outlines drawn in thousandths of a world unit (cap height 1.5,
// baseline at -0.75), counter-clockwise; a hole runs clockwise. A corner may be
// rounded into `points` points along a quadratic curve that starts and ends
// `radius` before and after it.

struct pt {
    int64_t x, y;  // thousandths of a unit, later 16.16
};

struct corner {
    int64_t x, y;
    int points = 1;
    int64_t radius = 0;
};

int64_t length_of(int64_t dx, int64_t dy) { return isqrt(dx * dx + dy * dy); }

std::vector<pt> expand_outline(const std::vector<corner>& outline) {
    std::vector<pt> out;
    const size_t n = outline.size();
    for (size_t i = 0; i < n; ++i) {
        const corner& c = outline[i];
        if (c.points <= 1) {
            out.push_back({c.x, c.y});
            continue;
        }
        const corner& prev = outline[(i + n - 1) % n];
        const corner& next = outline[(i + 1) % n];
        const int64_t lin = length_of(c.x - prev.x, c.y - prev.y), lout = length_of(next.x - c.x, next.y - c.y);
        // Curve ends: `radius` back along the incoming edge and on along the outgoing one.
        const pt p0{c.x - div_round((c.x - prev.x) * c.radius, lin), c.y - div_round((c.y - prev.y) * c.radius, lin)};
        const pt p2{c.x + div_round((next.x - c.x) * c.radius, lout), c.y + div_round((next.y - c.y) * c.radius, lout)};
        const int64_t k = c.points - 1;
        for (int64_t s = 0; s <= k; ++s) {
            // (1-t)²·p0 + 2(1-t)t·corner + t²·p2 with t = s/k, scaled by k².
            const int64_t a = (k - s) * (k - s), b = 2 * (k - s) * s, d = s * s;
            out.push_back({div_round(a * p0.x + b * c.x + d * p2.x, k * k), div_round(a * p0.y + b * c.y + d * p2.y, k * k)});
        }
    }
    return out;
}

int64_t cross(const pt& a, const pt& b, const pt& c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Ear clipping of a simple counter-clockwise polygon given as indices into `p`.
std::vector<std::array<int, 3>> triangulate(const std::vector<pt>& p, std::vector<int> poly) {
    std::vector<std::array<int, 3>> tris;
    while (poly.size() > 3) {
        const size_t n = poly.size();
        bool clipped = false;
        for (size_t i = 0; i < n && !clipped; ++i) {
            const int a = poly[(i + n - 1) % n], b = poly[i], c = poly[(i + 1) % n];
            if (cross(p[a], p[b], p[c]) <= 0) continue;  // reflex or flat: not an ear
            bool blocked = false;
            for (int v : poly) {
                if (v == a || v == b || v == c) continue;
                if (cross(p[a], p[b], p[v]) >= 0 && cross(p[b], p[c], p[v]) >= 0 && cross(p[c], p[a], p[v]) >= 0)
                    blocked = true;
            }
            if (blocked) continue;
            tris.push_back({a, b, c});
            poly.erase(poly.begin() + std::ptrdiff_t(i));
            clipped = true;
        }
        if (!clipped) fail("letter outline cannot be triangulated");
    }
    tris.push_back({poly[0], poly[1], poly[2]});
    return tris;
}

int64_t twice_area(const std::vector<pt>& p, const std::vector<int>& poly) {
    int64_t a = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const pt &u = p[poly[i]], &v = p[poly[(i + 1) % poly.size()]];
        a += u.x * v.y - v.x * u.y;
    }
    return a;
}

size_t nearest(const std::vector<pt>& p, size_t from, size_t to, const pt& target) {
    size_t best = from;
    for (size_t i = from; i < to; ++i) {
        const int64_t d = length_of(p[i].x - target.x, p[i].y - target.y);
        if (d < length_of(p[best].x - target.x, p[best].y - target.y)) best = i;
    }
    return best;
}

struct cut {
    pt outer, hole;  // where a cut from the outline into the hole should run
};

// Extrudes the outline (and hole) between z_back and z_front (16.16). The
// letter with a hole is cut in two along `cuts` and each part triangulated.
mesh_data extrude(const std::vector<corner>& outline, const std::vector<corner>& hole, const std::array<cut, 2>* cuts,
                  int64_t z_back, int64_t z_front) {
    std::vector<pt> pts = expand_outline(outline);
    const size_t outer_count = pts.size();
    const std::vector<pt> hole_pts = expand_outline(hole);
    pts.insert(pts.end(), hole_pts.begin(), hole_pts.end());
    const size_t n = pts.size();

    std::vector<int> outer_loop, hole_loop;
    for (size_t i = 0; i < outer_count; ++i) outer_loop.push_back(int(i));
    for (size_t i = outer_count; i < n; ++i) hole_loop.push_back(int(i));
    if (twice_area(pts, outer_loop) <= 0 || (!hole_loop.empty() && twice_area(pts, hole_loop) >= 0))
        fail("letter outline winds the wrong way");

    std::vector<std::array<int, 3>> cap;
    if (hole_loop.empty()) {
        cap = triangulate(pts, outer_loop);
    } else {
        // Cut from outline vertex o1 to hole vertex h1 and from o2 to h2: two
        // simple polygons, o1..o2 then h2..h1, and o2..o1 then h1..h2.
        const size_t o1 = nearest(pts, 0, outer_count, (*cuts)[0].outer), h1 = nearest(pts, outer_count, n, (*cuts)[0].hole);
        const size_t o2 = nearest(pts, 0, outer_count, (*cuts)[1].outer), h2 = nearest(pts, outer_count, n, (*cuts)[1].hole);
        auto walk = [&](size_t from, size_t to, size_t base, size_t count, std::vector<int>& poly) {
            for (size_t i = from;; i = base + (i - base + 1) % count) {
                poly.push_back(int(i));
                if (i == to) break;
            }
        };
        std::vector<int> part1, part2;
        walk(o1, o2, 0, outer_count, part1);
        walk(h2, h1, outer_count, n - outer_count, part1);
        walk(o2, o1, 0, outer_count, part2);
        walk(h1, h2, outer_count, n - outer_count, part2);
        cap = triangulate(pts, part1);
        const auto more = triangulate(pts, part2);
        cap.insert(cap.end(), more.begin(), more.end());
    }
    // The cap must tile the letter exactly: every triangle positive, areas summing up.
    int64_t cap_area = 0;
    for (const auto& t : cap) {
        const int64_t a = cross(pts[t[0]], pts[t[1]], pts[t[2]]);
        if (a <= 0) fail("letter cap has a flat or flipped triangle");
        cap_area += a;
    }
    if (cap_area != twice_area(pts, outer_loop) + (hole_loop.empty() ? 0 : twice_area(pts, hole_loop)))
        fail("letter cap does not cover the outline");

    mesh_data m;
    for (int64_t z : {z_front, z_back})
        for (const pt& q : pts) m.vertices.push_back({div_round(q.x * FX16_ONE, 1000), div_round(q.y * FX16_ONE, 1000), z});
    const int back = int(n);
    for (const auto& t : cap) {
        m.triangles.push_back({t[0], t[1], t[2]});                       // front, facing +z
        m.triangles.push_back({back + t[0], back + t[2], back + t[1]});  // back, facing -z
    }
    // Sides: each outline edge a -> b (interior on its left) becomes a quad
    // facing outwards.
    auto sides = [&](const std::vector<int>& loop) {
        for (size_t i = 0; i < loop.size(); ++i) {
            const int a = loop[i], b = loop[(i + 1) % loop.size()];
            m.triangles.push_back({a, back + a, back + b});
            m.triangles.push_back({a, back + b, b});
        }
    };
    sides(outer_loop);
    sides(hole_loop);
    return m;
}

constexpr int64_t LETTER_HALF_DEPTH = 6553;  // ±0.1 unit
constexpr int64_t A_Z_BACK = 546;            // the A sits a little in front of the others
constexpr int64_t A_Z_FRONT = 13653;

// Bracket and chamfer sizes, thousandths of a unit.
constexpr int64_t BRACKET = 60;
constexpr int64_t SOFT = 20;

// A: thin left leg, thick right leg, flat apex, triangular counter; 48 + 3 corners.
mesh_data build_letter_a() {
    const std::vector<corner> outline = {
        {-720, -750},           {-400, -750},           {-400, -690, 2, SOFT}, {-490, -690, 5, BRACKET},
        {-346, -220, 3, SOFT},  {190, -220, 3, SOFT},   {360, -690, 5, BRACKET}, {270, -690, 2, SOFT},
        {270, -750},            {700, -750},            {700, -690, 2, SOFT},  {580, -690, 5, BRACKET},
        {60, 750, 2, SOFT},     {-160, 750, 2, SOFT},   {-600, -690, 5, BRACKET}, {-720, -690, 2, SOFT},
    };
    const std::vector<corner> counter = {{-100, 585, 3, SOFT}, {147, -100, 3, SOFT}, {-310, -100, 3, SOFT}};
    const std::array<cut, 2> cuts = {cut{{-160, 750}, {-100, 585}}, cut{{-346, -220}, {-310, -100}}};
    return extrude(outline, counter, &cuts, A_Z_BACK, A_Z_FRONT);
}

// N: thin stems with serifs, a thick diagonal with a flat foot; 35 corners.
mesh_data build_letter_n() {
    const std::vector<corner> outline = {
        {-520, -750},           {-280, -750},          {-280, -690},           {-360, -690, 3, BRACKET},
        {-360, 568, 2, SOFT},   {220, -750, 2, SOFT},  {440, -750, 2, SOFT},   {440, 690, 3, BRACKET},
        {520, 690},             {520, 750},            {280, 750},             {280, 690},
        {360, 690, 3, BRACKET}, {360, -568, 2, SOFT},  {-220, 750, 2, SOFT},   {-520, 750},
        {-520, 690},            {-440, 690, 3, BRACKET}, {-440, -690, 3, BRACKET}, {-520, -690},
    };
    return extrude(outline, {}, nullptr, -LETTER_HALF_DEPTH, LETTER_HALF_DEPTH);
}

// I: a stem with a slab serif at each end; 12 corners.
mesh_data build_letter_i() {
    const std::vector<corner> outline = {
        {-170, -750}, {170, -750}, {170, -680}, {90, -680},  {90, 680},    {170, 680},
        {170, 750},   {-170, 750}, {-170, 680}, {-90, 680},  {-90, -680},  {-170, -680},
    };
    return extrude(outline, {}, nullptr, -LETTER_HALF_DEPTH, LETTER_HALF_DEPTH);
}

// M: upright thin stems, a thick left and a thin right diagonal meeting on a
// flat foot; 30 corners.
mesh_data build_letter_m() {
    const std::vector<corner> outline = {
        {-500, -750},           {-260, -750},           {-260, -690},          {-340, -690, 2, BRACKET},
        {-340, 464},            {0, -750},              {180, -750},           {340, 250},
        {340, -690, 2, BRACKET}, {260, -690},           {260, -750},           {500, -750},
        {500, -690},            {420, -690, 2, BRACKET}, {420, 690},           {500, 690},
        {500, 750},             {340, 750},             {129, -568, 2, SOFT},  {-240, 750},
        {-500, 750},            {-500, 690},            {-420, 690},           {-420, -690, 2, BRACKET},
        {-500, -690},
    };
    return extrude(outline, {}, nullptr, -LETTER_HALF_DEPTH, LETTER_HALF_DEPTH);
}

void expect_counts(const mesh_data& m, size_t vertices, size_t triangles, const char* name) {
    if (m.vertices.size() != vertices || m.triangles.size() != triangles) {
        std::fprintf(stderr, "ombrolux-gen-exact: meshes: %s has %zu vertices and %zu triangles, wants %zu and %zu\n",
                     name, m.vertices.size(), m.triangles.size(), vertices, triangles);
        std::exit(1);
    }
}

}  // namespace

std::vector<std::pair<std::string, bytes>> build_meshes() {
    const mesh_data ball = build_spiked_ball(), a = build_letter_a(), n = build_letter_n(), i = build_letter_i(),
                    m = build_letter_m();
    expect_counts(ball, 192, 380, "spiked_ball");
    expect_counts(a, 102, 204, "letter_1");
    expect_counts(n, 70, 136, "letter_2");
    expect_counts(i, 24, 44, "letter_3");
    expect_counts(m, 60, 116, "letter_4");
    return {{"spiked_ball", mesh_bytes(ball, true)},
            {"letter_1", mesh_bytes(a, false)},
            {"letter_2", mesh_bytes(n, false)},
            {"letter_3", mesh_bytes(i, false)},
            {"letter_4", mesh_bytes(m, false)}};
}
