// The forest: the wide background, the two spiked balls and the tree mask.
// It keeps nothing between frames.
#include <algorithm>
#include <cstring>

#include "assets/catalogue.h"
#include "core/fixed.h"
#include "core/portable_math.h"
#include "runner/runner_state.h"
#include "runner/scenes/mesh_scenes.h"
#include "runner/scenes/picture_layers.h"
#include "runner/scenes/scenes.h"

namespace {

// The background scrolls 50 pixels a second, its tree mask 100.
constexpr int BACKGROUND_SCROLL_MS = 20;
constexpr int TREE_MASK_SCROLL_MS = 10;

constexpr uint8_t WHITE = 255;

// Silhouettes until 899, flat white until 999, then white bands of 12
// entries every 192 that run through the depth range at 100 entries a second.
constexpr int FOREST_WHITE_FROM = 900;
constexpr int FOREST_BANDS_FROM = 1000;
constexpr int BAND_ORIGIN = 1000000;
constexpr int BAND_MS_PER_ENTRY = 10;
constexpr int BAND_WIDTH = 12;
constexpr int BAND_PERIOD = 16;  // in band widths

// The balls sway by amplitude · sin(elapsed · 0.0005 + phase): 0.0005
// radians a millisecond in 2^-50 (562949953421.312, within a third of a unit
// a millisecond), and the second ball's phase of 0.3.
constexpr int64_t SWAY_PER_MS = 562949953421;
constexpr int64_t SECOND_PHASE = 337769972052787;

// A ball's sideways sway in 12-bit fixed point, as translating the identity
// by float(amplitude · sin angle) sets it; without a floating-point unit, in
// integers (from `fixed_angle`, in 2^-50) where they can tell; otherwise from
// the doubles' `angle()`.
template <typename ANGLE>
int32_t sway(int amplitude, int64_t fixed_angle, ANGLE angle) {
    int32_t offset;
    if (SOFT_FLOAT && sway_fx12(fixed_angle, amplitude, offset)) return offset;
    return int32_t(float(amplitude * portable_sin(angle())) * float(FX12_ONE));
}

std::span<const int32_t> spiked_ball() { return mesh_words(asset_spiked_ball, asset_spiked_ball_end); }

void build_forest_colours(int position, int elapsed, uint8_t* table) {
    if (position < FOREST_WHITE_FROM) {
        std::memset(table, DEPTH_BLACK, DEPTH_COLOURS);
    } else if (position < FOREST_BANDS_FROM) {
        std::memset(table, WHITE, DEPTH_COLOURS);
    } else {
        // Entry i is white where (origin + i) / BAND_WIDTH % BAND_PERIOD is 0,
        // that is where origin + i lies in a period's first band width: the
        // bands are set whole. (The origin stays positive for ten thousand
        // seconds.)
        constexpr int PERIOD_ENTRIES = BAND_WIDTH * BAND_PERIOD;
        std::memset(table, DEPTH_BLACK, DEPTH_COLOURS);
        const int phase = (BAND_ORIGIN - elapsed / BAND_MS_PER_ENTRY) % PERIOD_ENTRIES;
        for (int band = -phase; band < DEPTH_COLOURS; band += PERIOD_ENTRIES) {
            const int first = std::max(band, 0), end = std::min(band + BAND_WIDTH, DEPTH_COLOURS);
            if (first < end) std::memset(table + first, WHITE, size_t(end - first));
        }
    }
}

}  // namespace

uint8_t* depth_colours() { return scratch_buffer; }

void place_mesh(placed_mesh& placed, std::span<const int32_t> mesh) {
    placed.mesh = mesh;
    std::memcpy(placed.matrix, current_matrix, sizeof placed.matrix);
}

void draw_forest_meshes(int position, int elapsed) {
    uint8_t* table = depth_colours();
    build_forest_colours(position, elapsed, table);
    placed_mesh balls[2];

    matrix_identity();
    matrix_translate_fx12(sway(3, elapsed * SWAY_PER_MS, [&] { return elapsed * 0.0005; }), 0, -19 * FX12_ONE);
    matrix_rotate_y(float(elapsed * (1.0 / 1500)));
    matrix_rotate_x(float(elapsed * (1.0 / 2013)));
    place_mesh(balls[0], spiked_ball());

    matrix_identity();
    matrix_translate_fx12(sway(2, elapsed * SWAY_PER_MS + SECOND_PHASE, [&] { return elapsed * 0.0005 + 0.3; }), 0,
                          -37 * FX12_ONE / 2);
    matrix_rotate_z(float(-elapsed * (1.0 / 1910)));
    matrix_rotate_x(float(-elapsed * (1.0 / 1000)));
    place_mesh(balls[1], spiked_ball());
    draw_meshes(balls, work_buffer, table);
}

void draw_forest(int position, int elapsed) {
    draw_wide_background((elapsed / BACKGROUND_SCROLL_MS) % WIDE_PICTURE_WIDTH);
    draw_forest_meshes(position, elapsed);
    apply_tree_mask((elapsed / TREE_MASK_SCROLL_MS) % WIDE_PICTURE_WIDTH);
    std::memset(work_buffer + WIDE_ROWS_DRAWN * PICTURE_WIDTH, 0, PICTURE_WIDTH);
}
