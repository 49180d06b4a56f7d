// Everything the forest and letter scenes draw with the mesh renderer happens
// here, including the letter scene's hand-over to the halftone.
#include "runner/scenes/mesh_scenes.h"

#include <cmath>
#include <cstring>

#include "assets/catalogue.h"
#include "core/portable_math.h"
#include "effects/halftone.h"
#include "effects/mesh.h"
#include "runner/scenes/picture_layers.h"
#include "runner/runner_state.h"
#include "sound/loader.h"

namespace {

const float letter_x_initial[LETTER_SLOTS] = {-2.2f, -0.6f, 0.4f, 1.2f, 2.6f};

constexpr int DEPTH_COLOURS = 256;
constexpr uint8_t BLACK = 0;
constexpr uint8_t WHITE = 255;

// Forest: silhouettes until 899, flat white until 999, then white bands of 12
// entries every 192 that run through the depth range at 100 entries a second.
constexpr int FOREST_WHITE_FROM = 900;
constexpr int FOREST_BANDS_FROM = 1000;
constexpr int BAND_ORIGIN = 1000000;
constexpr int BAND_MS_PER_ENTRY = 10;
constexpr int BAND_WIDTH = 12;
constexpr int BAND_PERIOD = 16;  // in band widths

// Letters: black, with four entries of a light band at the start of every 64.
constexpr int LETTER_BAND_PERIOD = 64;
constexpr int LETTER_BAND_WIDTH = 4;
constexpr uint8_t LETTER_BAND_COLOUR = 240;
constexpr float LETTER_Z = -13.0f;

constexpr int ROWS_PER_STEP_JUMP = 16;
constexpr int STEP_JUMP = 80;
constexpr int MS_PER_STEP = 80;

// The depth colour table lives in the first 256 bytes of the scratch buffer.
uint8_t* depth_colours() { return scratch_buffer; }

std::span<const int32_t> spiked_ball() { return mesh_words(asset_spiked_ball, asset_spiked_ball_end); }

std::span<const int32_t> slot_mesh(int slot) {
    switch (slot) {
    case 1: return mesh_words(asset_letter_2, asset_letter_2_end);
    case 2: return mesh_words(asset_letter_3, asset_letter_3_end);
    case 3: return mesh_words(asset_letter_4, asset_letter_4_end);
    default: return mesh_words(asset_letter_1, asset_letter_1_end);  // slots 0 and 4
    }
}

void build_forest_colours(int position, int elapsed, uint8_t* table) {
    if (position < FOREST_WHITE_FROM) {
        std::memset(table, BLACK, DEPTH_COLOURS);
    } else if (position < FOREST_BANDS_FROM) {
        std::memset(table, WHITE, DEPTH_COLOURS);
    } else {
        for (int i = 0; i < DEPTH_COLOURS; ++i)
            table[i] = (BAND_ORIGIN - elapsed / BAND_MS_PER_ENTRY + i) / BAND_WIDTH % BAND_PERIOD == 0 ? WHITE : BLACK;
    }
}

// The mesh with the matrix built so far.
void place(placed_mesh& placed, std::span<const int32_t> mesh) {
    placed.mesh = mesh;
    std::memcpy(placed.matrix, current_matrix, sizeof placed.matrix);
}

}  // namespace

float letter_x[LETTER_SLOTS];

void reset_letter_positions() { std::memcpy(letter_x, letter_x_initial, sizeof letter_x); }

double letter_slot_y(int slot, int t) {
    const double damping = t * (1.0 / 700);
    return portable_cos(t * 0.0025 + slot / 3.0) * 140 / (damping * damping + 30) - 0.1;
}

int halftone_step(int position, int since) {
    const int played = position - HALFTONE_FROM;
    const int rows = played % 100 + ROWS_PER_PATTERN * (played / 100);
    return since / MS_PER_STEP + STEP_JUMP * (rows / ROWS_PER_STEP_JUMP);
}

void draw_forest_meshes(int position, int elapsed) {
    uint8_t* table = depth_colours();
    build_forest_colours(position, elapsed, table);
    placed_mesh balls[2];

    matrix_identity();
    matrix_translate(float(3 * portable_sin(elapsed * 0.0005)), 0.0f, -19.0f);
    matrix_rotate_y(float(elapsed * (1.0 / 1500)));
    matrix_rotate_x(float(elapsed * (1.0 / 2013)));
    place(balls[0], spiked_ball());

    matrix_identity();
    matrix_translate(float(2 * portable_sin(elapsed * 0.0005 + 0.3)), 0.0f, -18.5f);
    matrix_rotate_z(float(-elapsed * (1.0 / 1910)));
    matrix_rotate_x(float(-elapsed * (1.0 / 1000)));
    place(balls[1], spiked_ball());
    draw_meshes(balls, work_buffer, table);
}

void draw_letter_scene(int position, int elapsed) {
    copy_picture(work_buffer, asset_rose_picture);
    if (runner.letters_start == SCENE_NOT_STARTED) runner.letters_start = elapsed;
    const int t = elapsed - runner.letters_start;

    uint8_t* table = depth_colours();
    for (int i = 0; i < DEPTH_COLOURS; ++i) table[i] = i % LETTER_BAND_PERIOD < LETTER_BAND_WIDTH ? LETTER_BAND_COLOUR : BLACK;

    placed_mesh letters[LETTER_SLOTS];
    for (int k = 0; k < LETTER_SLOTS; ++k) {
        matrix_identity();
        matrix_translate(letter_x[k], float(letter_slot_y(k, t)), LETTER_Z);
        matrix_rotate_y(float((elapsed - 80 * k) * 0.0025));
        matrix_rotate_x(float(portable_sin((elapsed + 99 * k) * (1.0 / 990)) * 0.1));
        place(letters[k], slot_mesh(k));
    }
    draw_meshes(letters, work_buffer, table);

    if (position >= HALFTONE_FROM) {
        // The depth colours are no longer needed: the scratch buffer takes a
        // copy of the frame, and the dots measured from the work buffer glow on it.
        copy_picture(scratch_buffer, work_buffer);
        if (runner.halftone_start == SCENE_NOT_STARTED) runner.halftone_start = elapsed;
        draw_halftone(scratch_buffer, work_buffer, halftone_step(position, elapsed - runner.halftone_start));
        frame_target = scratch_buffer;
    }
    lay_frame(frame_target, asset_rose_frame);
}
