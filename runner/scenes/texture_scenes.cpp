// Everything the texture-map scenes draw into the work buffer happens here.
#include "runner/scenes/texture_scenes.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "assets/catalogue.h"
#include "core/byte_order.h"
#include "core/portable_math.h"
#include "core/screen.h"
#include "runner/runner_state.h"
#include "runner/script/schedule.h"
#include "sound/songpos.h"

namespace {

constexpr int SIDE = int(TEXTURE_SIDE);               // texture rows are 256 texels
constexpr uint32_t TEXEL_INDEX_MASK = 0xFFFF;         // indexes wrap at 65536
constexpr int LETTERING_BYTES = int(LETTERING_STRIP_BYTES);
constexpr int LARGEST_TEXEL = 0xFFFE;                 // 0xFFFF is background
constexpr int BYTE_MAX = 255;

// Skull scene.
constexpr int SKULL_SWITCH_POSITION = 500;  // from here the pair follows the pattern rows
constexpr int SKULL_ROWS_PER_MAP = 32;
constexpr int SKULL_SCROLL_MS = 20;         // one texture row every 20 ms
constexpr int REVEAL_MS_PER_ROW = 40;
constexpr int REVEAL_HIDDEN_ROWS = 5;       // rows stay hidden until n exceeds k + 5

// Gargoyle scene.
constexpr int GARGOYLE_CLOSE_UP_POSITION = 1500;
constexpr int SWAY_1_MS = 700, SWAY_2_MS = 771;
constexpr double SWAY_TEXELS = 40.0;
constexpr int FALL_1_MS = 9, FALL_2_MS = 11;  // one texture row every 9 and 11 ms
constexpr int GAIN_1_MS = 150, GAIN_2_MS = 130;

// Cathedral scene.
constexpr int CATHEDRAL_ROWS_PER_MAP = 16;
constexpr int FILM_FRAME_MS = 100;          // ten frames a second, looping
constexpr int LETTERING_SCROLL_MS = 20;
constexpr int LETTERING_ROWS_SHOWN = 999;   // the scroll starts again after 999 rows
constexpr int LETTERING_LAG_MS = 200;       // the darkening layer trails by 200 ms
constexpr int LETTERING_WAVE_MS = 500;

int row_of(int position) { return position % SONGPOS_ORDER_SCALE; }

static_assert(PICTURE_BYTES <= UINT16_MAX, "object runs hold pixel numbers in 16 bits");

// Coordinate maps are little-endian (one 16-bit load where the processor is too).
unsigned coord_at(const uint8_t* coords, int i) { return read_le16(coords + 2 * i); }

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
// Gains 0..255 keep every mix inside clamp_table. `times` scales every entry
// (2 for the doubled mix below).
layer_lookup layer_table(int gain, int shift, bool darkening, unsigned times = 1) {
    assert(gain >= 0 && gain <= BYTE_MAX);
    layer_lookup table;
    for (unsigned x = 0; x < 256; ++x) {
        const unsigned contribution = (unsigned(gain) * x) >> shift;
        table.value[x] = times * (darkening ? CLAMP_BIAS - contribution : contribution);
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
// index o and shade s.
template <typename Mix>
void map_pixels(uint8_t* dest, texture_map map, Mix mix) {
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
#pragma GCC unroll 4
        for (int i = start; i < end; ++i) dest[i] = mix(coord_at(map.coords, i), unsigned(map.shade[i]));
        done = end;
    }
    std::memset(dest + done, 0, size_t(PICTURE_BYTES - done));
}

// The built-in pairs and their runs, found by prepare_texture_maps().
enum builtin_map { SKULL_1, SKULL_2, GARGOYLE_1, GARGOYLE_2, CATHEDRAL_1, CATHEDRAL_2, BUILTIN_MAPS };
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

texture_map builtin(builtin_map which) {
    return {builtin_coords[which], builtin_shade[which], builtin_runs_found ? &builtin_runs[which] : nullptr};
}

// A lettering texel, 0 outside the strip (its first rows are black anyway).
uint8_t strip_texel(const uint8_t* strip, int index) {
    return unsigned(index) < unsigned(LETTERING_BYTES) ? strip[index] : 0;
}

// Both lettering layers stay inside the strip for every texel index, so the
// per-pixel check can go.
bool lettering_inside(int offset) { return offset >= 0 && offset + LARGEST_TEXEL < LETTERING_BYTES; }

}  // namespace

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

texture_map skull_map_at(int position) {
    const bool close = position >= SKULL_SWITCH_POSITION && (row_of(position) / SKULL_ROWS_PER_MAP) % 2 == 0;
    return builtin(close ? SKULL_2 : SKULL_1);
}

texture_map gargoyle_map_at(int position) {
    return builtin(position >= GARGOYLE_CLOSE_UP_POSITION ? GARGOYLE_2 : GARGOYLE_1);
}

texture_map cathedral_map_at(int position) {
    const bool low = position >= CATHEDRAL_LETTERING_POSITION && (row_of(position) / CATHEDRAL_ROWS_PER_MAP) % 2 == 1;
    return builtin(low ? CATHEDRAL_2 : CATHEDRAL_1);
}

int skull_divisor(int elapsed) { return int(portable_sin(elapsed * 0.02) * 70.0 + 100.0); }

int layer_gain(int elapsed, int period_ms) { return int(portable_sin(elapsed * (1.0 / period_ms)) * 84.0 + 120.0); }

const uint8_t* reveal_texture(uint8_t* scratch, const uint8_t* texture, int t) {
    if (t >= SKULL_REVEAL_END_MS) return texture;
    const int n = t / REVEAL_MS_PER_ROW;
    for (int k = 0; k < SIDE; ++k) {
        const int row = (SIDE - 1 - k) * SIDE;
        if (k + REVEAL_HIDDEN_ROWS < n)
            std::memcpy(scratch + row, texture + row, SIDE);
        else
            std::memset(scratch + row, 0, SIDE);
    }
    return scratch;
}

void render_skull(uint8_t* dest, texture_map map, const uint8_t* texture, int scroll_rows, int divisor) {
    const uint32_t scroll = uint32_t(scroll_rows) * SIDE;  // wraps like the index, mod 65536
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
        const layer_lookup first_layer = layer_table(g1, 8, true, 2), second_layer = layer_table(g2, 8, false, 2);
        map_pixels(dest, map, [&](unsigned o, unsigned s) {
            return doubled_clamp_table.value[s + first_layer.value[first[o]] + second_layer.value[second[o]]];
        });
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

void draw_skull_scene(int position, int elapsed) {
    if (runner.skull_start == SCENE_NOT_STARTED) runner.skull_start = elapsed;
    if (flicker_to_black(position, SKULL_FLICKER_POSITION, elapsed)) return;
    const uint8_t* texture = reveal_texture(scratch_buffer, asset_ornament_texture, elapsed - runner.skull_start);
    render_skull(work_buffer, skull_map_at(position), texture, elapsed / SKULL_SCROLL_MS, skull_divisor(elapsed));
}

void draw_gargoyle_scene(int position, int elapsed) {
    if (flicker_to_black(position, GARGOYLE_FLICKER_POSITION, elapsed)) return;
    const int a = int(portable_sin(elapsed * (1.0 / SWAY_1_MS)) * SWAY_TEXELS);
    const int b = int(portable_sin(elapsed * (1.0 / SWAY_2_MS)) * SWAY_TEXELS);
    // Whole rows are formed unsigned: they only matter mod 65536.
    const int off1 = int(uint32_t(elapsed / FALL_1_MS) * SIDE + uint32_t(a));
    const int off2 = int(uint32_t(elapsed / FALL_2_MS) * SIDE + uint32_t(b));
    render_two_layers(work_buffer, gargoyle_map_at(position), asset_ornament_texture, off1, off2,
                      layer_gain(elapsed, GAIN_1_MS), layer_gain(elapsed, GAIN_2_MS));
}

void draw_cathedral_scene(int position, int elapsed) {
    const bool lettering = position >= CATHEDRAL_LETTERING_POSITION;
    if (lettering && runner.cathedral_start == SCENE_NOT_STARTED) runner.cathedral_start = elapsed;
    const texture_map map = cathedral_map_at(position);
    const int g1 = layer_gain(elapsed, GAIN_1_MS), g2 = layer_gain(elapsed, GAIN_2_MS);
    if (!lettering) {
        const int frame = (elapsed / FILM_FRAME_MS) % int(FILM_FRAMES);
        render_film(work_buffer, map, asset_film_clip + frame * int(TEXTURE_BYTES), g1);
        return;
    }
    const int d = elapsed - runner.cathedral_start;
    const double w = portable_sin(elapsed * (1.0 / LETTERING_WAVE_MS));
    const int shift_a = int(w * 30.0);
    const int shift_b = int(w * 20.0 + 0.2);
    // The remainder keeps the dividend's sign: the trailing layer starts above
    // the strip (rowB <= 0) for its first 200 ms.
    const int row_a = (d / LETTERING_SCROLL_MS) % LETTERING_ROWS_SHOWN;
    const int row_b = ((d - LETTERING_LAG_MS) / LETTERING_SCROLL_MS) % LETTERING_ROWS_SHOWN;
    render_lettering(work_buffer, map, asset_lettering_strip, row_a * SIDE + shift_a, row_b * SIDE + shift_b, g1, g2);
}
