// The film damage pass.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "effects/film_damage.h"

namespace {

// Runs draw_film_damage over a 320 by 200 picture filled with one level, so that a changed pixel
// can be told by its value alone: halved by a speck or scratch, zero under the mask. The step u
// alone selects the damage, which lets the tests predict it from u. column_halved finds the
// scratch in the result, and the tests use that column to separate scratch pixels from specks.
std::vector<uint8_t> damaged(int u, uint8_t fill = 200) {
    std::vector<uint8_t> buf(64000, fill);
    draw_film_damage(buf.data(), u);
    return buf;
}

// Returns the first column where at least 190 of the 200 pixels are at or below half the fill, or
// -1. The comparison is not for equality, so pixels halved twice or blacked out still count
// towards the scratch.
int column_halved(const std::vector<uint8_t>& buf, uint8_t fill) {
    for (int x = 0; x < 320; ++x) {
        int halved = 0;
        for (int y = 0; y < 200; ++y) halved += buf[y * 320 + x] <= fill / 2;
        if (halved >= 190) return x;
    }
    return -1;
}

TEST(FilmDamage, FirstStepHasTenSpecksAndMaskAAtOrigin1000) {
    const auto buf = damaged(0);
    EXPECT_EQ(column_halved(buf, 200), -1);
    for (int i = 0; i < 10; ++i) {
        const int x = (i * i + 19 * i) % 320, y = (10 * i + x) % 200;
        EXPECT_EQ(buf[y * 320 + x], 100) << i;
    }
    // Mask A at row 3, column 40.
    const int cells[][2] = {{0, 1}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}};
    for (const auto& c : cells) EXPECT_EQ(buf[1000 + c[0] * 320 + c[1]], 0);
    EXPECT_EQ(buf[1000], 200);
    int changed = 0;
    for (uint8_t p : buf) changed += p != 200;
    // The sum holds only because the ten specks and nine mask cells fall on 19 different pixels at
    // this step.
    EXPECT_EQ(changed, 10 + 9);
}

TEST(FilmDamage, ScratchOnlyInOddSecondsAwayFromMultiplesOf15) {
    EXPECT_EQ(column_halved(damaged(60), 200), -1);
    EXPECT_EQ(column_halved(damaged(61), 200), 29);
    EXPECT_NE(column_halved(damaged(199), 200), -1);
    // 100 is not a multiple of 15, so only the even second, 100 / 50 = 2, keeps the scratch away.
    EXPECT_EQ(column_halved(damaged(100), 200), -1);  // second 2 is even
}

TEST(FilmDamage, SpeckCountAndHalvingEdges) {
    // u = 199: 19 specks; 1 -> 0 and 255 -> 127 under the scratch.
    const auto ones = damaged(199, 1);
    const auto full = damaged(199, 255);
    const int x = column_halved(full, 255);
    ASSERT_GE(x, 0);
    EXPECT_EQ(ones[5 * 320 + x] == 0 || ones[5 * 320 + x] == 1, true);
    int ones_zeroed = 0;
    for (int y = 0; y < 200; ++y) ones_zeroed += ones[y * 320 + x] == 0;
    EXPECT_EQ(ones_zeroed, 200);
    int specks = 0;
    for (int i = 0; i < 64000; ++i)
        if (i % 320 != x && full[i] == 127) ++specks;
    EXPECT_LE(specks, 19);
    EXPECT_GE(specks, 15);  // a few may land on the scratch or under the blot
}

TEST(FilmDamage, SpeckOnTheScratchIsHalvedTwice) {
    // Find a u whose scratch column carries a speck.
    for (int u = 51; u < 100000; ++u) {
        if ((u / 50) % 2 == 0 || u % 15 == 0) continue;
        const auto buf = damaged(u, 200);
        const int x = column_halved(buf, 200);
        for (int y = 0; y < 200; ++y)
            if (buf[y * 320 + x] == 50) return;  // 200 -> 100 -> 50
    }
    FAIL() << "no speck fell on a scratch";
}

TEST(FilmDamage, BlotStaysInsideTheBufferFarBeyondTheDemoLength) {
    for (int u : {12852, 12853, 20000, 100000, 1000000, 2147483647 / 20}) {
        std::vector<uint8_t> buf(64000 + 64, 200);  // guard bytes after the picture
        draw_film_damage(buf.data(), u);
        for (int i = 64000; i < 64000 + 64; ++i) ASSERT_EQ(buf[i], 200) << "u " << u;
    }
}

}  // namespace
