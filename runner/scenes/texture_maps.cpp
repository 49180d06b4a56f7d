// The texture-map renderers and the built-in maps: every pixel the skull,
// gargoyle and cathedral scenes draw is mixed here.
#include "runner/scenes/texture_scenes.h"

#include <bit>
#include <cassert>
#include <cstring>

#include "assets/catalogue.h"
#include "core/byte_order.h"
#include "core/portable_math.h"
#include "core/screen.h"
#include "core/word_access.h"

namespace {

constexpr uint32_t TEXEL_INDEX_MASK = 0xFFFF;         // indexes wrap at 65536
constexpr int LETTERING_BYTES = int(LETTERING_STRIP_BYTES);
constexpr int LARGEST_TEXEL = 0xFFFE;                 // 0xFFFF is background
constexpr int BYTE_MAX = 255;

static_assert(PICTURE_BYTES <= UINT16_MAX, "object runs hold pixel numbers in 16 bits");

// Coordinate maps are little-endian (one 16-bit load where the processor is too).
unsigned coord_at(const uint8_t* coords, int i) { return read_le16(coords + 2 * i); }

// The same from a map at an even address on a little-endian processor
// without unaligned loads (where read_le16 is two byte loads).
[[maybe_unused]] unsigned aligned_coord_at(const uint8_t* coords, int i) {
    uint16_t v;
    std::memcpy(&v, __builtin_assume_aligned(coords + 2 * i, 2), sizeof v);
    return v;
}

// Saturation by look-up: clamp_table[c + CLAMP_BIAS] = c clamped to 0..255
// for every c a two-layer mix can reach (−256 .. 767).
constexpr int CLAMP_BIAS = 256;
constexpr int CLAMP_SPAN = 1024;
struct clamp_lookup {
    uint8_t value[CLAMP_SPAN];
};
constexpr clamp_lookup clamp_table = [] {
    clamp_lookup table{};
    for (int i = 0; i < CLAMP_SPAN; ++i) {
        const int c = i - CLAMP_BIAS;
        table.value[i] = uint8_t(c < 0 ? 0 : c > BYTE_MAX ? BYTE_MAX : c);
    }
    return table;
}();

// One layer's contribution per texel value, (gain · x) >> shift, built per frame
// so the pixel loop does a look-up instead of a multiply. A darkening layer
// holds CLAMP_BIAS minus its contribution, so a mix is a sum of unsigned
// look-ups that indexes clamp_table directly.
// Whole words, so that a look-up can be added straight from memory.
struct layer_lookup {
    uint32_t value[256];
};
// Gains 0..255 keep every mix inside clamp_table.
layer_lookup layer_table(int gain, int shift, bool darkening) {
    assert(gain >= 0 && gain <= BYTE_MAX);
    layer_lookup table;
    for (unsigned x = 0; x < 256; ++x) {
        const unsigned contribution = (unsigned(gain) * x) >> shift;
        table.value[x] = darkening ? CLAMP_BIAS - contribution : contribution;
    }
    return table;
}
layer_lookup brightening(int gain, int shift) { return layer_table(gain, shift, false); }
layer_lookup darkening(int gain, int shift) { return layer_table(gain, shift, true); }

// A mix doubled, s + 2 · (layers), saturates by this table to the same byte as
// s / 2 + layers by clamp_table: the halving of s folds into the look-up.
struct doubled_clamp_lookup {
    uint8_t value[2 * CLAMP_SPAN];
};
constexpr doubled_clamp_lookup doubled_clamp_table = [] {
    doubled_clamp_lookup table{};
    for (int i = 0; i < 2 * CLAMP_SPAN; ++i) table.value[i] = clamp_table.value[i / 2];
    return table;
}();

// The ornament mix's layers as the pixel loop reads them: the first layer's
// entry is where in doubled_clamp_table its contribution (doubled, darkening)
// starts, so a pixel is that pointer indexed by s + the second layer's
// doubled contribution; one add and no table base to add. Kept outside the
// stack, and apart, so that each table's address is one register.
const uint8_t* ornament_first_layer[256];
uint32_t ornament_second_layer[256];

// Every index first[x1][s + second[x2]] for s <= 255 lands inside
// doubled_clamp_table: first's offset is 2 * (256 - (g1 · x1 >> 8)) >= 2, and
// at most 512, plus s <= 255 and second <= 2 * 254.
void make_ornament_layers(int g1, int g2) {
    assert(g1 >= 0 && g1 <= BYTE_MAX && g2 >= 0 && g2 <= BYTE_MAX);
    for (unsigned x = 0; x < 256; ++x) {
        ornament_first_layer[x] = doubled_clamp_table.value + 2 * (CLAMP_BIAS - ((unsigned(g1) * x) >> 8));
        ornament_second_layer[x] = 2 * ((unsigned(g2) * x) >> 8);
    }
}
static_assert(2 * CLAMP_BIAS + BYTE_MAX + 2 * ((BYTE_MAX * BYTE_MAX) >> 8) < 2 * CLAMP_SPAN);

// The ornament texture twice over, forwards and backwards, made at start-up:
// a layer's wrapped texel index is then a plain offset from a start inside
// the first copy (object texel indices stay below 65535).
constexpr size_t TEXELS = TEXTURE_BYTES;
uint8_t ornament_twice[2 * TEXELS];
uint8_t ornament_reversed_twice[2 * TEXELS];
bool ornament_copies_made = false;

void make_ornament_copies() {
    for (size_t j = 0; j < 2 * TEXELS; ++j) {
        ornament_twice[j] = asset_ornament_texture[j % TEXELS];
        ornament_reversed_twice[j] = asset_ornament_texture[TEXEL_INDEX_MASK - j % TEXELS];
    }
    ornament_copies_made = true;
}

// Every pixel of dest: 0 on background, otherwise mix(o, s) for its texel
// index o and shade s, as `coord_at` reads it.
template <typename Mix, typename Coord>
void map_pixels_by(uint8_t* dest, texture_map map, Mix mix, Coord coord_at) {
    if (map.runs == nullptr || map.runs->count == TOO_MANY_RUNS) {
        // Unrolled: the loop's own count and branch are a fifth of a cheap pixel.
#pragma GCC unroll 4
        for (int i = 0; i < PICTURE_BYTES; ++i) {
            const unsigned o = coord_at(map.coords, i);
            dest[i] = o == TEXEL_BACKGROUND ? 0 : mix(o, unsigned(map.shade[i]));
        }
        return;
    }
    const object_runs& runs = *map.runs;
    int done = 0;
    for (int r = 0; r < runs.count; ++r) {
        const int start = runs.start[r], end = runs.end[r];
        std::memset(dest + done, 0, size_t(start - done));
#pragma GCC unroll 8
        for (int i = start; i < end; ++i) dest[i] = mix(coord_at(map.coords, i), unsigned(map.shade[i]));
        done = end;
    }
    std::memset(dest + done, 0, size_t(PICTURE_BYTES - done));
}

template <typename Mix>
void map_pixels(uint8_t* dest, texture_map map, Mix mix) {
    if constexpr (!UNALIGNED_WORDS && std::endian::native == std::endian::little) {
        if ((reinterpret_cast<uintptr_t>(map.coords) & 1) == 0)
            return map_pixels_by(dest, map, mix, [](const uint8_t* c, int i) { return aligned_coord_at(c, i); });
    }
    map_pixels_by(dest, map, mix, [](const uint8_t* c, int i) { return coord_at(c, i); });
}

// The built-in pairs and their runs, found by prepare_texture_maps().
const uint8_t* const builtin_coords[BUILTIN_MAPS] = {
    asset_skull_map_1_coords,    asset_skull_map_2_coords,     asset_gargoyle_map_1_coords,
    asset_gargoyle_map_2_coords, asset_cathedral_map_1_coords, asset_cathedral_map_2_coords,
};
const uint8_t* const builtin_shade[BUILTIN_MAPS] = {
    asset_skull_map_1_shade,    asset_skull_map_2_shade,     asset_gargoyle_map_1_shade,
    asset_gargoyle_map_2_shade, asset_cathedral_map_1_shade, asset_cathedral_map_2_shade,
};
object_runs builtin_runs[BUILTIN_MAPS];
bool builtin_runs_found = false;


// A lettering texel, 0 outside the strip (its first rows are black anyway).
uint8_t strip_texel(const uint8_t* strip, int index) {
    return unsigned(index) < unsigned(LETTERING_BYTES) ? strip[index] : 0;
}

// Both lettering layers stay inside the strip for every texel index, so the
// per-pixel check can go.
bool lettering_inside(int offset) { return offset >= 0 && offset + LARGEST_TEXEL < LETTERING_BYTES; }

}  // namespace

texture_map builtin_texture_map(builtin_map which) {
    return {builtin_coords[which], builtin_shade[which], builtin_runs_found ? &builtin_runs[which] : nullptr};
}

void find_object_runs(const uint8_t* coords, object_runs& runs) {
    runs.count = 0;
    for (int i = 0; i < PICTURE_BYTES;) {
        if (coord_at(coords, i) == TEXEL_BACKGROUND) {
            ++i;
            continue;
        }
        if (runs.count == MAX_OBJECT_RUNS) {
            runs.count = TOO_MANY_RUNS;
            return;
        }
        const int start = i;
        while (i < PICTURE_BYTES && coord_at(coords, i) != TEXEL_BACKGROUND) ++i;
        runs.start[runs.count] = uint16_t(start);
        runs.end[runs.count] = uint16_t(i);
        ++runs.count;
    }
}

void prepare_texture_maps() {
    for (int which = 0; which < BUILTIN_MAPS; ++which) find_object_runs(builtin_coords[which], builtin_runs[which]);
    builtin_runs_found = true;
    make_ornament_copies();
}

namespace {
constexpr sine_wave FIRST_LAYER_GAIN{150, 84, 120.0}, SECOND_LAYER_GAIN{130, 84, 120.0};
}  // namespace

int first_layer_gain(int elapsed) { return wave_at<FIRST_LAYER_GAIN>(elapsed); }
int second_layer_gain(int elapsed) { return wave_at<SECOND_LAYER_GAIN>(elapsed); }

void render_skull(uint8_t* dest, texture_map map, const uint8_t* texture, int scroll_rows, int divisor) {
    const uint32_t scroll = uint32_t(scroll_rows) * TEXTURE_ROW;  // wraps like the index, mod 65536
    const uint64_t reciprocal = reciprocal_32(uint32_t(divisor));
    map_pixels(dest, map, [=](unsigned o, unsigned s) {
        const uint32_t x = texture[(o + scroll) & TEXEL_INDEX_MASK];
        const uint32_t c = div_trunc_by_reciprocal(x * s, reciprocal) + s / 4;
        return uint8_t(c > BYTE_MAX ? BYTE_MAX : c);
    });
}

void render_two_layers(uint8_t* dest, texture_map map, const uint8_t* texture, int off1, int off2, int g1, int g2) {
    // Offsets may be negative; the unsigned sums wrap to the same index mod 65536.
    // The second layer reads 65535 − ((o + off2) mod 65536) = (65535 − off2 − o) mod 65536.
    if (texture == asset_ornament_texture && ornament_copies_made) {
        // 65535 − ((o + off2) mod 65536) is the reversed texture's (o + off2) mod 65536.
        const uint8_t* first = ornament_twice + (uint32_t(off1) & TEXEL_INDEX_MASK);
        const uint8_t* second = ornament_reversed_twice + (uint32_t(off2) & TEXEL_INDEX_MASK);
        make_ornament_layers(g1, g2);
        const uint8_t* const* first_layer = ornament_first_layer;
        const uint32_t* second_layer = ornament_second_layer;
#if defined(__arm__)
        // Hidden from the compiler, which would otherwise address both tables
        // from one shared base, at an add per look-up (ARM has no base +
        // scaled index + offset).
        asm("" : "+r"(first_layer), "+r"(second_layer));
#endif
        map_pixels(dest, map, [=](unsigned o, unsigned s) { return first_layer[first[o]][s + second_layer[second[o]]]; });
        return;
    }
    const uint32_t first = uint32_t(off1), mirrored = TEXEL_INDEX_MASK - uint32_t(off2);
    const layer_lookup first_layer = darkening(g1, 8), second_layer = brightening(g2, 8);
    map_pixels(dest, map, [&](unsigned o, unsigned s) {
        const uint8_t x1 = texture[(o + first) & TEXEL_INDEX_MASK];
        const uint8_t x2 = texture[(mirrored - o) & TEXEL_INDEX_MASK];
        return clamp_table.value[s / 2 + first_layer.value[x1] + second_layer.value[x2]];
    });
}

void render_film(uint8_t* dest, texture_map map, const uint8_t* frame, int g1) {
    const layer_lookup gain = brightening(g1, 6);
    map_pixels(dest, map, [&](unsigned o, unsigned s) {
        const int c = gain.value[frame[o]] + int(s / 2);
        return uint8_t(c > BYTE_MAX ? BYTE_MAX : c);
    });
}

void render_lettering(uint8_t* dest, texture_map map, const uint8_t* strip, int off_a, int off_b, int g1, int g2) {
    const layer_lookup bright = brightening(g1, 7), dark = darkening(g2, 9);
    const auto mix = [&](uint8_t xa, uint8_t xb, unsigned s) {
        return clamp_table.value[s / 2 + dark.value[xb] + bright.value[xa]];
    };
    if (lettering_inside(off_a) && lettering_inside(off_b)) {
        map_pixels(dest, map, [&](unsigned o, unsigned s) { return mix(strip[off_a + int(o)], strip[off_b + int(o)], s); });
    } else {
        map_pixels(dest, map, [&](unsigned o, unsigned s) {
            return mix(strip_texel(strip, off_a + int(o)), strip_texel(strip, off_b + int(o)), s);
        });
    }
}

