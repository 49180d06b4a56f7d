// The bare trees of the forest scene: the wide background (black branches on a
// white winter sky) and the tree mask that darkens the scene through larger
// silhouettes; also the tree shapes the strips borrow.
#include "assets/gen/pictures/trees.h"

#include <algorithm>
#include <cmath>

#include "assets/gen/pictures/pictures.h"

namespace {
constexpr float TWIG_RADIUS = 0.3f;  // thinner than this, a branch ends
constexpr int SEGMENTS_PER_BRANCH = 5;

void grow_branch(canvas& mask, rng& r, point p, float angle, float length, float radius, int depth, const tree_style& s,
                 float thickness) {
    const float end_radius = radius * 0.78f;
    for (int i = 0; i < SEGMENTS_PER_BRANCH; ++i) {
        angle += r.range(-s.gnarl, s.gnarl);
        angle -= angle * s.upright;
        const float step = length / SEGMENTS_PER_BRANCH;
        const point q{p.x + std::sin(angle) * step, p.y - std::cos(angle) * step};
        const float ra = radius + (end_radius - radius) * float(i) / SEGMENTS_PER_BRANCH;
        const float rb = radius + (end_radius - radius) * float(i + 1) / SEGMENTS_PER_BRANCH;
        draw_capsule(mask, p, q, std::max(ra * thickness, 0.35f), std::max(rb * thickness, 0.35f), 1.0f,
                     std::min(1.0f, rb * thickness * 2.5f));
        // Short spurs along the older wood make the crown twiggy.
        if (depth > 1 && depth < s.depth - 1 && r.uniform() < s.spurs) {
            // Draws are named one by one: the order of evaluation of call
            // arguments is unspecified, and the trees must not depend on it.
            const float side = r.uniform() < 0.5f ? -1.0f : 1.0f;
            const float turn = r.range(0.8f, 1.4f);
            const float reach = r.range(0.2f, 0.35f);
            const float girth = r.range(0.3f, 0.45f);
            grow_branch(mask, r, q, angle + side * s.spread * turn, length * reach, rb * girth, std::min(depth - 1, 2), s,
                        thickness);
        }
        p = q;
    }
    if (depth <= 0 || end_radius < TWIG_RADIUS) return;
    // The leader carries on near the old direction; one or two side branches
    // leave at a wider angle, thinner (their cross-sections add up to about the
    // parent's, as in real wood).
    const int sides = r.uniform() < 0.45f ? 2 : 1;
    const float side = r.uniform() < 0.5f ? -1.0f : 1.0f;
    const float lead_turn = r.range(-0.25f, 0.25f);
    const float lead_reach = r.range(0.72f, 0.88f);
    grow_branch(mask, r, p, angle + lead_turn, length * lead_reach, end_radius * 0.8f, depth - 1, s, thickness);
    for (int k = 0; k < sides; ++k) {
        const float dir = (k == 0) ? side : -side;
        const float turn = r.range(0.6f, 1.3f);
        const float reach = r.range(0.55f, 0.8f);
        const float girth = r.range(0.5f, 0.65f);
        grow_branch(mask, r, p, angle + dir * s.spread * turn, length * reach, end_radius * girth,
                    depth - 1 - (k == 1), s, thickness);
    }
}
}  // namespace

void grow_tree(canvas& mask, point foot, const tree_style& style, uint64_t seed, float thickness) {
    rng r(seed);
    grow_branch(mask, r, foot, r.range(-0.06f, 0.06f), style.height * 0.28f, style.trunk_radius, style.depth, style,
                thickness);
}

namespace {
struct tree_row {
    int count;
    float height_lo, height_hi;
    float radius;
    float foot_y;
    float value;  // how dark the row is drawn: far rows fade into the mist
    int mist_blur;
    int depth;    // branching generations
    float spurs;  // chance of a spur per segment
};

// Coverage of one row of trees across the full wrapping width.
canvas tree_row_cover(const tree_row& row, uint64_t seed, int width, int height, float thickness) {
    canvas cover(width, height);
    cover.wrap_x = true;
    rng r(seed);
    for (int i = 0; i < row.count; ++i) {
        const float x = (float(i) + r.range(0.15f, 0.85f)) * float(width) / float(row.count);
        tree_style s;
        s.height = r.range(row.height_lo, row.height_hi);
        s.trunk_radius = row.radius * r.range(0.8f, 1.2f);
        s.spread = r.range(0.45f, 0.8f);
        s.upright = r.range(0.02f, 0.06f);
        s.gnarl = r.range(0.08f, 0.2f);
        s.depth = row.depth;
        s.spurs = row.spurs;
        const point foot{x, row.foot_y + r.range(-4.0f, 4.0f)};
        grow_tree(cover, foot, s, r.next(), thickness);
    }
    return cover;
}
}  // namespace

bytes make_wide_background() {
    canvas sky(WIDE_WIDTH, WIDE_HEIGHT);
    sky.wrap_x = true;
    for (int y = 0; y < WIDE_HEIGHT; ++y)
        for (int x = 0; x < WIDE_WIDTH; ++x) {
            const float fy = float(y) / WIDE_HEIGHT;
            const float cloud = fractal_noise(float(x) / 100.0f, float(y) / 60.0f, WIDE_WIDTH / 100, 0, 4, 0.5f, 11u);
            sky.at(x, y) = 0.86f + 0.12f * fy + 0.035f * cloud;
        }
    const tree_row rows[] = {
        {14, 50.0f, 80.0f, 1.6f, 196.0f, 0.72f, 1, 8, 0.1f},
        {9, 90.0f, 130.0f, 2.6f, 204.0f, 0.42f, 0, 9, 0.25f},
        {5, 170.0f, 230.0f, 5.0f, 212.0f, 0.0f, 0, 11, 0.35f},
    };
    uint64_t seed = 501;
    for (const tree_row& row : rows) {
        canvas cover = tree_row_cover(row, seed++, WIDE_WIDTH, WIDE_HEIGHT, 1.0f);
        blur(cover, row.mist_blur);
        for (int y = 0; y < WIDE_HEIGHT; ++y)
            for (int x = 0; x < WIDE_WIDTH; ++x) {
                // Ground mist lightens the feet of every row a little.
                const float mist = 0.25f * smoothstep(140.0f, 200.0f, float(y)) * (row.value > 0.0f ? 1.0f : 0.4f);
                sky.blend(x, y, row.value + (1.0f - row.value) * mist, clamp01(cover.at(x, y)));
            }
    }
    for (int y = 0; y < WIDE_HEIGHT; ++y)
        for (int x = 0; x < WIDE_WIDTH; ++x) sky.at(x, y) += 0.025f * grain(x, y, 77u);
    bytes out = to_indices(sky, 2, 254);
    out.push_back(0);
    out.push_back(0);
    return out;
}

namespace {
constexpr float MASK_DARK_SHARE = 0.30f;  // pixels that become 0
constexpr float MASK_OPEN_SHARE = 0.61f;  // pixels that stay 255
constexpr float MASK_EMPTY = 0.004f;      // coverage below this counts as open sky

canvas mask_cover(float thickness) {
    const tree_row near_row{6, 340.0f, 420.0f, 15.0f, 232.0f, 0.0f, 0, 8, 0.3f};
    canvas cover = tree_row_cover(near_row, 907, WIDE_WIDTH, WIDE_HEIGHT, thickness);
    blur(cover, 2);
    return cover;
}

float open_share(const canvas& cover) {
    size_t open = 0;
    for (float v : cover.v) open += v < MASK_EMPTY;
    return float(open) / float(cover.v.size());
}
}  // namespace

bytes make_tree_mask() {
    // Thicken the same trees until the open sky is the wanted share...
    float lo = 0.3f, hi = 4.0f;
    for (int i = 0; i < 14; ++i) {
        const float mid = 0.5f * (lo + hi);
        (open_share(mask_cover(mid)) > MASK_OPEN_SHARE ? lo : hi) = mid;
    }
    const canvas cover = mask_cover(0.5f * (lo + hi));
    // ...then put the solid black at the coverage level that makes its share,
    // so the soft edges take what is left between the two.
    std::vector<float> sorted = cover.v;
    const size_t dark_rank = size_t(float(sorted.size()) * (1.0f - MASK_DARK_SHARE));
    std::nth_element(sorted.begin(), sorted.begin() + long(dark_rank), sorted.end());
    const float solid = std::max(sorted[dark_rank], MASK_EMPTY * 2.0f);
    bytes out(cover.v.size());
    for (size_t i = 0; i < out.size(); ++i) {
        const float c = cover.v[i];
        if (c < MASK_EMPTY)
            out[i] = 255;
        else if (c >= solid)
            out[i] = 0;
        else
            out[i] = uint8_t(std::clamp(254.0f - 253.0f * (c - MASK_EMPTY) / (solid - MASK_EMPTY), 1.0f, 254.0f));
    }
    return out;
}
