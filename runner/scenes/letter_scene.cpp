// The letter scene: five letter meshes bouncing over the rose picture, and in
// its second half the halftone dot screen over them. This file owns the
// scene's state.
#include <algorithm>
#include <cstring>

#include "assets/catalogue.h"
#include "core/portable_math.h"
#include "effects/halftone.h"
#include "runner/runner_state.h"
#include "runner/scenes/mesh_scenes.h"
#include "runner/scenes/picture_layers.h"
#include "runner/scenes/scenes.h"
#include "sound/loader.h"
#include "sound/songpos.h"

namespace {

const float letter_x_initial[LETTER_SLOTS] = {-2.2f, -0.6f, 0.4f, 1.2f, 2.6f};

// Black, with four entries of a light band at the start of every 64.
constexpr int LETTER_BAND_PERIOD = 64;
constexpr int LETTER_BAND_WIDTH = 4;
constexpr uint8_t LETTER_BAND_COLOUR = 240;
constexpr float LETTER_Z = -13.0f;

constexpr int ROWS_PER_STEP_JUMP = 16;
constexpr int STEP_JUMP = 80;
constexpr int MS_PER_STEP = 80;

std::span<const int32_t> slot_mesh(int slot) {
    switch (slot) {
    case 1: return mesh_words(asset_letter_2, asset_letter_2_end);
    case 2: return mesh_words(asset_letter_3, asset_letter_3_end);
    case 3: return mesh_words(asset_letter_4, asset_letter_4_end);
    default: return mesh_words(asset_letter_1, asset_letter_1_end);  // slots 0 and 4
    }
}

void draw_letters(int elapsed) {
    copy_picture(work_buffer, asset_rose_picture);
    const int t = elapsed - letter_scene.letters_start;

    uint8_t* table = depth_colours();
    for (int i = 0; i < DEPTH_COLOURS; ++i) table[i] = i % LETTER_BAND_PERIOD < LETTER_BAND_WIDTH ? LETTER_BAND_COLOUR : DEPTH_BLACK;

    placed_mesh letters[LETTER_SLOTS];
    for (int k = 0; k < LETTER_SLOTS; ++k) {
        matrix_identity();
        matrix_translate(letter_scene.letter_x[k], float(letter_slot_y(k, t)), LETTER_Z);
        matrix_rotate_y(float((elapsed - 80 * k) * 0.0025));
        matrix_rotate_x(float(portable_sin((elapsed + 99 * k) * (1.0 / 990)) * 0.1));
        place_mesh(letters[k], slot_mesh(k));
    }
    draw_meshes(letters, work_buffer, table);
}

// The rose frame's see-through part's bounds: the dots under the rest of it
// never show, as the frame is laid over them.
halftone_window frame_opening = {0, PICTURE_HEIGHT, 0, PICTURE_WIDTH};
frame_runs rose_frame_runs;  // none found: laid word by word

halftone_window see_through_bounds(const uint8_t* frame) {
    halftone_window bounds = {PICTURE_HEIGHT, 0, PICTURE_WIDTH, 0};
    for (int y = 0; y < PICTURE_HEIGHT; ++y)
        for (int x = 0; x < PICTURE_WIDTH; ++x)
            if (frame[y * PICTURE_WIDTH + x] == FRAME_SEE_THROUGH) {
                bounds.top = std::min(bounds.top, y), bounds.bottom = y + 1;
                bounds.left = std::min(bounds.left, x), bounds.right = std::max(bounds.right, x + 1);
            }
    return bounds;
}

void start_once(int32_t& start, int elapsed) {
    if (start == SCENE_NOT_STARTED) start = elapsed;
}

}  // namespace

letter_scene_state letter_scene;

void reset_letter_scene() {
    letter_scene.letters_start = SCENE_NOT_STARTED;
    std::memcpy(letter_scene.letter_x, letter_x_initial, sizeof letter_scene.letter_x);
}

void prepare_letter_scenes() {
    frame_opening = see_through_bounds(asset_rose_frame);
    find_frame_runs(rose_frame_runs, asset_rose_frame);
}

void reset_halftone_scene() { letter_scene.halftone_start = SCENE_NOT_STARTED; }

void advance_letter_scene(const frame_span& span) { start_once(letter_scene.letters_start, span.first_ms); }

void advance_halftone_scene(const frame_span& span) {
    // Entered without the letters before it (a test, a bench), the bounce starts here too.
    start_once(letter_scene.letters_start, span.first_ms);
    start_once(letter_scene.halftone_start, span.first_ms);
}

double letter_slot_y(int slot, int t) {
    const double damping = t * (1.0 / 700);
    return portable_cos(t * 0.0025 + slot / 3.0) * 140 / (damping * damping + 30) - 0.1;
}

int halftone_step(int position, int since) {
    const int played = position - HALFTONE_FROM;
    const int rows = played % SONGPOS_ORDER_SCALE + ROWS_PER_PATTERN * (played / SONGPOS_ORDER_SCALE);
    return since / MS_PER_STEP + STEP_JUMP * (rows / ROWS_PER_STEP_JUMP);
}

void draw_letter_scene(int, int elapsed) {
    draw_letters(elapsed);
    lay_frame(frame_target, asset_rose_frame, rose_frame_runs);
}

void draw_halftone_scene(int position, int elapsed) {
    draw_letters(elapsed);
    // The depth colours are no longer needed: the scratch buffer takes a
    // copy of the frame, and the dots measured from the work buffer glow on it.
    copy_picture(scratch_buffer, work_buffer);
    draw_halftone(scratch_buffer, work_buffer, halftone_step(position, elapsed - letter_scene.halftone_start),
                  frame_opening);
    frame_target = scratch_buffer;
    lay_frame(frame_target, asset_rose_frame, rose_frame_runs);
}
