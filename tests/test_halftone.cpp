// The halftone dot screen: the dot table, the staggered grid, the averaging at
// the picture's edges and the dot's core and ring.
#include <gtest/gtest.h>

#include <vector>

#include "effects/halftone.h"
#include "tests/reference/halftone_reference.h"

namespace {

constexpr int W = 320, H = 200;

// The dot table as its formula gives it, rows i = 0..6.
constexpr int32_t EXPECTED_DOTS[49] = {
    -1,  -1,  291, 277, 291, -1,  -1,   //
    -1,  262, 212, 192, 212, 262, -1,   //
    291, 212, 142, 106, 142, 212, 291,  //
    277, 192, 106, 21,  106, 192, 277,  //
    291, 212, 142, 106, 142, 212, 291,  //
    -1,  262, 212, 192, 212, 262, -1,   //
    -1,  -1,  291, 277, 291, -1,  -1,
};

class Halftone : public ::testing::Test {
protected:
    void SetUp() override { halftone_init(W, H); }
    std::vector<uint8_t> src = std::vector<uint8_t>(W * H, 0);
    std::vector<uint8_t> dest = std::vector<uint8_t>(W * H, 0);
    uint8_t& s(int x, int y) { return src[y * W + x]; }
    uint8_t d(int x, int y) const { return dest[y * W + x]; }
};

TEST_F(Halftone, DotTableFollowsItsFormula) {
    for (int k = 0; k < 49; ++k) EXPECT_EQ(dot_table[k], EXPECTED_DOTS[k]) << "cell " << k;
}

TEST_F(Halftone, BlackSourceOrZeroGainChangesNothing) {
    for (int k = 0; k < W * H; ++k) dest[k] = uint8_t(k * 7);
    const auto before = dest;
    for (int step : {0, 255, 5000}) {
        draw_halftone(dest.data(), src.data(), step);
        EXPECT_EQ(dest, before) << "black source, step " << step;
    }
    std::fill(src.begin(), src.end(), 255);
    draw_halftone(dest.data(), src.data(), 0);
    EXPECT_EQ(dest, before) << "bright source, step 0";
}

TEST_F(Halftone, Level200DotHasItsCoreAndRing) {
    // Grid point (x 102, y 100) alone sees the four pixels set to 200.
    s(99, 97) = s(102, 97) = s(99, 100) = s(102, 100) = 200;
    draw_halftone(dest.data(), src.data(), 255);
    int drawn = 0;
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j) {
            const int32_t t = EXPECTED_DOTS[7 * i + j];
            // h = 200: core below 200, then + R[t - 200] on the ring.
            const int expected = t < 0 ? 0 : t < 200 ? 255 : t == 212 ? 219 : t == 262 ? 69 : t == 277 ? 24 : 0;
            EXPECT_EQ(d(102 + j - 3, 100 + i - 3), expected) << "cell " << i << "," << j;
            drawn += expected != 0;
        }
    int total = 0;
    for (uint8_t p : dest) total += p != 0;
    EXPECT_EQ(total, drawn) << "nothing outside the one dot";
}

TEST_F(Halftone, EdgesAverageOnlyInsidePixelsAndClipTheStencil) {
    // Row 0, column 6: the mean of (3, 0) and (6, 0) only, (100 + 200) / 2 = 150,
    // so the cells at 106 are core, the cell at 192 gets R[42] = 129 and the
    // one at 277 nothing (a mean over four pixels, 75, would draw no ring there).
    s(3, 0) = 100;
    s(6, 0) = 200;
    // Column 0 of row 0: (0, 0) alone, 200: the cell at 192, (2, 0), is core and
    // the one at 277, (3, 0), gets R[77] = 24.
    s(0, 0) = 200;
    // Right edge, x = 318 on row 100: full size, stencil columns 0..4 only.
    s(315, 97) = s(318, 97) = s(315, 100) = s(318, 100) = 255;
    draw_halftone(dest.data(), src.data(), 255);

    EXPECT_EQ(d(6, 0), 255);
    EXPECT_EQ(d(5, 0), 255);
    EXPECT_EQ(d(7, 0), 255);
    EXPECT_EQ(d(8, 0), 129);
    EXPECT_EQ(d(9, 0), 0);
    EXPECT_EQ(d(2, 0), 255);
    EXPECT_EQ(d(3, 0), 24);
    EXPECT_EQ(d(1, 1), 255);

    EXPECT_EQ(d(318, 100), 255);
    EXPECT_EQ(d(319, 100), 255);
    EXPECT_EQ(d(316, 100), 255);
    for (int y = 96; y <= 104; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(d(x, y), 0) << "no wrap into column " << x << " of row " << y;
}

TEST_F(Halftone, OverlappingRingsSaturate) {
    std::fill(src.begin(), src.end(), 255);
    std::fill(dest.begin(), dest.end(), 200);
    draw_halftone(dest.data(), src.data(), 255);
    // Every pixel gains from some dot; none wraps past 255 back to small values.
    for (int k = 0; k < W * H; ++k) ASSERT_GE(dest[k], 200) << k;
    EXPECT_EQ(d(102, 100), 255);
    EXPECT_EQ(d(105, 105), 255);  // the centre of a staggered-row dot
}

}  // namespace

namespace {

// The dot screen against its earlier form, over pictures with every level and
// hard edges, at the gains the letter scene passes through, beyond, and below zero.
TEST(HalftoneEqual, DotsAddAsBeforeAtEveryGain) {
    constexpr int width = 320, height = 200;
    halftone_init(width, height);
    std::vector<uint8_t> src(size_t(width) * height);
    uint32_t seed = 99;
    for (size_t i = 0; i < src.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Smooth ramps, then blocks of random levels, then hard black and white.
        const int x = int(i % width), y = int(i / width);
        src[i] = uint8_t(y < 70 ? (x + y) & 255 : y < 140 ? (seed >> 24) : ((x / 9 + y / 7) % 2) * 255);
    }
    for (const int step : {-300, 0, 1, 4, 80, 254, 255, 256, 400, 509, 510, 1000, 100000}) {
        // Light destinations saturate where dots add; dark ones do not.
        for (const uint8_t base : {uint8_t(0), uint8_t(130), uint8_t(250)}) {
            std::vector<uint8_t> got(src.size(), base), want(src.size(), base);
            draw_halftone(got.data(), src.data(), step);
            reference_draw_halftone(want.data(), src.data(), width, height, step);
            EXPECT_EQ(got, want) << "step " << step << " over " << int(base);
        }
    }
}

}  // namespace

namespace {

// Inside a window the dots come out as over the whole picture; a dot that
// cannot reach the window is left out.
TEST(HalftoneWindow, RightInsideAndDotsBeyondLeftOut) {
    constexpr int width = 320, height = 200, reach = 6;  // a dot centred 3 outside touches 3 further
    halftone_init(width, height);
    std::vector<uint8_t> src(size_t(width) * height);
    uint32_t seed = 7;
    for (auto& p : src) seed = seed * 1664525u + 1013904223u, p = uint8_t(seed >> 24 | 0x40);
    struct window_case {
        const char* what;
        halftone_window shown;
    } cases[] = {
        {"a wide opening", {19, 186, 17, 303}},
        {"one pixel between grid points", {102, 103, 101, 102}},
        {"a corner, past the picture", {-10, 4, 300, 400}},
        {"rows only", {57, 58, 0, 320}},
    };
    for (const auto& [what, w] : cases) {
        std::vector<uint8_t> got(src.size(), 30), whole(src.size(), 30);
        draw_halftone(got.data(), src.data(), 400, w);
        draw_halftone(whole.data(), src.data(), 400);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const size_t k = size_t(y) * width + x;
                if (y >= w.top && y < w.bottom && x >= w.left && x < w.right) {
                    ASSERT_EQ(got[k], whole[k]) << what << ": inside at " << x << "," << y;
                } else if (y + reach < w.top || y >= w.bottom + reach || x + reach < w.left || x >= w.right + reach) {
                    ASSERT_EQ(got[k], 30) << what << ": beyond at " << x << "," << y;
                }
            }
    }
}

}  // namespace
