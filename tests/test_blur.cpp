// The running-sum box blur and the glowing text lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "core/screen.h"
#include "effects/blur.h"
#include "tests/reference/blur_reference.h"

namespace {

class Blur : public ::testing::Test {
protected:
    static void SetUpTestSuite() { build_division_table(); }
};

std::vector<uint8_t> blur_row(const std::vector<uint8_t>& row, int n) {
    std::vector<uint8_t> out(row.size(), 0xEE);
    const int length = int(row.size());
    box_blur_horizontal(row.data(), out.data(), 0, 0, 0, 0, length, 1, length, n);
    return out;
}

// The filter's definition: D[k] = sum of v / n over the window around k.
std::vector<uint8_t> window_sums(const std::vector<uint8_t>& s, int n) {
    const int length = int(s.size()), h = n / 2;
    std::vector<uint8_t> d(s.size());
    for (int k = 0; k < length; ++k) {
        int sum = 0;
        for (int m = std::max(0, k + h - n + 1); m <= std::min(length - 1, k + h); ++m) sum += s[m] / n;
        d[k] = uint8_t(sum);
    }
    return d;
}

TEST_F(Blur, DivisionTableHoldsTruncatedQuotientsAnd255ForWidthZero) {
    EXPECT_EQ(division_table[0 * 256 + 0], 255);
    EXPECT_EQ(division_table[0 * 256 + 17], 255);
    EXPECT_EQ(division_table[3 * 256 + 255], 85);
    EXPECT_EQ(division_table[32 * 256 + 255], 7);
    EXPECT_EQ(division_table[639 * 256 + 255], 0);
}

TEST_F(Blur, RunningSumEqualsWindowSumsForEveryPhaseLayout) {
    // Widths cover h = 0, odd and even boxes, and a box as long as the line.
    std::mt19937 random(7);
    for (const auto& [length, n] : {std::pair{1, 1}, {9, 1}, {9, 2}, {9, 3}, {9, 9}, {10, 10}, {50, 7}, {384, 32},
                                   {384, 31}, {40, 39}}) {
        std::vector<uint8_t> row(static_cast<size_t>(length));
        for (auto& v : row) v = uint8_t(random());
        EXPECT_EQ(blur_row(row, n), window_sums(row, n)) << "length " << length << " n " << n;
    }
}

TEST_F(Blur, KnownRows) {
    std::vector<uint8_t> ramp = {0, 9, 100, 255, 1, 3, 254};
    EXPECT_EQ(blur_row(ramp, 1), ramp);
    // n = 2: D[k] = S[k] / 2 + S[k + 1] / 2, the missing S[L] counting as 0.
    EXPECT_EQ(blur_row(ramp, 2), (std::vector<uint8_t>{4, 54, 177, 127, 1, 128, 127}));

    std::vector<uint8_t> single(100, 0);
    single[50] = 255;
    const auto spread = blur_row(single, 32);
    for (int c = 0; c < 100; ++c) EXPECT_EQ(spread[c], c >= 34 && c <= 65 ? 7 : 0) << c;

    const auto full = blur_row(std::vector<uint8_t>(20, 255), 3);
    EXPECT_EQ(full.front(), 170);
    EXPECT_EQ(full.back(), 170);
    EXPECT_TRUE(std::all_of(full.begin() + 1, full.end() - 1, [](uint8_t v) { return v == 255; }));
    EXPECT_EQ(blur_row(std::vector<uint8_t>(64, 255), 32)[32], 224);
}

TEST_F(Blur, RespectsOffsetsAndStrideAndBlursColumnsLikeRows) {
    constexpr int stride = 16, width = 6, height = 5;
    std::vector<uint8_t> src(stride * 12), dst(stride * 12, 0xEE);
    std::mt19937 random(3);
    for (auto& v : src) v = uint8_t(random());
    box_blur_horizontal(src.data(), dst.data(), 2, 1, 5, 4, width, height, stride, 3);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < stride; ++x) {
            const bool inside = y >= 4 && y < 4 + height && x >= 5 && x < 5 + width;
            if (!inside) {
                ASSERT_EQ(dst[y * stride + x], 0xEE) << x << "," << y;
            }
        }
    for (int r = 0; r < height; ++r) {
        const std::vector<uint8_t> row(src.begin() + (1 + r) * stride + 2, src.begin() + (1 + r) * stride + 2 + width);
        const auto expected = window_sums(row, 3);
        for (int c = 0; c < width; ++c) EXPECT_EQ(dst[(4 + r) * stride + 5 + c], expected[c]);
    }

    // Columns: the vertical filter of a block is the horizontal filter of its transpose.
    std::vector<uint8_t> column_out(stride * 12, 0xEE);
    box_blur_vertical(src.data(), column_out.data(), 2, 1, 2, 1, width, height, stride, 4);
    for (int c = 0; c < width; ++c) {
        std::vector<uint8_t> column;
        for (int r = 0; r < height; ++r) column.push_back(src[(1 + r) * stride + 2 + c]);
        const auto expected = window_sums(column, 4);
        for (int r = 0; r < height; ++r) EXPECT_EQ(column_out[(1 + r) * stride + 2 + c], expected[r]);
    }
    EXPECT_EQ(column_out[0], 0xEE);
}

// A text bitmap with a vertical bar of 100 in text column 0 and a dot of 255 in column 40.
std::vector<uint8_t> bar_text() {
    std::vector<uint8_t> text(TEXT_WIDTH * TEXT_HEIGHT, 0);
    for (int r = 0; r < TEXT_HEIGHT; ++r) text[r * TEXT_WIDTH] = 100;
    text[5 * TEXT_WIDTH + 40] = 255;
    return text;
}

TEST_F(Blur, SharpTextLandsThirtyTwoColumnsRightOfXAndAddsWithSaturation) {
    const auto text = bar_text();
    std::vector<uint8_t> dest(64000, 10), same(64000, 10);
    dest[(50 + 3) * 320 + 24] = same[(50 + 3) * 320 + 24] = 200;
    draw_text_bitmap(dest.data(), text.data(), -8, 50, 1);
    draw_text_bitmap(same.data(), text.data(), -8, 50, 0);
    EXPECT_EQ(dest, same);  // strengths below 2 are all sharp
    for (int r = 0; r < TEXT_HEIGHT; ++r) EXPECT_EQ(dest[(50 + r) * 320 + 24], r == 3 ? 255 : 110) << r;
    EXPECT_EQ(dest[(50 + 5) * 320 + 64], 255);
    EXPECT_EQ(dest[(50 + 5) * 320 + 63], 10);
    EXPECT_EQ(dest[49 * 320 + 24], 10);
    EXPECT_EQ(dest[74 * 320 + 24], 10);
    EXPECT_EQ(std::count(dest.begin(), dest.end(), 10), 64000 - 25);
}

TEST_F(Blur, BlurredTextIsThePaddedRowFilteredAndItsLeftSpillShows) {
    const auto text = bar_text();
    std::vector<uint8_t> dest(64000, 0);
    draw_text_bitmap(dest.data(), text.data(), 0, 100, 32);
    // Padded row 5: the bar at padded column 32 and the dot at 72.
    std::vector<uint8_t> padded(384, 0);
    padded[32] = 100;
    padded[72] = 255;
    const auto expected = window_sums(padded, 32);
    for (int c = 0; c < 320; ++c) ASSERT_EQ(dest[105 * 320 + c], expected[c]) << c;
    EXPECT_EQ(dest[105 * 320 + 16], 3);  // 100 / 32, spilled 16 columns left of the bar
    EXPECT_EQ(dest[105 * 320 + 15], 0);
}

TEST_F(Blur, RowsAndColumnsOutsideTheBufferAreDropped) {
    const auto text = bar_text();
    std::vector<uint8_t> dest(64000, 0);
    draw_text_bitmap(dest.data(), text.data(), -8, 190, 1);  // only the first 10 rows
    for (int y = 0; y < 200; ++y) EXPECT_EQ(dest[y * 320 + 24], y >= 190 ? 100 : 0) << y;

    // Text and spill past the left of row 0 and the right of row 199 are
    // dropped rather than wrapped into a neighbouring row (or out of the buffer).
    std::vector<uint8_t> edges(64000, 0), expected(64000, 0);
    draw_text_bitmap(edges.data(), text.data(), -40, -20, 32);  // text rows 20..23 on rows 0..3
    draw_text_bitmap(edges.data(), text.data(), 260, 190, 32);  // text rows 0..9 on rows 190..199
    for (int y = 0; y < 4; ++y)
        for (int c = 0; c <= 7; ++c) expected[y * 320 + c] = 3;  // the bar's spill, columns -24..7
    for (int y = 190; y < 200; ++y)
        for (int c = 276; c <= 307; ++c) expected[y * 320 + c] = 3;
    for (int c = 316; c <= 319; ++c) expected[195 * 320 + c] = 7;  // the dot's spill, columns 316..347
    EXPECT_EQ(edges, expected);
}

TEST_F(Blur, LinesPastTheLastDrawNothing) {
    std::vector<uint8_t> dest(64000, 77);
    draw_text_line(dest.data(), 26, 0, 50, 1);
    draw_text_line(dest.data(), 1000, 0, 50, 32);
    EXPECT_EQ(std::count(dest.begin(), dest.end(), 77), 64000);
}

}  // namespace

namespace {

// Glowing text against its earlier form: rows without ink between inked ones,
// rows inked only in a short stretch (the blur then runs over that stretch
// alone), every blur phase from sharp to wider than the padded row,
// placements that clip on each side.
TEST_F(Blur, TextWithBlankRowsGlowsAsBefore) {
    std::vector<uint8_t> text(TEXT_WIDTH * TEXT_HEIGHT, 0);
    std::mt19937 random(5);
    for (int i = 0; i < TEXT_HEIGHT; ++i) {
        if (i < 3 || i == 11 || i > 19) continue;  // blank rows above, between and below
        for (int j = 0; j < TEXT_WIDTH; ++j) text[i * TEXT_WIDTH + j] = (j / 5 + i) % 3 ? uint8_t(random()) : 0;
    }
    text[7 * TEXT_WIDTH + TEXT_WIDTH - 1] = 255;  // ink in a row's last column only
    text[11 * TEXT_WIDTH] = 0;
    text[20 * TEXT_WIDTH] = 1;                    // the faintest ink in its first column
    std::vector<uint8_t> sparse(TEXT_WIDTH * TEXT_HEIGHT, 0);
    sparse[2 * TEXT_WIDTH + 150] = 200;                                           // one pixel
    for (int j = 60; j < 68; ++j) sparse[4 * TEXT_WIDTH + j] = uint8_t(j * 3);  // a stroke of two whole words
    sparse[9 * TEXT_WIDTH] = 90;                                                  // the first column only
    sparse[13 * TEXT_WIDTH + TEXT_WIDTH - 1] = 255;                               // the last column only
    sparse[15 * TEXT_WIDTH + 1] = 7, sparse[15 * TEXT_WIDTH + TEXT_WIDTH - 2] = 9;  // near both ends
    const int placements[][2] = {{-8, 58}, {-40, -5}, {100, 190}, {300, 0}, {0, 176}};
    for (const std::vector<uint8_t>* bitmap : {&text, &sparse})
        for (const int strength : {0, 1, 2, 3, 31, 32, 200, 383, 384, 500})
            for (const auto& p : placements) {
                std::vector<uint8_t> got(PICTURE_BYTES), want;
                for (size_t k = 0; k < got.size(); ++k) got[k] = uint8_t(k * 31 % 253);
                want = got;
                draw_text_bitmap(got.data(), bitmap->data(), p[0], p[1], strength);
                reference_draw_text_bitmap(want.data(), bitmap->data(), p[0], p[1], strength);
                EXPECT_EQ(got, want) << (bitmap == &sparse ? "sparse" : "dense") << " text, strength " << strength
                                     << " at " << p[0] << "," << p[1];
            }
}

}  // namespace
