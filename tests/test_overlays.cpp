// Additive credit overlays and rain streaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "effects/overlays.h"
#include "effects/saturating_add.h"

namespace {

int at(const std::vector<uint8_t>& buf, int row, int column) { return buf[row * 320 + column]; }

TEST(Overlay, SaturatingAddCoversEveryPairInVectorAndTailLanes) {
    // Every (dest, add) pair once; the count leaves a tail shorter than a vector.
    constexpr int count = 65536 - 5;
    std::vector<uint8_t> dest(65536), add(65536);
    for (int i = 0; i < 65536; ++i) {
        dest[i] = uint8_t(i);
        add[i] = uint8_t(i >> 8);
    }
    add_saturated(dest.data(), add.data(), count);
    for (int i = 0; i < 65536; ++i) {
        const int expected = i < count ? std::min(255, (i & 255) + (i >> 8)) : (i & 255);
        ASSERT_EQ(dest[i], expected) << i;
    }
}

TEST(Overlay, SaturatingAddIsTheSameAtEveryAlignmentAndLength) {
    // Each start of dest and of add within a word, and lengths that leave
    // heads and tails of every size: where words are used, a byte gathered in
    // the wrong order or a lane carried into the next shows here. The word
    // path of processors without unaligned loads runs here too.
    constexpr int LONGEST = 23;
    uint32_t seed = 12345;
    const auto next = [&] { return seed = seed * 1103515245u + 12345u, uint8_t(seed >> 16); };
    for (const auto add_bytes : {add_saturated, add_saturated_in_words})
        for (int dest_offset = 0; dest_offset < 4; ++dest_offset)
            for (int add_offset = 0; add_offset < 4; ++add_offset)
                for (int count = 0; count <= LONGEST; ++count) {
                    std::vector<uint8_t> dest(LONGEST + 8), add(LONGEST + 8);
                    for (size_t k = 0; k < dest.size(); ++k) {
                        dest[k] = next();
                        // Runs of zeros, which may be skipped a word at a time.
                        add[k] = (k / 5) % 2 ? 0 : next();
                    }
                    std::vector<uint8_t> expected = dest;
                    for (int k = 0; k < count; ++k)
                        expected[dest_offset + k] = uint8_t(std::min(255, dest[dest_offset + k] + add[add_offset + k]));
                    add_bytes(dest.data() + dest_offset, add.data() + add_offset, count);
                    ASSERT_EQ(dest, expected) << (add_bytes == add_saturated_in_words ? "in words: " : "") << dest_offset
                                              << " " << add_offset << " " << count;
                }
}

TEST(Overlay, SaturatingWordAddKeepsEachLaneToItself) {
    // Every pair in every lane, beside lanes that overflow and lanes that do not.
    for (uint32_t x = 0; x < 256; ++x)
        for (uint32_t y = 0; y < 256; ++y)
            for (int lane = 0; lane < 4; ++lane)
                for (uint32_t beside : {0x00000000u, 0xFFFFFFFFu, 0x80808080u}) {
                    const uint32_t keep = ~(0xFFu << (8 * lane));
                    const uint32_t d = (beside & keep) | x << (8 * lane);
                    const uint32_t a = (beside & keep & 0x7F7F7F7Fu) | y << (8 * lane);
                    const uint32_t got = add_saturated_word(d, a);
                    for (int k = 0; k < 4; ++k) {
                        const uint32_t dk = d >> (8 * k) & 255, ak = a >> (8 * k) & 255;
                        ASSERT_EQ(got >> (8 * k) & 255, std::min(255u, dk + ak)) << x << " " << y << " " << lane;
                    }
                }
}

TEST(Overlay, AddsWithSaturationAndZeroLeavesTheTarget) {
    std::vector<uint8_t> picture(196 * 120, 0), dest(64000, 250);
    picture[0] = 10;               // corner
    picture[119 * 196 + 195] = 3;  // opposite corner
    picture[1] = 0;
    dest[60 * 320 + 0] = 250;
    dest[179 * 320 + 195] = 100;
    draw_overlay_picture(dest.data(), picture.data(), 0, 60);
    EXPECT_EQ(at(dest, 60, 0), 255);
    EXPECT_EQ(at(dest, 179, 195), 103);
    EXPECT_EQ(std::count(dest.begin(), dest.end(), 250), 64000 - 2);
}

TEST(Overlay, PartsOutsideTheBufferAreDroppedAndUnknownTypesDrawNothing) {
    std::vector<uint8_t> picture(196 * 120, 1), dest(64000, 0);
    draw_overlay_picture(dest.data(), picture.data(), 200, 150);  // columns 200..319, rows 150..199 stay
    int changed = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool inside = y >= 150 && x >= 200;
            EXPECT_EQ(at(dest, y, x), inside ? 1 : 0) << x << "," << y;
            changed += inside;
        }
    EXPECT_EQ(changed, 120 * 50);

    std::vector<uint8_t> untouched(64000, 42);
    for (int type : {-1, 3, 99}) draw_overlay(untouched.data(), type, 0, 60);
    EXPECT_EQ(std::count(untouched.begin(), untouched.end(), 42), 64000);
}

TEST(Rain, StampsHalveTheirCellsRunOnIntoTheNextRowAndStopAtTheBottom) {
    std::vector<uint8_t> buf(64000, 200);
    stamp_rain(buf.data(), rain_stamp_thin, 198, 10);  // only rows 198 and 199
    EXPECT_EQ(at(buf, 198, 13), 100);
    EXPECT_EQ(at(buf, 199, 12), 100);
    EXPECT_EQ(std::count(buf.begin(), buf.end(), 100), 2);

    std::vector<uint8_t> wrapped(64000, 200);
    stamp_rain(wrapped.data(), rain_stamp_heavy, 190, 319);  // columns 320..322 are 0..2 of the next row
    const int cells[][2] = {{191, 2}, {192, 2}, {193, 1}, {194, 0}, {194, 1}, {194, 319}, {195, 0}, {195, 319}, {196, 0}};
    for (const auto& c : cells) EXPECT_EQ(at(wrapped, c[0], c[1]), 100) << c[0] << "," << c[1];
    EXPECT_EQ(std::count(wrapped.begin(), wrapped.end(), 100), 9);
}

TEST(Rain, StreakPlacesFollowTheTime) {
    // t = 0: streak 0 of both sets starts at (0, 0), so cell (0, 3) lies under
    // two halving cells.
    std::vector<uint8_t> start(64000, 200);
    draw_rain(start.data(), 0);
    EXPECT_EQ(at(start, 0, 3), 50);
    EXPECT_EQ(at(start, 1, 2), 100);  // thin only
    EXPECT_EQ(at(start, 1, 3), 100);  // heavy only
    EXPECT_EQ(at(start, 0, 0), 200);
    int changed = 0;
    for (uint8_t p : start) changed += p != 200;
    EXPECT_LE(changed, 100 * 4 + 50 * 9);
    EXPECT_GT(changed, 300);

    // t = 4014: thin streak 33 would start at (197, 318) and is moved to
    // (197, 314); nothing runs on into rows 198 and 199 from column 320 on.
    std::vector<uint8_t> corner(64000, 200);
    draw_rain(corner.data(), 4014);
    EXPECT_EQ(at(corner, 197, 317), 100);
    EXPECT_EQ(at(corner, 198, 316), 100);
    EXPECT_EQ(at(corner, 199, 315), 100);
    EXPECT_EQ(at(corner, 198, 1), 200);
    EXPECT_EQ(at(corner, 199, 0), 200);

    // t = 224: heavy streak 1 starts at (190, 319) and is not moved.
    std::vector<uint8_t> edge(64000, 200);
    draw_rain(edge.data(), 224);
    EXPECT_EQ(at(edge, 191, 2), 100);
    EXPECT_EQ(at(edge, 196, 0), 100);
    EXPECT_EQ(at(edge, 190, 319), 200);
}

TEST(Rain, StaysInsideTheBufferForLongAndNegativeTimes) {
    // Times whose terms pass the 32-bit range or go negative still land inside.
    for (int t : {-5, 178956971, 2147483647}) {
        std::vector<uint8_t> buf(64000, 200);
        draw_rain(buf.data(), t);
        EXPECT_GT(std::count(buf.begin(), buf.end(), 100), 0) << t;
    }
}

}  // namespace
