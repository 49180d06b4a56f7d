// The picture layers: strips, wide background, tree mask and the rose frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "assets/catalogue.h"
#include "runner/scenes/picture_layers.h"
#include "runner/runner_state.h"

namespace {

// Pictures whose every pixel tells where it came from.
std::vector<uint8_t> numbered(int width, int height, int extra = 0) {
    // Pixels asked for by extra lie after the last row and stay 0.
    std::vector<uint8_t> picture(size_t(width * height + extra));
    // One column changes the value by 7 and one row by 13, modulo 256, so a copy shifted by a
    // single pixel either way does not match.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) picture[y * width + x] = uint8_t(x * 7 + y * 13);
    return picture;
}

TEST(PictureLayers, StripWrapsAtColumn512AndTouchesOnlyRows80To159) {
    const auto strip = numbered(512, 80);
    // The 9 marks pixels the strip must leave alone.
    std::memset(work_buffer, 9, sizeof work_buffer);
    draw_strip(strip.data(), 500);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            // From offset 500 only 12 columns remain, so screen column 12 reads column 0 of the
            // same strip row, not of the next.
            const int source = x < 12 ? 500 + x : x - 12;
            const uint8_t expected = y >= 80 && y < 160 ? strip[(y - 80) * 512 + source] : 9;
            ASSERT_EQ(work_buffer[y * 320 + x], expected) << x << "," << y;
        }
    draw_strip(strip.data(), 0);
    EXPECT_EQ(std::memcmp(work_buffer + 80 * 320 + 0, strip.data(), 320), 0);
}

TEST(PictureLayers, StripOnBlackIsTheStripOverAClearedPicture) {
    const auto strip = numbered(512, 80);
    std::memset(work_buffer, 9, sizeof work_buffer);  // every row held something before
    draw_strip_on_black(strip.data(), 300);
    // Both ways of drawing end up in work_buffer, so the first result has to be copied before the
    // buffer is cleared for the second.
    const std::vector<uint8_t> got(work_buffer, work_buffer + 64000);
    std::memset(work_buffer, 0, sizeof work_buffer);
    draw_strip(strip.data(), 300);
    EXPECT_EQ(got, std::vector<uint8_t>(work_buffer, work_buffer + 64000));
}

TEST(PictureLayers, WideBackgroundRunsOnIntoTheNextPictureRow) {
    const auto wide = numbered(800, 200, 2);
    std::vector<uint8_t> dest(64000, 9);
    draw_wide_background(dest.data(), wide.data(), 799);
    for (int y = 0; y < 199; ++y) {
        // Offset 799 is the last column of an 800-pixel row: only screen column 0 comes from row
        // y, and column 1 already reads column 0 of row y + 1.
        ASSERT_EQ(dest[y * 320], wide[y * 800 + 799]) << y;
        for (int x = 1; x < 320; ++x) ASSERT_EQ(dest[y * 320 + x], wide[(y + 1) * 800 + x - 1]) << x << "," << y;
    }
    // The last screen row is not drawn; at this offset it would need a picture row 200.
    EXPECT_TRUE(std::all_of(dest.begin() + 199 * 320, dest.end(), [](uint8_t p) { return p == 9; }));
}

TEST(PictureLayers, TreeMaskKeepsClearsOrScalesDown) {
    std::vector<uint8_t> mask(800 * 200, 255), dest(64000, 200);
    // Mask column offset + x for x = 0..4 of row 7.
    const int offset = 600;
    // One value for each case: 255 keeps the pixel, 0 clears it, and the rest scale it by value /
    // 256, so 128 turns 200 into 100.
    const uint8_t values[] = {255, 0, 128, 1, 254};
    for (int x = 0; x < 5; ++x) mask[7 * 800 + offset + x] = values[x];
    dest[7 * 320 + 3] = 255;
    mask[199 * 800 + offset] = 0;  // row 199 is never masked
    apply_tree_mask(dest.data(), mask.data(), offset);
    EXPECT_EQ(dest[7 * 320 + 0], 200);
    EXPECT_EQ(dest[7 * 320 + 1], 0);
    EXPECT_EQ(dest[7 * 320 + 2], 100);
    EXPECT_EQ(dest[7 * 320 + 3], 0);    // 255 · 1 / 256
    EXPECT_EQ(dest[7 * 320 + 4], 198);  // 200 · 254 / 256
    EXPECT_EQ(dest[199 * 320], 200);
    // Only columns 1 to 4 of row 7 may differ from 200; the count also catches stray writes
    // elsewhere.
    EXPECT_EQ(std::count(dest.begin(), dest.end(), 200), 64000 - 4);

    // No wrap inside a mask row: at offset 799 column 1 reads the next row's column 0.
    std::vector<uint8_t> across(800 * 200, 255), lit(64000, 200);
    // Screen row 10 starts at mask index 10 * 800 + 799, so its column 1 falls on 11 * 800. No
    // other pixel reads that index, hence the single zero below.
    across[11 * 800 + 0] = 0;
    apply_tree_mask(lit.data(), across.data(), 799);
    EXPECT_EQ(lit[10 * 320 + 1], 0);
    EXPECT_EQ(std::count(lit.begin(), lit.end(), 0), 1);
}

TEST(PictureLayers, TreeMaskBlocksOfKeepBlackAndBlendAsEachPixel) {
    // Runs of keep, of black and of in-between values, longer and shorter
    // than the sixteen pixels the mask is applied by, at several offsets.
    std::vector<uint8_t> mask(800 * 200);
    uint32_t seed = 5;
    for (size_t i = 0; i < mask.size();) {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t length = 1 + (seed >> 8) % 48, kind = (seed >> 20) % 3;
        for (uint32_t k = 0; k < length && i < mask.size(); ++k, ++i)
            mask[i] = kind == 0 ? 255 : kind == 1 ? 0 : uint8_t(i * 37);
    }
    std::vector<uint8_t> picture(64000);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint8_t(i * 13 + 5);
    for (const int offset : {0, 1, 8, 15, 333, 402, 799}) {  // each start within a word
        std::vector<uint8_t> dest = picture;
        apply_tree_mask(dest.data(), mask.data(), offset);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                // Row 199 is never masked (nor read: at offset 799 it would run past the mask).
                const int p = picture[size_t(y) * 320 + x], m = y == 199 ? 255 : mask[size_t(y) * 800 + offset + x];
                const int want = m == 255 ? p : p * m / 256;
                ASSERT_EQ(dest[size_t(y) * 320 + x], want) << "offset " << offset << " at " << x << "," << y;
            }
    }
}

// Masked by the runs found in it, a mask gives what it gives pixel by pixel:
// the built-in tree mask, runs of every kind and length that run on across
// mask rows, a picture that does not start on a word, and a mask with too
// many runs to keep.
TEST(PictureLayers, TreeMaskByItsRunsAsPixelByPixel) {
    std::vector<uint8_t> random_runs(800 * 200), every_other(800 * 200);
    uint32_t seed = 11;
    for (size_t i = 0; i < random_runs.size();) {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t length = 1 + (seed >> 8) % 70, kind = (seed >> 20) % 3;
        for (uint32_t k = 0; k < length && i < random_runs.size(); ++k, ++i)
            random_runs[i] = kind == 0 ? 255 : kind == 1 ? 0 : uint8_t(1 + i % 254);
    }
    for (size_t i = 0; i < every_other.size(); ++i) every_other[i] = i % 2 ? 0 : 255;
    const std::vector<uint8_t> built_in(asset_tree_mask, asset_tree_mask + 800 * 200);
    std::vector<uint8_t> picture(64000 + 3);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint8_t(i * 13 + 5);
    auto runs = std::make_unique<mask_runs>();
    const std::vector<uint8_t>* const masks[] = {&built_in, &random_runs, &every_other};
    for (const std::vector<uint8_t>* mask : masks) {
        find_mask_runs(*runs, mask->data());
        EXPECT_EQ(runs->count < 0, mask == &every_other) << "only the alternating mask has too many runs";
        for (const int offset : {0, 3, 97, 480, 481, 798, 799})
            for (const int lead : {0, 1, 3}) {
                std::vector<uint8_t> want = picture, got = picture;
                apply_tree_mask(want.data() + lead, mask->data(), offset);
                apply_tree_mask(got.data() + lead, mask->data(), *runs, offset);
                const auto differ = std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin();
                ASSERT_EQ(differ, ptrdiff_t(got.size()))
                    << "offset " << offset << ", picture " << lead << " bytes off a word, byte " << differ;
            }
    }
}

// The built-in background and tree mask, drawn the way the forest draws them
// once they are prepared (on the handheld from shifted copies and by the
// mask's runs), give what the pictures themselves give, at every start
// within a word.
TEST(PictureLayers, PreparedForestLayersAsFromTheirPictures) {
    prepare_forest_layers();
    std::vector<uint8_t> want(64000);
    for (const int offset : {0, 1, 2, 3, 6, 401, 798, 799}) {
        for (size_t i = 0; i < want.size(); ++i) want[i] = work_buffer[i] = uint8_t(i * 7 + offset);
        draw_wide_background(offset);
        draw_wide_background(want.data(), asset_wide_background, offset);
        apply_tree_mask(offset);
        apply_tree_mask(want.data(), asset_tree_mask, offset);
        ASSERT_EQ(std::memcmp(work_buffer, want.data(), want.size()), 0) << "offset " << offset;
    }
}

TEST(PictureLayers, FrameKeepsWhatIsBelowWhereSeeThrough) {
    std::vector<uint8_t> frame(64000, 255), dest(64000, 40);
    frame[0] = 0;
    frame[1] = 254;
    frame[6] = 127;  // low seven bits all set, the top one not
    frame[63999] = 17;
    lay_frame(dest.data(), frame.data());
    EXPECT_EQ(dest[0], 0);
    EXPECT_EQ(dest[1], 254);
    EXPECT_EQ(dest[6], 127);
    EXPECT_EQ(dest[63999], 17);
    EXPECT_EQ(std::count(dest.begin(), dest.end(), 40), 64000 - 4);
    EXPECT_EQ(std::count(dest.begin(), dest.end(), 255), 0);
}

// Laid by the runs found in it, a frame gives what it gives pixel by pixel:
// opaque, see-through and mixed words in runs of every length, and a frame
// with too many runs to keep.
TEST(PictureLayers, FrameByItsRunsAsPixelByPixel) {
    std::vector<uint8_t> below(64000);
    for (size_t i = 0; i < below.size(); ++i) below[i] = uint8_t(i * 13 + 5);
    std::vector<uint8_t> runs_of_all_kinds(64000, 255), alternating(64000, 255);
    uint32_t seed = 3;
    for (size_t i = 0; i < 64000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const size_t word = i / 4, block = word / 7 % 5;  // runs of 7 words: clear, opaque, mixed, ...
        if (block == 1 || block == 3) runs_of_all_kinds[i] = uint8_t(seed >> 24 == 255 ? 0 : seed >> 24);
        if (block == 2) runs_of_all_kinds[i] = seed >> 31 ? 255 : 9;
        if (word % 2 == 0) alternating[i] = 60;
    }
    for (const auto* frame : {&runs_of_all_kinds, &alternating}) {
        auto runs = std::make_unique<frame_runs>();
        find_frame_runs(*runs, frame->data());
        EXPECT_EQ(runs->count < 0, frame == &alternating) << "only the alternating frame has too many runs";
        std::vector<uint8_t> got = below;
        lay_frame(got.data(), frame->data(), *runs);
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], (*frame)[i] == 255 ? below[i] : (*frame)[i]) << "pixel " << i;
    }
}

}  // namespace
