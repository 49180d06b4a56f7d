// Everything the texture-map scenes draw into the work buffer happens here.
#include "runner/texture_scenes.h"

#include <cmath>
#include <cstring>

#include "assets/catalogue.h"
#include "core/screen.h"
#include "runner/runner_state.h"
#include "runner/scenes.h"

namespace {

constexpr int SIDE = int(TEXTURE_SIDE);               // texture rows are 256 texels
constexpr uint32_t TEXEL_INDEX_MASK = 0xFFFF;         // indexes wrap at 65536
constexpr int LETTERING_BYTES = int(LETTERING_STRIP_BYTES);
constexpr int LARGEST_TEXEL = 0xFFFE;                 // 0xFFFF is background
constexpr int BYTE_MAX = 255;

// Skull scene.
constexpr int SKULL_FLICKER_POSITION = 648;
constexpr int SKULL_SWITCH_POSITION = 500;  // from here the pair follows the pattern rows
constexpr int SKULL_ROWS_PER_MAP = 32;
constexpr int SKULL_SCROLL_MS = 20;         // one texture row every 20 ms
constexpr int REVEAL_MS_PER_ROW = 40;
constexpr int REVEAL_HIDDEN_ROWS = 5;       // rows stay hidden until n exceeds k + 5

// Gargoyle scene.
constexpr int GARGOYLE_FLICKER_POSITION = 1748;
constexpr int GARGOYLE_CLOSE_UP_POSITION = 1500;
constexpr int SWAY_1_MS = 700, SWAY_2_MS = 771;
constexpr double SWAY_TEXELS = 40.0;
constexpr int FALL_1_MS = 9, FALL_2_MS = 11;  // one texture row every 9 and 11 ms
constexpr int GAIN_1_MS = 150, GAIN_2_MS = 130;

// Cathedral scene.
constexpr int CATHEDRAL_LETTERING_POSITION = 2500;
constexpr int CATHEDRAL_ROWS_PER_MAP = 16;
constexpr int FILM_FRAME_MS = 100;          // ten frames a second, looping
constexpr int LETTERING_SCROLL_MS = 20;
constexpr int LETTERING_ROWS_SHOWN = 999;   // the scroll starts again after 999 rows
constexpr int LETTERING_LAG_MS = 200;       // the darkening layer trails by 200 ms
constexpr int LETTERING_WAVE_MS = 500;

constexpr int POSITIONS_PER_PATTERN = 100;

int row_of(int position) { return position % POSITIONS_PER_PATTERN; }

unsigned coord_at(const uint8_t* coords, int i) { return coords[2 * i] | unsigned(coords[2 * i + 1]) << 8; }

uint8_t clamp_byte(int c) { return uint8_t(c < 0 ? 0 : c > BYTE_MAX ? BYTE_MAX : c); }

// A lettering texel, 0 outside the strip (its first rows are black anyway).
uint8_t strip_texel(const uint8_t* strip, int index) {
    return unsigned(index) < unsigned(LETTERING_BYTES) ? strip[index] : 0;
}

// Both lettering layers stay inside the strip for every texel index, so the
// per-pixel check can go.
bool lettering_inside(int offset) { return offset >= 0 && offset + LARGEST_TEXEL < LETTERING_BYTES; }

template <bool Checked>
void lettering_pixels(uint8_t* dest, texture_map map, const uint8_t* strip, int off_a, int off_b, int g1, int g2) {
    for (int i = 0; i < PICTURE_BYTES; ++i) {
        const unsigned o = coord_at(map.coords, i);
        if (o == TEXEL_BACKGROUND) {
            dest[i] = 0;
            continue;
        }
        const int s = map.shade[i];
        const int a = int(o) + off_a, b = int(o) + off_b;
        const int xa = Checked ? strip_texel(strip, a) : strip[a];
        const int xb = Checked ? strip_texel(strip, b) : strip[b];
        dest[i] = clamp_byte(s / 2 - (g2 * xb) / 512 + (g1 * xa) / 128);
    }
}

}  // namespace

texture_map skull_map_at(int position) {
    const bool close = position >= SKULL_SWITCH_POSITION && (row_of(position) / SKULL_ROWS_PER_MAP) % 2 == 0;
    return close ? texture_map{asset_skull_map_2_coords, asset_skull_map_2_shade}
                 : texture_map{asset_skull_map_1_coords, asset_skull_map_1_shade};
}

texture_map gargoyle_map_at(int position) {
    return position >= GARGOYLE_CLOSE_UP_POSITION
               ? texture_map{asset_gargoyle_map_2_coords, asset_gargoyle_map_2_shade}
               : texture_map{asset_gargoyle_map_1_coords, asset_gargoyle_map_1_shade};
}

texture_map cathedral_map_at(int position) {
    const bool low = position >= CATHEDRAL_LETTERING_POSITION && (row_of(position) / CATHEDRAL_ROWS_PER_MAP) % 2 == 1;
    return low ? texture_map{asset_cathedral_map_2_coords, asset_cathedral_map_2_shade}
               : texture_map{asset_cathedral_map_1_coords, asset_cathedral_map_1_shade};
}

int skull_divisor(int elapsed) { return int(std::sin(elapsed * 0.02) * 70.0 + 100.0); }

int layer_gain(int elapsed, int period_ms) { return int(std::sin(elapsed * (1.0 / period_ms)) * 84.0 + 120.0); }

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
    for (int i = 0; i < PICTURE_BYTES; ++i) {
        const unsigned o = coord_at(map.coords, i);
        if (o == TEXEL_BACKGROUND) {
            dest[i] = 0;
            continue;
        }
        const uint32_t s = map.shade[i];
        const uint32_t x = texture[(o + scroll) & TEXEL_INDEX_MASK];
        const uint32_t c = div_trunc_by_reciprocal(x * s, reciprocal) + s / 4;
        dest[i] = uint8_t(c > BYTE_MAX ? BYTE_MAX : c);
    }
}

void render_two_layers(uint8_t* dest, texture_map map, const uint8_t* texture, int off1, int off2, int g1, int g2) {
    // Offsets may be negative; the unsigned sums wrap to the same index mod 65536.
    const uint32_t first = uint32_t(off1), second = uint32_t(off2);
    for (int i = 0; i < PICTURE_BYTES; ++i) {
        const unsigned o = coord_at(map.coords, i);
        if (o == TEXEL_BACKGROUND) {
            dest[i] = 0;
            continue;
        }
        const int s = map.shade[i];
        const int x1 = texture[(o + first) & TEXEL_INDEX_MASK];
        const int x2 = texture[~(o + second) & TEXEL_INDEX_MASK];  // 65535 − index: mirrored both ways
        dest[i] = clamp_byte(s / 2 - (g1 * x1) / 256 + (g2 * x2) / 256);
    }
}

void render_film(uint8_t* dest, texture_map map, const uint8_t* frame, int g1) {
    for (int i = 0; i < PICTURE_BYTES; ++i) {
        const unsigned o = coord_at(map.coords, i);
        if (o == TEXEL_BACKGROUND) {
            dest[i] = 0;
            continue;
        }
        dest[i] = clamp_byte((g1 * frame[o]) / 64 + map.shade[i] / 2);
    }
}

void render_lettering(uint8_t* dest, texture_map map, const uint8_t* strip, int off_a, int off_b, int g1, int g2) {
    if (lettering_inside(off_a) && lettering_inside(off_b))
        lettering_pixels<false>(dest, map, strip, off_a, off_b, g1, g2);
    else
        lettering_pixels<true>(dest, map, strip, off_a, off_b, g1, g2);
}

void draw_skull_scene(int position, int elapsed) {
    if (runner.skull_start == SCENE_NOT_STARTED) runner.skull_start = elapsed;
    if (flicker_to_black(position, SKULL_FLICKER_POSITION, elapsed)) return;
    const uint8_t* texture = reveal_texture(scratch_buffer, asset_ornament_texture, elapsed - runner.skull_start);
    render_skull(work_buffer, skull_map_at(position), texture, elapsed / SKULL_SCROLL_MS, skull_divisor(elapsed));
}

void draw_gargoyle_scene(int position, int elapsed) {
    if (flicker_to_black(position, GARGOYLE_FLICKER_POSITION, elapsed)) return;
    const int a = int(std::sin(elapsed * (1.0 / SWAY_1_MS)) * SWAY_TEXELS);
    const int b = int(std::sin(elapsed * (1.0 / SWAY_2_MS)) * SWAY_TEXELS);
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
    const double w = std::sin(elapsed * (1.0 / LETTERING_WAVE_MS));
    const int shift_a = int(w * 30.0);
    const int shift_b = int(w * 20.0 + 0.2);
    // The remainder keeps the dividend's sign: the trailing layer starts above
    // the strip (rowB <= 0) for its first 200 ms.
    const int row_a = (d / LETTERING_SCROLL_MS) % LETTERING_ROWS_SHOWN;
    const int row_b = ((d - LETTERING_LAG_MS) / LETTERING_SCROLL_MS) % LETTERING_ROWS_SHOWN;
    render_lettering(work_buffer, map, asset_lettering_strip, row_a * SIDE + shift_a, row_b * SIDE + shift_b, g1, g2);
}
