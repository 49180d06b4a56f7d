// The CGM clear-text reader: the subset it reads, its triangulation, and the
// limits it enforces on drawings from outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "vector/cgm.h"
#include "vector/raster.h"

namespace {

const vector_object* read_text(const std::string& text, const char** error = nullptr) {
    return vobj_from_cgm_bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size(), error);
}

std::string drawing(const std::string& body) { return "BEGMF 'test';\ncolrtable 1 0 0 0 255 0 0 0 255 0;\n" + body; }

std::vector<const vector_prim*> prims_of(const vector_object* o) {
    std::vector<const vector_prim*> out;
    for (const vector_prim* p = o->prims; p; p = p->next) out.push_back(p);
    return out;
}

// Unscaled triangle areas (twice the area, in scaled units) must add up to the polygon's.
int64_t doubled_area(const int32_t* t) {
    return int64_t(t[2] - t[0]) * (t[5] - t[1]) - int64_t(t[3] - t[1]) * (t[4] - t[0]);
}

TEST(Cgm, RectBecomesAClosedOutlineAndTwoTriangles) {
    const vector_object* o = read_text(drawing("edgewidth 30;\nrect (10,10) (90,60);\n"));
    ASSERT_NE(o, nullptr);
    const auto prims = prims_of(o);
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_EQ(prims[0]->flags, PRIM_FILLED | PRIM_OUTLINE);
    EXPECT_EQ(prims[0]->point_count, 5);
    EXPECT_EQ(prims[0]->tri_count, 2);
    EXPECT_EQ(prims[0]->line_width, 2);
    // Centred on (50, 35) with half = 40: the long side spans -65536..65536.
    EXPECT_EQ(prims[0]->points[0], -65536);
    EXPECT_EQ(prims[0]->points[1], (10 - 35) * 65536 / 40);
    EXPECT_EQ(prims[0]->points[8], prims[0]->points[0]);  // closed: last point repeats the first
    EXPECT_EQ(o->colour_count, 3);
    EXPECT_EQ(o->colours[2], 0xFF0000);
}

TEST(Cgm, PolygonOrientationConcavityAndClosure) {
    // An L shape given clockwise: reversed, then cut into 4 ears, none across the notch.
    const vector_object* o =
        read_text(drawing("polygon (10,10) (10,90) (30,90) (30,30) (70,30) (70,10);\n"));
    const vector_prim* p = prims_of(o).at(0);
    ASSERT_EQ(p->tri_count, 4);
    int64_t total = 0;
    for (int t = 0; t < 4; ++t) {
        EXPECT_GT(doubled_area(p->tris + 6 * t), 0) << "counter-clockwise ear " << t;
        total += doubled_area(p->tris + 6 * t);
    }
    // The L covers 2400 square units; in scaled units half = 40.
    const double unit = 65536.0 / 40;
    EXPECT_NEAR(double(total) / 2, 2400 * unit * unit, 2400 * unit * unit * 0.001);
    // Point (50, 60) lies in the notch: no triangle covers it.
    const int32_t qx = int32_t((50 - 40) * unit), qy = int32_t((60 - 50) * unit);
    for (int t = 0; t < 4; ++t) {
        const int32_t* tr = p->tris + 6 * t;
        auto side = [&](int a, int b) {
            return int64_t(tr[2 * b] - tr[2 * a]) * (qy - tr[2 * a + 1]) -
                   int64_t(qx - tr[2 * a]) * (tr[2 * b + 1] - tr[2 * a + 1]);
        };
        EXPECT_FALSE(side(0, 1) > 0 && side(1, 2) > 0 && side(2, 0) > 0) << t;
    }
    // A repeated first point: triangulated on the distinct points, outline kept whole.
    o = read_text(drawing("polygon (0,0) (10,0) (10,10) (0,10) (0,0);\n"));
    EXPECT_EQ(prims_of(o).at(0)->tri_count, 2);
    EXPECT_EQ(prims_of(o).at(0)->point_count, 5);
}

TEST(Cgm, AttributesAndTheirOddities) {
    struct attribute_case {
        std::string body;
        int flags, line_width, fill, line;
    };
    const attribute_case cases[] = {
        {"line (0,0) (10,10);", PRIM_OUTLINE, 1, 1, 1},                         // never filled
        {"edgevis OFF;\nline (0,0) (10,10);", PRIM_OUTLINE, 1, 1, 1},            // lines ignore edges
        {"linewidth 45;\npolygon (0,0) (10,0) (0,10);", PRIM_FILLED | PRIM_OUTLINE, 3, 1, 1},
        {"linewidth 14;\npolygon (0,0) (10,0) (0,10);", PRIM_FILLED, 0, 1, 1},  // width 0: no outline
        {"intstyle EMPTY;\npolygon (0,0) (10,0) (0,10);", PRIM_OUTLINE, 1, 1, 1},
        {"intstyle EMPTY;\nintstyle HOLLOW;\npolygon (0,0) (10,0) (0,10);", PRIM_OUTLINE, 1, 1, 1},
        {"edgevis OFF;\npolygon (0,0) (10,0) (0,10);", PRIM_FILLED, 1, 1, 1},
        {"edgevis off;\npolygon (0,0) (10,0) (0,10);", PRIM_FILLED | PRIM_OUTLINE, 1, 1, 1},  // lower case: no change
        {"fillcolr 3;\nlinecolr 2;\nrect (0,0) (5,5);", PRIM_FILLED | PRIM_OUTLINE, 1, 3, 2},
        {"fillcolr 250;\nrect (0,0) (5,5);", PRIM_FILLED | PRIM_OUTLINE, 1, 1, 1},  // index outside 0..99: refused
    };
    for (const attribute_case& c : cases) {
        const vector_prim* p = prims_of(read_text(drawing(c.body))).at(0);
        EXPECT_EQ(p->flags, c.flags) << c.body;
        EXPECT_EQ(p->line_width, c.line_width) << c.body;
        EXPECT_EQ(p->fill_colour, c.fill) << c.body;
        EXPECT_EQ(p->line_colour, c.line) << c.body;
    }
}

TEST(Cgm, ColourTablesBackgroundAndTheBoundingBoxStart) {
    // Attributes before the first table are ignored; a later table entry with
    // a known colour maps to it, a new colour takes the next entry.
    const vector_object* o = read_text(
        "BEGMF 'x'; backcolr 1 2 3; fillcolr 2; colrtable 1 0 0 0 255 0 0;\n"
        "colrtable 7 255 0 0;\ncolrtable 8 0 0 255;\nfillcolr 7;\nrect (20000,20000) (20010,20010);\n"
        "linecolr 8;\nline (20000,20000) (20010,20010);\n");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->background, 0);
    EXPECT_EQ(o->colour_count, 3);
    EXPECT_EQ(cgm_colour_map[7], 2);
    EXPECT_EQ(cgm_colour_map[8], 3);
    const auto prims = prims_of(o);
    EXPECT_EQ(prims[0]->fill_colour, 2);
    EXPECT_EQ(prims[1]->line_colour, 3);
    // Every point lies above 10000: the box keeps 10000 as its minimum, so the
    // drawing sits at the right edge of a span centred at 15005.
    EXPECT_EQ(prims[0]->points[0], int32_t((20000 - 15005) * int64_t(65536) / 5005));
    o = read_text(drawing("backcolr 10 20 30;\n"));
    EXPECT_EQ(o->background, 0x0A141E);
}

TEST(Cgm, RefusesAndCutsHostileInput) {
    const char* error = nullptr;
    EXPECT_EQ(read_text("", &error), nullptr);
    EXPECT_EQ(read_text("BEGMFX 'x';", &error), nullptr);
    EXPECT_STREQ(error, "not a clear-text CGM drawing (no BEGMF)");
    // Ends anywhere: before or inside the first table, inside a point list,
    // right after an element, or inside an attribute's argument.
    const std::string full = drawing("fillcolr 2;\npolygon (0,0) (10,0) (0,10);\nlinecolr 3;\nline (0,0) (5,5);");
    for (size_t cut = 5; cut <= full.size(); ++cut) {
        const vector_object* o = read_text(full.substr(0, cut));
        ASSERT_NE(o, nullptr) << cut;
        EXPECT_LE(prims_of(o).size(), 2u);
    }
    // Long tokens are cut, too many points are dropped, huge numbers are cut.
    const std::string long_token(5000, 'a');
    std::string many = "polygon";
    for (int k = 0; k < 700; ++k) many += " (" + std::to_string(k % 2 ? k : -k) + "," + std::to_string(k * k) + ")";
    many += ";\n";
    const vector_object* o = read_text(drawing(long_token + "\n" + many + "line (99999999999999999999,-99999999999999999999) (0,0);\n"));
    const auto prims = prims_of(o);
    ASSERT_EQ(prims.size(), 2u);
    EXPECT_EQ(prims[0]->point_count, CGM_MAX_POINTS);
    // Every coordinate, after scaling, stays within two object units.
    for (const vector_prim* p : prims)
        for (int k = 0; k < 2 * p->point_count; ++k) EXPECT_LE(std::abs(p->points[k]), 2 * 65536);
    // A filled polygon with one distinct point yields no triangles.
    EXPECT_EQ(prims_of(read_text(drawing("polygon (5,5) (5,5) (5,5);"))).at(0)->tri_count, 0);
    // A zero extent: centred, not scaled, and drawable.
    o = read_text(drawing("rect (7,7) (7,7);"));
    EXPECT_EQ(prims_of(o).at(0)->points[0], 0);
}

// The drawings kept in tests/data, and those of the shared corpus when it is
// there (it adds the GPL-licensed outputs and a binary-encoded file).
TEST(Cgm, EveryCorpusDrawingIsReadSafely) {
    const std::filesystem::path corpus = std::filesystem::path(OMBROLUX_CORPUS_DIR) / "cgm";
    const std::filesystem::path shared = std::filesystem::path(OMBROLUX_SHARED_CORPUS_DIR) / "cgm";
    std::vector<std::filesystem::path> files;
    for (const auto& folder : {corpus, shared}) {
        if (!std::filesystem::exists(folder)) {
            std::printf("not read: no drawings at %s\n", folder.c_str());
            continue;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.path().extension() == ".cgm") files.push_back(entry.path());
    }
    int read = 0;
    std::vector<uint8_t> picture(64000);
    for (const auto& path : files) {
        const char* error = nullptr;
        const vector_object* o = vobj_from_cgm(path.c_str(), &error);
        if (path.parent_path().filename() == "wrong-format") {
            EXPECT_EQ(o, nullptr) << path;
            continue;
        }
        ASSERT_NE(o, nullptr) << path << ": " << (error ? error : "");
        xform_params = {90, 0, 0, 4096, 0, 0, 4096};
        vobj_draw(o, picture.data(), xform_point);
        ++read;
    }
    EXPECT_GE(read, 11);  // the ones kept in tests/data
    // The hand-written fixtures, as their manifest describes them.
    const vector_object* rect = vobj_from_cgm((corpus / "handwritten/written_here_rect.cgm").c_str());
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->background, 0xFFFFFF);
    EXPECT_EQ(prims_of(rect).at(0)->tri_count, 2);
    const vector_object* l = vobj_from_cgm((corpus / "handwritten/written_here_l_polygon.cgm").c_str());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(prims_of(l).at(0)->tri_count, 4);
    EXPECT_EQ(prims_of(l).at(1)->line_width, 0);  // "linewidth 3" is 3 units: below 15
}

}  // namespace
