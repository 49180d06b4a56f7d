// The forest: the wide background, the two spiked balls and the tree mask.
// It keeps nothing between frames.
#include <cstring>

#include "assets/catalogue.h"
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

std::span<const int32_t> spiked_ball() { return mesh_words(asset_spiked_ball, asset_spiked_ball_end); }

void build_forest_colours(int position, int elapsed, uint8_t* table) {
    if (position < FOREST_WHITE_FROM) {
        std::memset(table, DEPTH_BLACK, DEPTH_COLOURS);
    } else if (position < FOREST_BANDS_FROM) {
        std::memset(table, WHITE, DEPTH_COLOURS);
    } else {
        for (int i = 0; i < DEPTH_COLOURS; ++i)
            table[i] = (BAND_ORIGIN - elapsed / BAND_MS_PER_ENTRY + i) / BAND_WIDTH % BAND_PERIOD == 0 ? WHITE : DEPTH_BLACK;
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
    matrix_translate(float(3 * portable_sin(elapsed * 0.0005)), 0.0f, -19.0f);
    matrix_rotate_y(float(elapsed * (1.0 / 1500)));
    matrix_rotate_x(float(elapsed * (1.0 / 2013)));
    place_mesh(balls[0], spiked_ball());

    matrix_identity();
    matrix_translate(float(2 * portable_sin(elapsed * 0.0005 + 0.3)), 0.0f, -18.5f);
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
