// The crawler's two packed objects, byte for byte: a disc (a regular octagon
// of radius 16384) and a legged segment, both with the same 32-colour table
// and fill colour 1. Coordinates are stored 1/16384 units, big-endian.
#include "assets/gen/exact/shapes.h"

#include <cstdint>

namespace {

// Serialises triangle lists into packed byte strings. build_shapes writes the colour table once
// per object, then one or more primitives, then the end marker; put_primitive looks up each
// triangle's corners and writes them out through put_coordinate, so the output holds coordinates
// and no vertex indices.
constexpr uint32_t shape_colours[32] = {
    0x000000, 0x000000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00,
    0xFFFFFF, 0x00008E, 0x0000AF, 0x0000D1, 0x87CEFF, 0x008E00, 0x00AF00, 0x00D100,
    0x008E8E, 0x00AFAF, 0x00D1D1, 0x8E0000, 0xAF0000, 0xD10000, 0x8E008E, 0xAF00AF,
    0xD100D1, 0x7F3000, 0xA03F00, 0xBF6000, 0xFF7F7F, 0xFFA0A0, 0xFFBFBF, 0xFFE0E0,
};
constexpr uint8_t FILL_COLOUR = 1;
// Sits where the next primitive's fill colour would be, and cannot be mistaken for one because
// colour indices stop at 31.
constexpr uint8_t END_MARKER = 255;

struct point {
    int16_t x, y;
};
struct triangle {
    int a, b, c;
};

constexpr point disc_vertices[] = {
    {11299, -11865}, {16384, -402},   {11864, 11299}, {401, 16384},
    {-11300, 11864}, {-16384, 401},   {-11865, -11300}, {-402, -16384},
};
// The first four triangles cut off the corners at vertices 1, 3, 5 and 7; the last two split the
// remaining square 0, 2, 4, 6.
constexpr triangle disc_triangles[] = {{0, 1, 2}, {2, 3, 4}, {4, 5, 6}, {6, 7, 0}, {0, 2, 4}, {4, 6, 0}};

constexpr point body_vertices[] = {
    {-9450, -4033}, {-3003, -7310}, {2397, -5546}, {2470, 5041}, {-2644, 7309}, {-9198, 3528},
};
constexpr triangle body_triangles[] = {{0, 1, 2}, {2, 3, 4}, {4, 5, 0}, {0, 2, 4}};
constexpr point leg_vertices[] = {
    {-1132, 16384}, {-4156, 504}, {-1384, -16384}, {-376, -2269},
    {9203, -3277},  {-123, -252}, {9455, 3528},    {-628, 2268},
};
constexpr triangle leg_triangles[] = {{0, 1, 2}, {3, 4, 5}, {5, 6, 7}, {7, 0, 2}, {3, 5, 7}, {7, 2, 3}};

void put_colour_table(bytes& out) {
    out.push_back(uint8_t(std::size(shape_colours)));
    for (uint32_t c : shape_colours) {
        out.push_back(uint8_t(c >> 16));
        out.push_back(uint8_t(c >> 8));
        out.push_back(uint8_t(c));
    }
}

// Going through uint16_t keeps the two's complement bits: -402 becomes 0xFE6E, written as FE then
// 6E.
void put_coordinate(bytes& out, int16_t v) {
    out.push_back(uint8_t(uint16_t(v) >> 8));
    out.push_back(uint8_t(uint16_t(v)));
}

// T is deduced from the array and stored in one byte, so a primitive can hold at most 255
// triangles. Each takes 12 bytes, and its indices must be below V.
template <size_t V, size_t T>
void put_primitive(bytes& out, const point (&vertices)[V], const triangle (&triangles)[T]) {
    out.push_back(FILL_COLOUR);
    out.push_back(uint8_t(T));
    for (const triangle& t : triangles)
        for (int index : {t.a, t.b, t.c}) {
            put_coordinate(out, vertices[index].x);
            put_coordinate(out, vertices[index].y);
        }
}

}  // namespace

// The disc takes 97 bytes of colours, 2 + 6 * 12 for its primitive and 1 for the marker, 172 in
// all.
std::vector<std::pair<std::string, bytes>> build_shapes() {
    bytes disc, legged;
    put_colour_table(disc);
    put_primitive(disc, disc_vertices, disc_triangles);
    disc.push_back(END_MARKER);
    put_colour_table(legged);
    put_primitive(legged, body_vertices, body_triangles);
    put_primitive(legged, leg_vertices, leg_triangles);
    legged.push_back(END_MARKER);
    return {{"disc_shape", disc}, {"legged_shape", legged}};
}
