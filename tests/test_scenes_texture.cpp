// The texture-map scenes: per-pixel formulas, reveal, map choice and start times.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "assets/catalogue.h"
#include "runner/frame.h"
#include "runner/runner_state.h"
#include "runner/scenes/texture_scenes.h"
#include "runner/script/schedule.h"

namespace {

// One frame of the scene at `position`: its advance, then its drawing.
void scene_frame(int position, int elapsed) {
    advance_scenes(one_frame(position, elapsed));
    frame_target = work_buffer;
    draw_scenes(position, elapsed);
}

// A texture-map pair held in vectors: random texels with every seventh pixel background.
struct map_fixture {
    // Two bytes for each of the 64000 pixels, low byte first; 0xFFFF marks background.
    std::vector<uint8_t> coords = std::vector<uint8_t>(128000);
    std::vector<uint8_t> shade = std::vector<uint8_t>(64000);
    explicit map_fixture(unsigned seed) {
        std::mt19937 random(seed);
        // The remainder by 0xFFFF is at most 0xFFFE, so no object pixel turns into background by
        // chance. C++ does not fix which argument is evaluated first, so which random number
        // becomes the coordinate may differ between compilers; tests must read the values back
        // from the fixture.
        for (int i = 0; i < 64000; ++i) set(i, i % 7 == 0 ? 0xFFFF : random() % 0xFFFF, uint8_t(random()));
    }
    // Does not update the runs, so call it before map(), which finds them anew.
    void set(int i, unsigned o, uint8_t s) {
        coords[2 * i] = uint8_t(o & 0xFF);
        coords[2 * i + 1] = uint8_t(o >> 8);
        shade[i] = s;
    }
    unsigned o(int i) const { return coords[2 * i] | unsigned(coords[2 * i + 1]) << 8; }
    // With the map's object runs when they fit, else pixel by pixel.
    texture_map map() {
        find_object_runs(coords.data(), *runs);
        // The result points into this fixture, which must outlive it. Maps returned earlier share
        // the same runs and see them refilled.
        return {coords.data(), shade.data(), runs.get()};
    }
    // Null runs make the drawing test each pixel for background, which gives a reference for the
    // version with runs.
    texture_map pixel_by_pixel() const { return {coords.data(), shade.data(), nullptr}; }
    std::unique_ptr<object_runs> runs = std::make_unique<object_runs>();
};

std::vector<uint8_t> random_bytes(size_t count, unsigned seed) {
    std::vector<uint8_t> bytes(count);
    std::mt19937 random(seed);
    for (auto& b : bytes) b = uint8_t(random());
    return bytes;
}

int clamp_byte(int c) { return c < 0 ? 0 : c > 255 ? 255 : c; }

TEST(TextureScenes, ReciprocalDivisionGivesTheTruncatedQuotient) {
    for (uint32_t d = 1; d < 256; ++d) {
        const uint64_t m = reciprocal_32(d);
        for (uint32_t n = 0; n < 65536; ++n) ASSERT_EQ(div_trunc_by_reciprocal(n, m), n / d) << n << " / " << d;
    }
    // The reciprocal found without a division is the same ceil(2^32 / d).
    for (uint32_t d = 1; d < (1u << 31); d = d < 65536 ? d + 1 : d * 3 + 1)
        ASSERT_EQ(stepped_reciprocal_32(d), ((uint64_t(1) << 32) + d - 1) / d) << d;
}

TEST(TextureScenes, SkullPixelsDivideByTheBrightnessDivisor) {
    map_fixture fixture(1);
    fixture.set(1, 0x0102, 255);
    const auto texture = random_bytes(65536, 2);
    std::vector<uint8_t> dest(64000);
    // The scroll moves by whole rows of 256 texels and wraps after 256 rows, so 300 acts as 44.
    // The last one times 256 passes 32 bits: unsigned arithmetic leaves 21504, which is row 84.
    for (const auto& [scroll, divisor] : {std::pair{0, 30}, {300, 77}, {16777300, 170}}) {
        render_skull(dest.data(), fixture.map(), texture.data(), scroll, divisor);
        for (int i = 0; i < 64000; ++i) {
            const unsigned o = fixture.o(i);
            const int s = fixture.shade[i];
            const int x = texture[(o + unsigned(scroll) * 256) % 65536];
            ASSERT_EQ(dest[i], o == 0xFFFF ? 0 : clamp_byte(x * s / divisor + s / 4)) << i;
        }
    }
    // B = 30 with texel 255 under shade 255: 2167 + 63 saturates.
    std::vector<uint8_t> white(65536, 255);
    render_skull(dest.data(), fixture.map(), white.data(), 0, 30);
    // Pixel 1 was given shade 255 above, and an all-white texture makes its texel certain.
    EXPECT_EQ(dest[1], 255);
    EXPECT_EQ(dest[0], 0);  // background, whatever texture and shade
}

TEST(TextureScenes, TwoLayersWrapAndMirrorTheSecondLayer) {
    map_fixture fixture(3);
    // Pixel 0 is background in a new fixture; this makes it an object pixel with known values for
    // the worked check below.
    fixture.set(0, 10, 100);
    const auto texture = random_bytes(65536, 4);
    std::vector<uint8_t> dest(64000);
    const int off1 = -20, off2 = 5 + 70000, g1 = 36, g2 = 204;
    render_two_layers(dest.data(), fixture.map(), texture.data(), off1, off2, g1, g2);
    // Pixel 0: x1 at (10 − 20) mod 65536, x2 at 65535 − ((10 + 70005) mod 65536).
    EXPECT_EQ(dest[0], clamp_byte(50 - g1 * texture[65526] / 256 + g2 * texture[65535 - 4479] / 256));
    for (int i = 0; i < 64000; ++i) {
        const unsigned o = fixture.o(i);
        const int s = fixture.shade[i];
        // The sums are unsigned, and since 65536 divides 2 to the 32nd, negative offsets still
        // give the right remainder.
        const int x1 = texture[(o + 65536 + off1) % 65536], x2 = texture[65535 - (o + off2) % 65536];
        ASSERT_EQ(dest[i], o == 0xFFFF ? 0 : clamp_byte(s / 2 - g1 * x1 / 256 + g2 * x2 / 256)) << i;
    }
}

TEST(TextureScenes, TwoLayersOverTheOrnamentDrawAsOverAnyCopyOfIt) {
    // The ornament itself goes through start-up copies of it; a copy of it
    // elsewhere goes the general way. Offsets negative, past 65536 and at the
    // wrap, gains 0 and 255, over both gargoyle maps and a random one.
    prepare_texture_maps();
    const std::vector<uint8_t> copy(asset_ornament_texture, asset_ornament_texture + TEXTURE_BYTES);
    map_fixture random_map(12);
    // 0xFFFE is the highest coordinate that still counts as object, right next to the background
    // mark.
    random_map.set(1, 0xFFFE, 255);
    const texture_map maps[] = {gargoyle_map_at(1300), gargoyle_map_at(1500), random_map.map()};
    struct layers { int off1, off2, g1, g2; };
    const layers cases[] = {{0, 0, 120, 120}, {-20, 70005, 36, 204}, {65535, -65535, 255, 0},
                            {-1, 1, 0, 255}, {123456, -98765, 255, 255}};
    // Different fills, so a pixel that both versions fail to write differs in the first
    // comparison.
    std::vector<uint8_t> fast(64000, 1), general(64000, 2);
    for (const texture_map& map : maps)
        for (const layers& c : cases) {
            render_two_layers(fast.data(), map, asset_ornament_texture, c.off1, c.off2, c.g1, c.g2);
            render_two_layers(general.data(), map, copy.data(), c.off1, c.off2, c.g1, c.g2);
            ASSERT_EQ(fast, general) << c.off1 << " " << c.off2 << " " << c.g1 << " " << c.g2;
        }
}

TEST(TextureScenes, FilmAndLetteringMixTheirLayersWithTheShade) {
    map_fixture fixture(5);
    const auto frame = random_bytes(65536, 6);
    const auto strip = random_bytes(321536, 7);
    std::vector<uint8_t> dest(64000);
    render_film(dest.data(), fixture.map(), frame.data(), 204);
    for (int i = 0; i < 64000; ++i) {
        const unsigned o = fixture.o(i);
        // The film is strongly brightened: at gain 204 a texel of 80 already reaches 204 * 80 / 64
        // = 255 before the shade is added.
        ASSERT_EQ(dest[i], o == 0xFFFF ? 0 : clamp_byte(204 * frame[o] / 64 + fixture.shade[i] / 2)) << i;
    }

    // Offsets inside the strip, at its far end, and before its start (the
    // trailing layer's first 200 ms): texels outside the strip count as 0.
    const auto texel = [&](int index) { return index >= 0 && index < 321536 ? strip[index] : 0; };
    for (const auto& [off_a, off_b] : {std::pair{256 * 300 + 12, 256 * 290 + 8}, {998 * 256 + 30, 997 * 256 + 20},
                                      {-20, -10 * 256 + 13}}) {
        render_lettering(dest.data(), fixture.map(), strip.data(), off_a, off_b, 120, 70);
        for (int i = 0; i < 64000; ++i) {
            const unsigned o = fixture.o(i);
            const int s = fixture.shade[i];
            // The sum stays signed, so offset -20 with coordinate 5 gives -15, which texel()
            // counts as 0, while coordinate 20 reads the first texel.
            const int xa = texel(off_a + int(o)), xb = texel(off_b + int(o));
            // The layer at off_a brightens and the one at off_b darkens, the latter with a divisor
            // four times as large.
            ASSERT_EQ(dest[i], o == 0xFFFF ? 0 : clamp_byte(s / 2 - 70 * xb / 512 + 120 * xa / 128)) << off_a << " " << i;
        }
    }
}

TEST(TextureScenes, RunsOfObjectPixelsDrawLikePixelByPixel) {
    // Objects touching the first and last pixel and the row ends, and a map
    // with more runs than fit, which falls back to pixel by pixel.
    map_fixture blobs(9), speckled(10);
    for (int i = 0; i < 64000; ++i) {
        const int x = i % 320, y = i / 320;
        // Slanted bands 20 pixels wide, repeating every 50 columns. The last pixel lies between
        // bands, (319 + 66) % 50 = 35, so it has to be forced to be object.
        const bool object = (x + y / 3) % 50 < 20 || i == 0 || i == 63999;
        blobs.set(i, object ? unsigned(i * 37) % 0xFFFF : 0xFFFF, uint8_t(i));
        // Every second pixel is object, which makes 32000 runs of one pixel each.
        speckled.set(i, i % 2 ? 0xFFFF : unsigned(i), uint8_t(i * 3));
    }
    const auto texture = random_bytes(65536, 11);
    std::vector<uint8_t> by_runs(64000, 1), by_pixel(64000, 2);
    for (map_fixture* fixture : {&blobs, &speckled}) {
        const texture_map with_runs = fixture->map();
        render_skull(by_runs.data(), with_runs, texture.data(), 17, 77);
        render_skull(by_pixel.data(), fixture->pixel_by_pixel(), texture.data(), 17, 77);
        EXPECT_EQ(by_runs, by_pixel);
        render_two_layers(by_runs.data(), with_runs, texture.data(), 5, 9, 100, 150);
        render_two_layers(by_pixel.data(), fixture->pixel_by_pixel(), texture.data(), 5, 9, 100, 150);
        EXPECT_EQ(by_runs, by_pixel);
    }
    EXPECT_GT(blobs.runs->count, 200);
    EXPECT_EQ(blobs.runs->start[0], 0);
    // The count then holds this mark instead of a number of runs, and the equal pictures above
    // show that drawing still works with it.
    EXPECT_EQ(speckled.runs->count, TOO_MANY_RUNS);
}

TEST(TextureScenes, RevealUncoversRowsFromTheBottomUp) {
    const auto texture = random_bytes(65536, 8);
    // Starts at 1, not 0, so hidden rows must really be cleared and cannot pass on old contents.
    std::vector<uint8_t> scratch(65536, 1);
    const auto shown_rows = [&](int t) {
        const uint8_t* used = reveal_texture(scratch.data(), texture.data(), t);
        EXPECT_EQ(used, scratch.data());
        int first = 256;
        for (int row = 255; row >= 0; --row) {
            const bool shown = std::equal(used + row * 256, used + row * 256 + 256, texture.begin() + row * 256);
            const bool hidden = std::all_of(used + row * 256, used + row * 256 + 256, [](uint8_t v) { return v == 0; });
            // Exactly one of the two must hold, so a row that is only partly uncovered fails.
            EXPECT_TRUE(shown != hidden) << "row " << row << " at " << t;
            // The loop goes upwards, so the last row stored is the topmost one shown, and 256
            // minus it is the number of rows from there to the bottom.
            if (shown) first = row;
        }
        return 256 - first;
    };
    EXPECT_EQ(shown_rows(0), 0);
    EXPECT_EQ(shown_rows(239), 0);
    // The checked times fit one row every 40 ms with the first at 240: 280 gives 2 and 10239 gives
    // 250.
    EXPECT_EQ(shown_rows(240), 1);
    EXPECT_EQ(shown_rows(280), 2);
    EXPECT_EQ(shown_rows(10239), 250);
    // From 10240 ms, 256 times 40, the texture itself is returned and the scratch copy is no
    // longer needed, so callers must use the returned pointer.
    EXPECT_EQ(reveal_texture(scratch.data(), texture.data(), 10240), texture.data());
}

TEST(TextureScenes, SkullSceneShowsOnlyTheShadeBeforeTheFirstRowIsUncovered) {
    reset_runner_state();
    scene_frame(400, 5000);
    EXPECT_EQ(skull_scene_start, 5000);
    scene_frame(401, 5239);
    EXPECT_EQ(skull_scene_start, 5000);
    for (int i = 0; i < 64000; ++i) {
        const unsigned o = asset_skull_map_1_coords[2 * i] | unsigned(asset_skull_map_1_coords[2 * i + 1]) << 8;
        ASSERT_EQ(work_buffer[i], o == 0xFFFF ? 0 : asset_skull_map_1_shade[i] / 4) << i;
    }
}

TEST(TextureScenes, MapPairsFollowThePosition) {
    // Compares addresses, not contents: the question is which stored map was picked.
    const auto skull2 = [](int p) { return skull_map_at(p).coords == asset_skull_map_2_coords; };
    const auto gargoyle2 = [](int p) { return gargoyle_map_at(p).coords == asset_gargoyle_map_2_coords; };
    const auto cathedral2 = [](int p) { return cathedral_map_at(p).coords == asset_cathedral_map_2_coords; };
    const struct {
        int position;
        bool second;
    } skull[] = {{300, false}, {450, false}, {499, false}, {500, true}, {510, true}, {531, true}, {532, false},
                 {540, false}, {600, true}, {699, false}},
      gargoyle[] = {{1300, false}, {1499, false}, {1500, true}, {1799, true}},
      cathedral[] = {{2400, false}, {2420, false}, {2499, false}, {2500, false}, {2516, true}, {2532, false},
                     {2548, true}, {2564, false}, {2584, true}, {2596, false}};
    for (const auto& row : skull) EXPECT_EQ(skull2(row.position), row.second) << row.position;
    for (const auto& row : gargoyle) EXPECT_EQ(gargoyle2(row.position), row.second) << row.position;
    for (const auto& row : cathedral) EXPECT_EQ(cathedral2(row.position), row.second) << row.position;
    EXPECT_EQ(skull_map_at(450).shade, asset_skull_map_1_shade);
    EXPECT_EQ(cathedral_map_at(2516).shade, asset_cathedral_map_2_shade);
}

TEST(TextureScenes, CathedralLetteringStartsInItsFirstFrameFrom2500) {
    reset_runner_state();
    scene_frame(2499, 6900);
    EXPECT_EQ(cathedral_lettering_start, SCENE_NOT_STARTED);
    scene_frame(2503, 7000);  // 2500 itself was skipped
    EXPECT_EQ(cathedral_lettering_start, 7000);
    scene_frame(2530, 9000);
    EXPECT_EQ(cathedral_lettering_start, 7000);
}

TEST(TextureScenes, PerFrameFactorsStayInTheirRanges) {
    EXPECT_EQ(skull_divisor(0), 100);
    EXPECT_EQ(first_layer_gain(0), 120);
    for (int e = 0; e < 20000; e += 7) {
        ASSERT_TRUE(skull_divisor(e) >= 30 && skull_divisor(e) <= 170) << e;
        ASSERT_TRUE(second_layer_gain(e) >= 36 && second_layer_gain(e) <= 204) << e;
    }
}

}  // namespace
