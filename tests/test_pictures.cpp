// The built-in artwork keeps the rules the scenes rely on: the shares of the
// tree mask and the rose frame, the frame's see-through index, seamless wraps,
// the lettering strip's black ends, and a generator that repeats itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "assets/catalogue.h"

namespace {

constexpr uint8_t SEE_THROUGH = 255;

const asset_item& item(const char* name) {
    const asset_item* found = find_asset(name);
    EXPECT_NE(found, nullptr) << name;
    static const asset_item none{"none", nullptr, 0, 0};
    return found ? *found : none;
}

double share_of(const uint8_t* data, size_t size, uint8_t value) {
    return double(std::count(data, data + size, value)) / double(size);
}

TEST(Pictures, TreeMaskIsMostlyOpenWithSolidTrunksAndSoftEdges) {
    const asset_item& mask = item("tree_mask");
    ASSERT_EQ(mask.size, TREE_MASK_BYTES);
    const double open = share_of(mask.data, mask.size, 255), solid = share_of(mask.data, mask.size, 0);
    EXPECT_NEAR(open, 0.61, 0.03);
    EXPECT_NEAR(solid, 0.30, 0.03);
    // The rest are soft edges: nearly every in-between pixel sits on a real
    // gradient (a much lighter or darker pixel within two), not in a flat
    // grey haze.
    const int w = int(WIDE_WIDTH), h = int(WIDE_HEIGHT);
    auto on_gradient = [&](int x, int y, int v) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < w && ny < h && std::abs(mask.data[size_t(ny) * w + nx] - v) >= 48)
                    return true;
            }
        return false;
    };
    size_t between = 0, stray = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t m = mask.data[size_t(y) * w + x];
            if (m == 0 || m == 255) continue;
            ++between;
            stray += !on_gradient(x, y, m);
        }
    EXPECT_GT(between, mask.size / 50);
    EXPECT_LT(stray, between / 20) << "soft pixels far from an edge";
}

// 4-connected regions of see-through pixels, by size.
std::vector<size_t> see_through_regions(const uint8_t* frame, int w, int h) {
    std::vector<int> label(size_t(w) * h, -1);
    std::vector<size_t> sizes;
    std::vector<int> stack;
    for (int start = 0; start < w * h; ++start) {
        if (frame[start] != SEE_THROUGH || label[size_t(start)] >= 0) continue;
        const int id = int(sizes.size());
        sizes.push_back(0);
        stack.push_back(start);
        label[size_t(start)] = id;
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            ++sizes[size_t(id)];
            const int x = p % w, y = p / w;
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : next) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
                const int q = n[1] * w + n[0];
                if (frame[q] == SEE_THROUGH && label[size_t(q)] < 0) {
                    label[size_t(q)] = id;
                    stack.push_back(q);
                }
            }
        }
    }
    return sizes;
}

TEST(Pictures, RoseFrameIsSeeThroughInTheMiddleAndNeverElsewhere) {
    const asset_item& frame = item("rose_frame");
    ASSERT_EQ(frame.size, PICTURE_ITEM_BYTES);
    EXPECT_NEAR(share_of(frame.data, frame.size, SEE_THROUGH), 0.57, 0.03);
    EXPECT_EQ(frame.data[100 * 320 + 160], SEE_THROUGH) << "the middle shows the picture";
    EXPECT_NE(frame.data[0], SEE_THROUGH) << "the corner is framed";
    // A highlight of the artwork that reached 255 would punch a speck of
    // see-through into the frame: every see-through region must be a real
    // opening, not a few pixels.
    const std::vector<size_t> regions = see_through_regions(frame.data, 320, 200);
    ASSERT_FALSE(regions.empty());
    EXPECT_GT(*std::max_element(regions.begin(), regions.end()), frame.size / 3) << "one large middle opening";
    for (size_t r : regions) EXPECT_GE(r, 6u) << "a stray see-through speck";
}

// Mean absolute step between two columns (or rows) of an image.
double step(const uint8_t* img, int w, int h, int a, int b, bool columns) {
    long sum = 0;
    const int n = columns ? h : w;
    for (int i = 0; i < n; ++i) {
        const int pa = columns ? img[size_t(i) * w + a] : img[size_t(a) * w + i];
        const int pb = columns ? img[size_t(i) * w + b] : img[size_t(b) * w + i];
        sum += std::abs(pa - pb);
    }
    return double(sum) / n;
}

// The step across the wrap against the steps between neighbours inside the
// image: no larger than the 90th percentile of those. As a check that the
// measure can tell, columns a third of the image apart (off the period of the
// repeating motifs) must step further.
void expect_seamless(const char* name, const uint8_t* img, int w, int h, bool columns) {
    const int n = columns ? w : h;
    std::vector<double> steps;
    for (int i = 0; i + 1 < n; ++i) steps.push_back(step(img, w, h, i, i + 1, columns));
    std::sort(steps.begin(), steps.end());
    const double typical = steps[steps.size() * 9 / 10];
    EXPECT_LE(step(img, w, h, n - 1, 0, columns), typical) << name << (columns ? " across columns" : " across rows");
    double far = 0;
    for (int i = 0; i < n; i += n / 16) far += step(img, w, h, i, (i + n / 3) % n, columns);
    EXPECT_GT(far / 16, typical) << name << ": the measure cannot tell a seam";
}

TEST(Pictures, StripsAndOrnamentWrapWithoutASeam) {
    for (const char* name : {"strip_1", "strip_2", "strip_3"}) {
        const asset_item& strip = item(name);
        ASSERT_EQ(strip.size, STRIP_BYTES) << name;
        expect_seamless(name, strip.data, int(STRIP_WIDTH), int(STRIP_HEIGHT), true);
    }
    const asset_item& ornament = item("ornament_texture");
    ASSERT_EQ(ornament.size, TEXTURE_BYTES);
    expect_seamless("ornament_texture", ornament.data, int(TEXTURE_SIDE), int(TEXTURE_SIDE), true);
    expect_seamless("ornament_texture", ornament.data, int(TEXTURE_SIDE), int(TEXTURE_SIDE), false);
}

TEST(Pictures, LetteringStripIsBlackAtBothEndsAndLetteredBetween) {
    const asset_item& strip = item("lettering_strip");
    ASSERT_EQ(strip.size, LETTERING_STRIP_BYTES);
    const uint8_t* rows = strip.data;
    const size_t w = TEXTURE_SIDE;
    auto lit_in = [&](size_t first, size_t end) {
        return size_t(std::count_if(rows + first * w, rows + end * w, [](uint8_t v) { return v != 0; }));
    };
    EXPECT_EQ(lit_in(0, 256), 0u);
    EXPECT_EQ(lit_in(1000, LETTERING_ROWS), 0u);
    // The lettering runs down the whole middle, white on black.
    for (size_t band = 256; band < 1000; band += 186) EXPECT_GT(lit_in(band, band + 186), 186 * w / 20) << band;
    EXPECT_GE(*std::max_element(rows + 256 * w, rows + 1000 * w), 240);
}

TEST(Pictures, GeneratorWritesTheSameBytesOnEveryRun) {
    const std::filesystem::path generator = OMBROLUX_BINARY_DIR "/assets/ombrolux-gen-pictures";
    if (!std::filesystem::exists(generator)) GTEST_SKIP() << "this build reuses generated assets";
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("ombrolux-pictures-rerun-" + std::to_string(::getpid()));
    std::filesystem::remove_all(out);
    ASSERT_EQ(std::system((generator.string() + " " + out.string()).c_str()), 0);
    for (const char* name :
         {"title_picture", "rose_picture", "portrait_1", "portrait_2", "portrait_3", "strip_1", "strip_2", "strip_3",
          "wide_background", "tree_mask", "rose_frame", "ornament_texture", "lettering_strip"}) {
        std::ifstream f(out / (std::string(name) + ".bin"), std::ios::binary);
        const std::vector<uint8_t> again((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        const asset_item& embedded = item(name);
        ASSERT_EQ(again.size(), embedded.size) << name;
        EXPECT_TRUE(std::equal(again.begin(), again.end(), embedded.data)) << name << " differs between runs";
    }
    std::filesystem::remove_all(out);
}

}  // namespace
