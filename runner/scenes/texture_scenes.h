// The texture-map scenes: skulls, gargoyle and cathedral. Each object was
// rendered beforehand into a coordinate map (which texel shows at a pixel) and
// a shade map (its lighting); per frame only texel look-ups and the shade mix
// run. The renderers and the built-in maps are texture_maps.cpp; each scene's
// choice of map, its factors and its state are in the scene's own file.
#pragma once
#include <cstdint>

#include "assets/catalogue.h"
#include "core/reciprocal.h"

constexpr uint16_t TEXEL_BACKGROUND = 0xFFFF;
// A texture row is 256 texels; a texel index is row · 256 + column.
constexpr int TEXTURE_ROW = int(TEXTURE_SIDE);

// Where the skull and gargoyle scenes begin to flicker to black, and where
// the cathedral's lettering starts.
constexpr int SKULL_FLICKER_POSITION = 648;
constexpr int GARGOYLE_FLICKER_POSITION = 1748;
constexpr int CATHEDRAL_LETTERING_POSITION = 2500;

// The runs of object (non-background) pixels of a coordinate map in pixel
// order, so the renderers skip background without testing every pixel.
constexpr int MAX_OBJECT_RUNS = 8192;
struct object_runs {
    int count;                        // TOO_MANY_RUNS: draw pixel by pixel instead
    uint16_t start[MAX_OBJECT_RUNS];  // first pixel of a run
    uint16_t end[MAX_OBJECT_RUNS];    // one past its last pixel
};
constexpr int TOO_MANY_RUNS = -1;
void find_object_runs(const uint8_t* coords, object_runs& runs);

// One texture-map pair: 64000 little-endian uint16 texel indices (low byte
// column, high byte row; TEXEL_BACKGROUND marks background) and 64000 shades,
// with the coordinate map's object runs when they are known.
struct texture_map {
    const uint8_t* coords;
    const uint8_t* shade;
    const object_runs* runs = nullptr;
};

// Finds the object runs of the six built-in maps (once, at start-up); until
// then the scenes draw pixel by pixel, with the same result.
void prepare_texture_maps();

// Exact truncated n / d for 0 <= n < 65536 and d >= 1, by multiplying with
// m = ceil(2^32 / d): the error n · (m · d − 2^32) / 2^32 stays below 1 / d.
// Without a divide instruction m comes from reciprocal_below(d), which is
// under it by less than 9, stepped up (for d below 2^31).
constexpr uint64_t stepped_reciprocal_32(uint32_t d) {
    uint64_t m = reciprocal_below(d);
    while (m * d < uint64_t(1) << 32) ++m;
    return m;
}
constexpr uint64_t reciprocal_32(uint32_t d) {
    if constexpr (HARDWARE_DIVIDE) return ((uint64_t(1) << 32) + d - 1) / d;
    return stepped_reciprocal_32(d);
}
constexpr uint32_t div_trunc_by_reciprocal(uint32_t n, uint64_t m) { return uint32_t((n * m) >> 32); }

// The six built-in pairs, with their runs once prepare_texture_maps() found them.
enum builtin_map { SKULL_1, SKULL_2, GARGOYLE_1, GARGOYLE_2, CATHEDRAL_1, CATHEDRAL_2, BUILTIN_MAPS };
texture_map builtin_texture_map(builtin_map which);

// The pair each scene shows at a position.
texture_map skull_map_at(int position);
texture_map gargoyle_map_at(int position);
texture_map cathedral_map_at(int position);

// Per-frame factors, from `elapsed` in milliseconds.
int skull_divisor(int elapsed);  // B = (int)(sin(elapsed / 50) · 70 + 100), 30..170
// The two layers' gains in the gargoyle and the cathedral,
// G = (int)(sin(elapsed / period) · 84 + 120), 36..204.
int first_layer_gain(int elapsed);   // period 150 ms
int second_layer_gain(int elapsed);  // period 130 ms

// The skull scene's own state: when it began (SCENE_NOT_STARTED until then).
extern int32_t skull_scene_start;
// The cathedral's: when its lettering began.
extern int32_t cathedral_lettering_start;

// The skull scene's texture while it is being uncovered: ornament rows from
// the bottom up, one every 40 ms from t = 240 ms on (rows 0..5 appear together
// at 10240 ms). Returns `texture` itself once it is all uncovered, else `scratch`.
constexpr int SKULL_REVEAL_END_MS = 10240;
const uint8_t* reveal_texture(uint8_t* scratch, const uint8_t* texture, int t);

// The per-pixel renderers; each writes all 64000 pixels of dest.
// Skull: x = texture[(o + scroll_rows · 256) mod 65536]; c = x · s / divisor + s / 4.
void render_skull(uint8_t* dest, texture_map map, const uint8_t* texture, int scroll_rows, int divisor);
// Two layers: x1 at o + off1, x2 at the complement of o + off2 (both mod 65536);
// c = s / 2 − G1 · x1 / 256 + G2 · x2 / 256.
void render_two_layers(uint8_t* dest, texture_map map, const uint8_t* texture, int off1, int off2, int g1, int g2);
// Film: x = frame[o]; c = G1 · x / 64 + s / 2.
void render_film(uint8_t* dest, texture_map map, const uint8_t* frame, int g1);
// Lettering: xA = strip[offA + o], xB = strip[offB + o] (not wrapped; texels
// outside the strip count as 0); c = s / 2 − G2 · xB / 512 + G1 · xA / 128.
void render_lettering(uint8_t* dest, texture_map map, const uint8_t* strip, int off_a, int off_b, int g1, int g2);
