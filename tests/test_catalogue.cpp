// The built-in data: every item at the size its layout requires, and the
// conventions the scenes rely on (black ends, see-through values, mesh rules).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "assets/catalogue.h"

// Start-up byte-swaps the ball and the loader converts the module's patterns in
// place; everything else is read-only.
static_assert(std::is_same_v<decltype(asset_spiked_ball), uint8_t[]>);
// decltype on an array name keeps the array type instead of decaying to a pointer, so these checks
// break the build if either the constness or the unsized declaration changes.
static_assert(std::is_same_v<decltype(asset_module), uint8_t[]>);
static_assert(std::is_same_v<decltype(asset_letter_1), const uint8_t[]>);

namespace {

// Returns pointers into the catalogue's own array, not copies, so a test can compare them by
// address with what find_asset returns.
std::vector<const asset_item*> all_items() {
    size_t count = 0;
    const asset_item* items = asset_catalogue(&count);
    std::vector<const asset_item*> out;
    for (size_t i = 0; i < count; ++i) out.push_back(&items[i]);
    return out;
}

// An empty range counts as all zero. The caller must keep data + size inside the item, as nothing
// here knows its length.
bool all_zero(const uint8_t* data, size_t size) {
    return std::all_of(data, data + size, [](uint8_t v) { return v == 0; });
}

// Looks at the first width * height bytes, one per pixel, so it suits 8-bit images only and needs
// a non-zero width and height to divide by.
double share_of(const asset_item& item, uint8_t value) {
    const size_t pixels = size_t(item.width) * item.height;
    return double(std::count(item.data, item.data + pixels, value)) / double(pixels);
}

TEST(Catalogue, EveryItemIsEmbeddedWholeAndFoundByName) {
    const auto items = all_items();
    // The count is pinned, so adding or removing an item means changing this number as well.
    EXPECT_EQ(items.size(), 44u);
    std::set<std::string> names;
    for (const asset_item* item : items) {
        SCOPED_TRACE(item->name);
        EXPECT_EQ(item->size, item->expected_size);
        // insert() reports false in .second for a name already in the set.
        EXPECT_TRUE(names.insert(item->name).second) << "listed twice";
        EXPECT_EQ(find_asset(item->name), item);
        // Image geometry never reads past the item.
        const size_t bytes_per_pixel = item->kind == asset_kind::coordinate_map ? 2 : 1;
        // At most rather than equal, because an item may carry bytes after its image, as the wide
        // background does with its two zeros.
        EXPECT_LE(size_t(item->width) * item->height * bytes_per_pixel, item->size);
    }
    EXPECT_EQ(find_asset("no_such_item"), nullptr);
    EXPECT_EQ(find_asset("text_line"), nullptr);  // a prefix is not a name
}

TEST(Catalogue, SizesFollowTheLayouts) {
    const std::pair<const char*, size_t> sizes[] = {
        {"title_picture", 64000},      {"strip_2", 40960},           {"wide_background", 160002},
        {"tree_mask", 160000},         {"skull_map_1_coords", 128000}, {"cathedral_map_2_shade", 64000},
        {"ornament_texture", 65536},   {"film_clip", 1900544},       {"lettering_strip", 321536},
        {"spiked_ball", 1718 * 4},     {"letter_1", 920 * 4},        {"letter_2", 620 * 4},
        {"letter_3", 206 * 4},         {"letter_4", 530 * 4},        {"palette_sepia", 768},
        {"text_lines", 200960},        {"credit_overlays", 70560},   {"disc_shape", 172},
        {"legged_shape", 222},         {"display_font", 570 * 12},
    };
    for (const auto& [name, size] : sizes) {
        const asset_item* item = find_asset(name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->size, size) << name;
    }
}

TEST(Catalogue, CoordinateMapsShowAnObjectOnABackground) {
    for (const asset_item* item : all_items()) {
        if (item->kind != asset_kind::coordinate_map) continue;
        SCOPED_TRACE(item->name);
        size_t background = 0;
        for (size_t i = 0; i < item->size; i += 2)
            background += uint16_t(item->data[i] | item->data[i + 1] << 8) == COORD_BACKGROUND;
        const size_t pixels = item->size / 2;
        // A map of 128000 bytes has 64000 pixels, so its background must cover more than 6400 and
        // fewer than 57600 of them. The lower bound catches a map with no surround, the upper one
        // a map with no object.
        EXPECT_GT(background, pixels / 10);
        EXPECT_LT(background, pixels * 9 / 10);
    }
}

TEST(Catalogue, LetteringStripScrollsInAndOutThroughBlack) {
    const asset_item* strip = find_asset("lettering_strip");
    ASSERT_NE(strip, nullptr);
    // The three ranges below join without a gap: 256 + 744 + 256 = 1256 rows, and 321536 bytes /
    // 1256 rows gives 256 bytes a row.
    const size_t row = TEXTURE_SIDE;
    EXPECT_TRUE(all_zero(strip->data, 256 * row)) << "rows 0..255";
    EXPECT_TRUE(all_zero(strip->data + 1000 * row, 256 * row)) << "rows 1000..1255";
    EXPECT_FALSE(all_zero(strip->data + 256 * row, 744 * row)) << "rows 256..999 hold the lettering";
}

TEST(Catalogue, MasksUse255ForWhatShowsThrough) {
    const asset_item* trees = find_asset("tree_mask");
    const asset_item* frame = find_asset("rose_frame");
    ASSERT_TRUE(trees && frame);
    // About 61 % open sky (255) and 30 % black wood (0).
    EXPECT_NEAR(share_of(*trees, 255), 0.61, 0.10);
    // The tolerance is absolute, so any share from 0.20 to 0.40 passes here.
    EXPECT_NEAR(share_of(*trees, 0), 0.30, 0.10);
    // About 57 % see-through, the middle included, the border not.
    EXPECT_NEAR(share_of(*frame, 255), 0.57, 0.10);
    // Row 100, column 160: byte 32160, the middle of a 320 x 200 picture.
    EXPECT_EQ(frame->data[100 * 320 + 160], 255);
    size_t border_opaque = 0;
    // Each column adds 0, 1 or 2, one for an opaque pixel in row 0 and one in row 199, so the sum
    // can reach 640 and must pass a tenth of that.
    for (int x = 0; x < 320; ++x) border_opaque += (frame->data[x] != 255) + (frame->data[199 * 320 + x] != 255);
    EXPECT_GT(border_opaque, 64u) << "the rose border reaches the top and bottom rows";
}

TEST(Catalogue, TrailingBytesAreZero) {
    const asset_item* wide = find_asset("wide_background");
    const asset_item* lines = find_asset("text_lines");
    ASSERT_TRUE(wide && lines);
    EXPECT_TRUE(all_zero(wide->data + WIDE_WIDTH * WIDE_HEIGHT, 2));
    EXPECT_TRUE(all_zero(lines->data + TEXT_LINE_COUNT * TEXT_LINE_BYTES, TEXT_LINES_TRAILING_ZEROS));
}

// ---- Meshes: N, N vertices (x, y, z in 16.16), F, F triangles of indices.

int32_t read_le(const uint8_t* p) { return int32_t(uint32_t(p[0]) | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }
// Bytes promote to int before a shift, so the one moved by 24 needs the unsigned cast: 0x80 << 24
// does not fit a signed 32-bit int. The smaller shifts do fit.
int32_t read_be(const uint8_t* p) { return int32_t(uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | uint32_t(p[3])); }

// Also serves as the byte-order mark. The bytes 00 00 00 C0 read as 192 big-endian but as a large
// negative number little-endian, so the two states cannot be confused.
constexpr int32_t BALL_VERTICES = 192;

// The mesh words in native order, whatever state the start-up swap left the
// ball in.
std::vector<int32_t> mesh_words(const asset_item& item) {
    std::vector<int32_t> words(item.size / 4);
    // Both conditions matter: the kind stays the same after the swap, so only the first word tells
    // whether the ball's bytes have been turned round yet. Items of other kinds are read
    // little-endian.
    const bool big_endian = item.kind == asset_kind::mesh_big_endian && read_be(item.data) == BALL_VERTICES;
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = big_endian ? read_be(item.data + 4 * i) : read_le(item.data + 4 * i);
    return words;
}

// Owns nothing: both pointers lead into the word vector given to view_of, which must outlive the
// view and not be resized meanwhile.
struct mesh_view {
    int32_t n = 0, f = 0;
    const int32_t* vertices = nullptr;   // 3n words
    const int32_t* triangles = nullptr;  // 3f words
};

// Trusts the counts in the table, so the caller checks the length first. With N = 24 the vertices
// are words 1..72, F is word 73 and the triangles start at word 74.
mesh_view view_of(const std::vector<int32_t>& w) {
    mesh_view m;
    m.n = w[0];
    m.vertices = &w[1];
    m.f = w[size_t(1 + 3 * m.n)];
    m.triangles = &w[size_t(2 + 3 * m.n)];
    return m;
}

// Has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave only the helper. Used in a loop, it ends the whole test and not just that item.
#define SKIP_WHILE_MESHES_ARE_BLANK(item) \
    if (all_zero((item).data, (item).size)) GTEST_SKIP() << (item).name << " is still a blank stand-in"

TEST(BuiltInMeshes, BallReadsAsAMeshOnlyBigEndianBeforeTheSwap) {
    const asset_item* ball = find_asset("spiked_ball");
    ASSERT_NE(ball, nullptr);
    SKIP_WHILE_MESHES_ARE_BLANK(*ball);
    if (read_le(ball->data) == BALL_VERTICES)
        GTEST_SKIP() << "start-up already swapped the ball in this process";
    EXPECT_EQ(read_be(ball->data), BALL_VERTICES);
    // After the swap the native reading gives the counts.
    std::vector<uint8_t> swapped(ball->data, ball->data + ball->size);
    // Reverses each word in a copy, so the shared item keeps its byte order for the tests that run
    // later.
    for (size_t i = 0; i < swapped.size(); i += 4) std::reverse(&swapped[i], &swapped[i + 4]);
    EXPECT_EQ(read_le(swapped.data()), BALL_VERTICES);
    // F follows the vertex count and the 3 * 192 coordinates, at word 577 or byte 2308.
    EXPECT_EQ(read_le(&swapped[4 * (1 + 3 * BALL_VERTICES)]), 380);
}

struct mesh_rule {
    const char* name;
    int32_t vertices, triangles;
};

// In a closed triangle mesh E = 3F / 2, so V - E + F is V - F / 2. That gives 2 for the ball (192
// - 190), as for a sphere, and 0 for letter_1 (102 - 102), as for a shape with one hole through
// it.
const mesh_rule mesh_rules[] = {
    {"spiked_ball", 192, 380}, {"letter_1", 102, 204}, {"letter_2", 70, 136},
    {"letter_3", 24, 44},      {"letter_4", 60, 116},
};

// What is wrong with a mesh table, if anything: a table of the wrong length,
// an index out of range, an edge not matched by its reverse (open or
// inconsistently wound), an unused vertex, or a surface wound inward.
std::vector<std::string> mesh_faults(const std::vector<int32_t>& w) {
    std::vector<std::string> faults;
    // Must pass before view_of reads F at word 1 + 3N. The 64-bit arithmetic keeps a huge N from
    // overflowing and slipping through.
    if (w.empty() || w[0] < 0 || size_t(2 + 3 * int64_t(w[0])) > w.size()) return {"no vertex table"};
    const mesh_view m = view_of(w);
    if (m.f < 0 || size_t(2 + 3 * int64_t(m.n) + 3 * int64_t(m.f)) != w.size()) return {"length is not 2 + 3N + 3F"};

    // Counts directed edges: triangle (0, 2, 1) adds 0->2, 2->1 and 1->0.
    std::map<std::pair<int32_t, int32_t>, int> edges;
    std::vector<bool> used(size_t(m.n), false);
    double volume6 = 0;  // six times the enclosed volume, in units³
    for (int32_t t = 0; t < m.f; ++t) {
        const int32_t* tri = &m.triangles[3 * t];
        // Comes before the index is used on the vertex table and on used[], and returns at once
        // because the later checks need valid indices.
        if (std::any_of(tri, tri + 3, [&](int32_t i) { return i < 0 || i >= m.n; }))
            return {"triangle " + std::to_string(t) + " indexes past the vertices"};
        std::array<std::array<double, 3>, 3> p;
        for (int k = 0; k < 3; ++k) {
            used[size_t(tri[k])] = true;
            ++edges[{tri[k], tri[(k + 1) % 3]}];
            for (int axis = 0; axis < 3; ++axis) p[k][axis] = m.vertices[3 * tri[k] + axis] / 65536.0;
        }
        const auto& [a, b, c] = p;
        // The determinant of a, b and c is six times the signed volume of the tetrahedron they
        // form with the origin. Summed over a closed surface, the parts outside it cancel,
        // wherever the origin lies.
        volume6 += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                   a[2] * (b[0] * c[1] - b[1] * c[0]);
    }
    // The reverse edge only has to exist here, since its own count is checked when the loop
    // reaches it.
    for (const auto& [edge, count] : edges)
        if (count != 1 || !edges.count({edge.second, edge.first}))
            faults.push_back("edge " + std::to_string(edge.first) + "->" + std::to_string(edge.second) +
                             " is not matched once each way");
    if (std::count(used.begin(), used.end(), false)) faults.push_back("a vertex belongs to no triangle");
    // Counter-clockwise seen from outside encloses a positive volume.
    if (!(volume6 > 0)) faults.push_back("wound inward");
    return faults;
}

TEST(BuiltInMeshes, RulesCatchOpenAndInwardMeshes) {
    // A unit tetrahedron wound counter-clockwise seen from outside.
    const std::vector<int32_t> good = {4, 0, 0, 0, 65536, 0, 0, 0, 65536, 0, 0, 0, 65536,
                                       4, 0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    EXPECT_TRUE(mesh_faults(good).empty());
    std::vector<int32_t> flipped_face = good;
    // Words 14..16 are the first triangle, so (0, 2, 1) becomes (0, 1, 2). Its edges now run the
    // same way as its neighbours' and are counted twice.
    std::swap(flipped_face[15], flipped_face[16]);
    EXPECT_FALSE(mesh_faults(flipped_face).empty());
    std::vector<int32_t> inside_out = good;
    // Turning every triangle keeps all edges paired, so only the volume, now negative, can give
    // the mesh away.
    for (size_t t = 14; t < inside_out.size(); t += 3) std::swap(inside_out[t], inside_out[t + 1]);
    EXPECT_EQ(mesh_faults(inside_out), std::vector<std::string>{"wound inward"});
    std::vector<int32_t> open = good;
    // Word 13 is F. It drops together with the last triangle's three words, so the length rule
    // still holds and the unpaired edges are what gets reported.
    open[13] = 3;
    open.resize(open.size() - 3);
    EXPECT_FALSE(mesh_faults(open).empty());
}

TEST(BuiltInMeshes, AreClosedCountedAndWoundOutward) {
    for (const mesh_rule& rule : mesh_rules) {
        SCOPED_TRACE(rule.name);
        const asset_item* item = find_asset(rule.name);
        ASSERT_NE(item, nullptr);
        SKIP_WHILE_MESHES_ARE_BLANK(*item);
        const std::vector<int32_t> words = mesh_words(*item);
        ASSERT_EQ(words[0], rule.vertices);
        // With N and the length confirmed, view_of can read F without leaving the table.
        ASSERT_EQ(words.size(), size_t(2 + 3 * rule.vertices + 3 * rule.triangles));
        EXPECT_EQ(view_of(words).f, rule.triangles);
        for (const std::string& fault : mesh_faults(words)) ADD_FAILURE() << fault;
    }
}

TEST(BuiltInMeshes, LettersAreFlatSlabs) {
    // 0.1 * 65536 = 6553.6, truncated.
    constexpr int32_t SLAB = 6553;  // ±0.1 unit
    const struct {
        const char* name;
        int32_t z_back, z_front;
    } slabs[] = {{"letter_1", 546, 13653}, {"letter_2", -SLAB, SLAB}, {"letter_3", -SLAB, SLAB},
                 {"letter_4", -SLAB, SLAB}};
    for (const auto& slab : slabs) {
        SCOPED_TRACE(slab.name);
        const asset_item* item = find_asset(slab.name);
        ASSERT_NE(item, nullptr);
        SKIP_WHILE_MESHES_ARE_BLANK(*item);
        const std::vector<int32_t> words = mesh_words(*item);
        const mesh_view m = view_of(words);
        int front = 0, back = 0;
        for (int32_t v = 0; v < m.n; ++v) {
            const int32_t z = m.vertices[3 * v + 2];
            front += z == slab.z_front;
            back += z == slab.z_back;
        }
        // An extruded outline: the same corners on both faces and nowhere else.
        EXPECT_EQ(front, m.n / 2);
        // Half the vertices on each face leaves none at another depth: 102 vertices must split
        // into 51 and 51.
        EXPECT_EQ(back, m.n / 2);
    }
}

TEST(BuiltInMeshes, BallIsSpikedIcosahedron) {
    const asset_item* ball = find_asset("spiked_ball");
    ASSERT_NE(ball, nullptr);
    SKIP_WHILE_MESHES_ARE_BLANK(*ball);
    const std::vector<int32_t> words = mesh_words(*ball);
    const mesh_view m = view_of(words);
    ASSERT_EQ(m.n, BALL_VERTICES);
    // Vertices 0..11: (±50165, 0, ±81169) and its cyclic permutations.
    std::set<std::array<int32_t, 3>> corners;
    // Two signs for each length and three positions give 12 corners. 81169 / 50165 is about 1.618,
    // the golden ratio, which makes the icosahedron regular.
    for (int32_t a : {-50165, 50165})
        for (int32_t b : {-81169, 81169}) {
            corners.insert({a, 0, b});
            corners.insert({b, a, 0});
            corners.insert({0, b, a});
        }
    for (int v = 0; v < 12; ++v) {
        const std::array<int32_t, 3> p{m.vertices[3 * v], m.vertices[3 * v + 1], m.vertices[3 * v + 2]};
        // erase() removes the corner it finds, so a repeated vertex returns 0 the second time.
        // Order does not matter.
        EXPECT_EQ(corners.erase(p), 1u) << "vertex " << v;
    }
    // Three rings of 60, three per face, at about 2.07, 3.33 and 5.34 units.
    const double ring_radius[] = {2.07, 3.33, 5.34};
    for (int v = 12; v < BALL_VERTICES; ++v) {
        const int32_t* p = &m.vertices[3 * v];
        for (int k = 0; k < 3; ++k) EXPECT_LE(std::abs(p[k]), 330487) << "vertex " << v;
        const double r = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]) / 65536.0;
        // Vertices 12..71 use the first radius, 72..131 the second and 132..191 the third.
        const double expected = ring_radius[(v - 12) / 60];
        EXPECT_NEAR(r, expected, expected * 0.03) << "vertex " << v;
    }
}

}  // namespace
