// The keyed painter's two ways of splitting a row where its depth crosses
// into another key, dividing on every row and seeking the crossing from the
// row before, must set the same bits for any triangle: random triangles over
// banded depth tables, inside the picture's columns and clipped, their depths
// falling and rising across one, two and more keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "effects/mesh_keys.h"

namespace {

using namespace mesh_detail;

constexpr int32_t UNIT = 65536;  // depths are 16.16

depth_keys by_division, by_search;  // large: kept off the stack

struct triangle_maker {
    std::mt19937 random;
    int32_t between(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); }
};

// Bands of two colours, a few entries to a few dozen wide.
void banded_table(triangle_maker& make, uint8_t* table) {
    uint8_t colour = 0;
    for (int i = 0; i <= DEPTH_COLOUR_MASK;) {
        const int width = make.between(2, 40);
        std::fill(table + i, table + std::min(i + width, DEPTH_COLOUR_MASK + 1), colour);
        i += width;
        colour = colour == 0 ? 255 : 0;
    }
}

template <bool INSIDE, bool SEARCH>
void walk(depth_keys& keys, const projected_vertex& a, const projected_vertex& b, const projected_vertex& c) {
    keyed<INSIDE, SEARCH> sink{keys};
    walk_triangle(a, b, c, sink);
}

TEST(MeshKeys, SeekingACrossingSetsTheBitsDividingSets) {
    triangle_maker make{std::mt19937(20270104)};
    static depth_colours colours;
    uint8_t table[DEPTH_COLOUR_MASK + 1];
    int split_rows_seen = 0;
    for (int frame = 0; frame < 200; ++frame) {
        banded_table(make, table);
        learn_colours(colours, table);
        // Nearest and farthest within the levels one frame's keys reach.
        const int32_t farthest = -make.between(12, 40) * UNIT, nearest = farthest + make.between(UNIT / 4, 4 * UNIT);
        ASSERT_TRUE(prepare_keys(by_division, colours, {nearest, farthest}));
        ASSERT_TRUE(prepare_keys(by_search, colours, {nearest, farthest}));
        for (int t = 0; t < 40; ++t) {
            projected_vertex p[3];
            const bool inside = make.between(0, 1) == 0;
            for (projected_vertex& v : p)
                v = {inside ? make.between(0, PICTURE_WIDTH - 1) : make.between(-200, PICTURE_WIDTH + 200),
                     make.between(-30, PICTURE_HEIGHT + 30), make.between(farthest, nearest)};
            // Front faces only, as the renderer draws them.
            if ((p[1].x - p[0].x) * (p[0].y - p[2].y) + (p[1].y - p[0].y) * (p[2].x - p[0].x) <= 0) continue;
            const int keys_crossed = std::abs(key_of(by_division, std::max({p[0].z, p[1].z, p[2].z})) -
                                              key_of(by_division, std::min({p[0].z, p[1].z, p[2].z})));
            split_rows_seen += keys_crossed > 0;
            if (inside) {
                walk<true, false>(by_division, p[0], p[1], p[2]);
                walk<true, true>(by_search, p[0], p[1], p[2]);
            } else {
                walk<false, false>(by_division, p[0], p[1], p[2]);
                walk<false, true>(by_search, p[0], p[1], p[2]);
            }
        }
        for (int k = 0; k < by_division.count; ++k) {
            ASSERT_EQ(0, std::memcmp(by_division.coverage[k], by_search.coverage[k], sizeof by_division.coverage[k]))
                << "frame " << frame << ", key " << k << " of " << by_division.count;
            std::memset(by_division.coverage[k], 0, sizeof by_division.coverage[k]);
            std::memset(by_search.coverage[k], 0, sizeof by_search.coverage[k]);
        }
    }
    // Most triangles cross a change of key, so the seeking is what is compared.
    EXPECT_GT(split_rows_seen, 2000);
}

}  // namespace
