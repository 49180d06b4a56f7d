// The pre-rendered texture-map pairs and the film clip: how much of each map
// is object, how the texture is laid over it, how it is lit, and the clip's loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "assets/catalogue.h"
#include "assets/gen/maps/det_math.h"

namespace {

constexpr int W = 320, H = 200;

struct map_view {
    const uint8_t* coords;
    const uint8_t* shade;
    uint16_t at(int i) const { return uint16_t(coords[2 * i] | coords[2 * i + 1] << 8); }
};

map_view load_map(const std::string& name) {
    const asset_item* c = find_asset(name + "_coords");
    const asset_item* s = find_asset(name + "_shade");
    EXPECT_TRUE(c && s) << name;
    EXPECT_EQ(c->size, COORD_MAP_BYTES);
    EXPECT_EQ(s->size, SHADE_MAP_BYTES);
    return {c->data, s->data};
}

int wrapped_gap(int a, int b) {
    const int d = std::abs(a - b) & 255;
    return std::min(d, 256 - d);
}

struct map_case {
    const char* name;
    double background_percent;
};

const map_case MAPS[] = {
    {"skull_map_1", 69}, {"skull_map_2", 63},     {"gargoyle_map_1", 40},
    {"gargoyle_map_2", 20}, {"cathedral_map_1", 51}, {"cathedral_map_2", 48},
};

TEST(Maps, BackgroundShareTextureCoverageAndLight) {
    for (const map_case& m : MAPS) {
        SCOPED_TRACE(m.name);
        const map_view map = load_map(m.name);
        int background = 0, dark = 0, bright = 0;
        bool column_used[256] = {}, row_used[256] = {};
        for (int i = 0; i < W * H; ++i) {
            const uint16_t o = map.at(i);
            if (o == COORD_BACKGROUND) {
                ++background;
                continue;
            }
            column_used[o & 0xFF] = row_used[o >> 8] = true;
            dark += map.shade[i] < 80;
            bright += map.shade[i] > 190;
        }
        EXPECT_NEAR(background * 100.0 / (W * H), m.background_percent, 2.0);
        const int object = W * H - background;
        EXPECT_GE(std::count(std::begin(column_used), std::end(column_used), true), 231);  // 90 % of 256
        EXPECT_GE(std::count(std::begin(row_used), std::end(row_used), true), 231);
        // Lit form, not a flat fill: both shadowed and lit areas of some size.
        EXPECT_GT(dark, object / 50);
        EXPECT_GT(bright, object / 50);
    }
}

// Neighbouring object pixels show neighbouring texels, apart from where the
// surface folds or one object passes in front of another.
TEST(Maps, TextureFlowsContinuouslyOverTheObjects) {
    constexpr int NEAR_TEXELS = 8;
    for (const map_case& m : MAPS) {
        SCOPED_TRACE(m.name);
        const map_view map = load_map(m.name);
        int pairs = 0, close = 0;
        for (int y = 0; y + 1 < H; ++y)
            for (int x = 0; x + 1 < W; ++x) {
                const uint16_t o = map.at(y * W + x);
                if (o == COORD_BACKGROUND) continue;
                for (const int n : {y * W + x + 1, (y + 1) * W + x}) {
                    const uint16_t p = map.at(n);
                    if (p == COORD_BACKGROUND) continue;
                    ++pairs;
                    close += wrapped_gap(o & 0xFF, p & 0xFF) <= NEAR_TEXELS &&
                             wrapped_gap(o >> 8, p >> 8) <= NEAR_TEXELS;
                }
            }
        ASSERT_GT(pairs, 0);
        EXPECT_GT(close, pairs * 95 / 100) << close << " of " << pairs;
    }
}

// Frame f reduced to 8×8 block means, which leaves the motion and drops the grain.
std::vector<int> film_blocks(int f) {
    constexpr int BLOCK = 8, SIDE = 256, CELLS = SIDE / BLOCK;
    const uint8_t* frame = find_asset("film_clip")->data + size_t(f) * TEXTURE_BYTES;
    std::vector<int> blocks(CELLS * CELLS, 0);
    for (int y = 0; y < SIDE; ++y)
        for (int x = 0; x < SIDE; ++x) blocks[(y / BLOCK) * CELLS + x / BLOCK] += frame[y * SIDE + x];
    for (int& b : blocks) b /= BLOCK * BLOCK;
    return blocks;
}

// Largest block change between two frames, in grey levels.
int largest_change(const std::vector<int>& a, const std::vector<int>& b) {
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(a[i] - b[i]));
    return most;
}

TEST(Maps, FilmClipMovesAndLoopsWithoutAJump) {
    ASSERT_EQ(find_asset("film_clip")->size, FILM_CLIP_BYTES);
    std::vector<std::vector<int>> frames;
    for (size_t f = 0; f < FILM_FRAMES; ++f) frames.push_back(film_blocks(int(f)));
    int largest_step = 0;
    for (size_t f = 0; f + 1 < FILM_FRAMES; ++f) largest_step = std::max(largest_step, largest_change(frames[f], frames[f + 1]));
    // Something moves from frame to frame (well beyond grain and flicker) ...
    EXPECT_GT(largest_step, 40);
    // ... and the step from the last frame back to the first is an ordinary one.
    EXPECT_LE(largest_change(frames[FILM_FRAMES - 1], frames[0]), largest_step);
    // Half a loop apart the picture differs more than one step does.
    EXPECT_GT(largest_change(frames[0], frames[FILM_FRAMES / 2]), largest_step / 2);
}

// The renderer's own sine, cosine and arc tangent (exact-arithmetic only, so
// that the maps come out the same everywhere) agree with the library's.
TEST(Maps, PortableMathsMatchesTheLibraryAcrossQuadrants) {
    constexpr double TOLERANCE = 1e-12;
    for (const double x : {0.0, 1e-9, 0.3, -0.7853981, 0.7853982, 1.5707963, 2.0, -3.1415926, 3.1415927, 4.712389,
                           -5.5, 7.0, 40.0, -123.456, 1000.25}) {
        EXPECT_NEAR(det::sin(x), std::sin(x), TOLERANCE) << x;
        EXPECT_NEAR(det::cos(x), std::cos(x), TOLERANCE) << x;
    }
    const double coords[] = {-3.0, -1.0, -0.25, 0.0, 1e-7, 0.5, 1.0, 2.5};
    for (const double y : coords)
        for (const double x : coords) EXPECT_NEAR(det::atan2(y, x), std::atan2(y, x), TOLERANCE) << y << ", " << x;
}

std::vector<char> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh run of the generator gives the very bytes that were embedded.
TEST(Maps, GeneratorRepeatsItsOutputExactly) {
    const std::filesystem::path generator = std::filesystem::path(OMBROLUX_BINARY_DIR) / "assets" / "ombrolux-gen-maps";
    if (!std::filesystem::exists(generator)) GTEST_SKIP() << "this build reuses generated assets";
    const std::filesystem::path out = std::filesystem::temp_directory_path() / ("ombrolux_maps_" + std::to_string(::getpid()));
    const std::string command = generator.string() + " " + out.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<std::string> items = {"film_clip"};
    for (const map_case& m : MAPS) {
        items.push_back(std::string(m.name) + "_coords");
        items.push_back(std::string(m.name) + "_shade");
    }
    for (const std::string& item : items) {
        const std::vector<char> fresh = read_file(out / (item + ".bin"));
        const asset_item* embedded = find_asset(item);
        ASSERT_NE(embedded, nullptr);
        ASSERT_EQ(fresh.size(), embedded->size) << item;
        EXPECT_TRUE(std::equal(fresh.begin(), fresh.end(), reinterpret_cast<const char*>(embedded->data))) << item;
    }
    std::filesystem::remove_all(out);
}

}  // namespace
