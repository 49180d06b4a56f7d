// Everything the worms and centipedes draw happens here; all trigonometry is
// done once in crawler_init, each frame is integer arithmetic only.
#include "vector/crawler.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "assets/catalogue.h"
#include "core/fixed.h"
#include "core/portable_math.h"
#include "core/reciprocal.h"
#include "core/screen.h"
#include "core/shared_rand.h"
#include "vector/raster.h"

crawler_point crawler_path[CRAWLER_PATH_POINTS];
int32_t crawler_offset_x[CRAWLER_MAX_CREATURES];
int32_t crawler_offset_y[CRAWLER_MAX_CREATURES];

namespace {

constexpr double QUARTER_TURN = 1.5707963267948966;     // π/2
constexpr double ARC_SUB_STEP = 0.05609986881410345;    // π/56
constexpr double ARC_RADIUS = 100.0;                     // quarter pixels
constexpr int ARC_STRETCHES = CRAWLER_PATH_POINTS / CRAWLER_ARC_STEPS;  // 20

// The arc used for each stretch of 28 path points.
constexpr uint8_t crawler_arc_order[ARC_STRETCHES] = {0, 1, 4, 5, 6, 7, 4, 1, 2, 3,
                                                      6, 7, 4, 1, 2, 3, 6, 3, 0, 5};

struct arc_step {
    double dx, dy;
};
arc_step crawler_arc_steps[CRAWLER_ARCS * CRAWLER_ARC_STEPS];

const vector_object* disc_shape = nullptr;
const vector_object* legged_shape = nullptr;

constexpr int CREATURE_SPACING = 35;     // path points between creatures at t = 0
constexpr int BASE_MS_PER_POINT = 20;    // creatures 0..4; +1 ms for each later group of 5
constexpr int CREATURES_PER_SPEED = 5;
constexpr int WORM_SEGMENT_GAP = 4;      // path points between worm discs
constexpr int CENTIPEDE_SEGMENT_GAP = 5;
constexpr int CENTIPEDE_SCALE = 11;
constexpr int CENTIPEDE_MATRIX_GAIN = 160;
constexpr int ORIGIN_RANGE = 800;
constexpr int ORIGIN_SHIFT = 300;
constexpr int ORIGIN_STRIDE_X = 540;
constexpr int ORIGIN_STRIDE_Y = 150;
constexpr int ORIGIN_JITTER = 200;

int path_index(int p) { return ((p % CRAWLER_PATH_POINTS) + CRAWLER_PATH_POINTS) % CRAWLER_PATH_POINTS; }

// Each speed group's milliseconds a point as a divisor with its reciprocal
// made at compile time: without a divide instruction (the handheld) a
// multiply and a correction instead of the library's division.
constexpr int SPEED_GROUPS = (CRAWLER_MAX_CREATURES + CREATURES_PER_SPEED - 1) / CREATURES_PER_SPEED;
template <size_t... GROUP>
constexpr std::array<shared_divisor, sizeof...(GROUP)> group_divisors(std::index_sequence<GROUP...>) {
    return {shared_divisor(int32_t(GROUP) + BASE_MS_PER_POINT)...};
}
constexpr auto ms_per_point = group_divisors(std::make_index_sequence<SPEED_GROUPS>{});

int creature_point(int i, int t) {
    const int group = i / CREATURES_PER_SPEED;
    assert(group >= 0 && group < SPEED_GROUPS);
    if constexpr (!HARDWARE_DIVIDE) return CREATURE_SPACING * i + ms_per_point[size_t(group)].divide(t);
    return CREATURE_SPACING * i + t / (group + BASE_MS_PER_POINT);
}

// The worm's disc radius in pixels, tail (0) to head (24).
int worm_disc_scale(int j) { return j == CRAWLER_SEGMENTS - 1 ? 4 : 4 + j / 6; }

void build_arc_steps() {
    for (int k = 0; k < CRAWLER_ARCS; ++k) {
        const bool rising = k < 4;
        const double a = rising ? k * QUARTER_TURN : (k - 4) * -QUARTER_TURN;
        double u = 0.0;
        double previous_cos = portable_cos(a), previous_sin = portable_sin(a);
        for (int s = 0; s < CRAWLER_ARC_STEPS; ++s) {
            const double theta = rising ? a + u : a - u;
            const double c = portable_cos(theta), sn = portable_sin(theta);
            crawler_arc_steps[CRAWLER_ARC_STEPS * k + s] = {c - previous_cos, sn - previous_sin};
            previous_cos = c;
            previous_sin = sn;
            u += ARC_SUB_STEP;
        }
    }
}

void build_path() {
    double x = 0.0, y = 0.0;
    for (int n = 0; n < CRAWLER_PATH_POINTS; ++n) {
        crawler_path[n] = {int32_t(x * ARC_RADIUS), int32_t(y * ARC_RADIUS)};
        const arc_step& step =
            crawler_arc_steps[n % CRAWLER_ARC_STEPS + CRAWLER_ARC_STEPS * crawler_arc_order[n / CRAWLER_ARC_STEPS]];
        x += step.dx;
        y += step.dy;
    }
}

// A centipede segment's matrix follows the chord to its path point from the
// point CENTIPEDE_SEGMENT_GAP before, so each path point has one: every
// point's corner offsets are worked out once (vobj_place_corners), and a
// segment only adds its translation.
void set_segment_matrix(int q) {
    const int p = path_index(q - CENTIPEDE_SEGMENT_GAP);
    const int32_t dx = crawler_path[q].x - crawler_path[p].x;
    const int32_t dy = crawler_path[q].y - crawler_path[p].y;
    xform_params.xx = xform_params.yy = CENTIPEDE_MATRIX_GAIN * dx;
    xform_params.xy = CENTIPEDE_MATRIX_GAIN * dy;
    xform_params.yx = -CENTIPEDE_MATRIX_GAIN * dy;
    xform_params.scale = CENTIPEDE_SCALE;
}

std::vector<int32_t> segment_corners;  // per path point, 2 · segment_corner_pairs offsets
int32_t segment_reach[CRAWLER_PATH_POINTS];  // per path point, the largest |offset|
int32_t segment_corner_pairs = 0;       // 0: segments draw through vobj_draw

void build_segment_corners() {
    const xform_parameters saved = xform_params;
    segment_corner_pairs = object_corner_pairs(legged_shape);
    segment_corners.assign(size_t(CRAWLER_PATH_POINTS) * 2 * size_t(segment_corner_pairs), 0);
    for (int q = 0; q < CRAWLER_PATH_POINTS && segment_corner_pairs > 0; ++q) {
        set_segment_matrix(q);
        segment_reach[q] = vobj_place_corners(legged_shape, xform_params,
                                              &segment_corners[size_t(q) * 2 * size_t(segment_corner_pairs)]);
    }
    xform_params = saved;
}

void build_origins() {
    for (int i = 0; i < CRAWLER_MAX_CREATURES; ++i) {
        const int r1 = shared_rand() % ORIGIN_JITTER;
        crawler_offset_x[i] = (ORIGIN_STRIDE_X * i + r1) % ORIGIN_RANGE - ORIGIN_SHIFT;
        const int r2 = shared_rand() % ORIGIN_JITTER;
        crawler_offset_y[i] = (ORIGIN_STRIDE_Y * i + r2) % ORIGIN_RANGE - ORIGIN_SHIFT;
    }
}

// Worm discs as stamps. The filler's pixels move with a corner offset of
// four quarter pixels by exactly one pixel (rows and columns are the corners'
// quarter pixels rounded, spans step from them), so a disc's pixels depend
// only on its scale and the offset's remainder mod 4: each such disc is drawn
// once at start-up and kept as one span per row. Its triangles share one
// colour, so their union is all that matters.
constexpr int STAMP_FIRST_SCALE = 4, STAMP_SCALES = 4;  // worm_disc_scale's 4..7
constexpr int STAMP_PHASES = 4;                         // offsets mod 4 quarter pixels
constexpr int STAMP_MAX_ROWS = 16;
// Offsets inside this keep every corner inside the filler's coordinate range,
// where it does no clamping.
constexpr int32_t STAMP_OFFSET_LIMIT = RASTER_COORD_LIMIT - 4096;
// Where the stamps are drawn: the picture's centre, clear of every border.
constexpr int STAMP_CANVAS_TOP = 100 - 2 * STAMP_MAX_ROWS;
constexpr int STAMP_CANVAS_END = 100 + 2 * STAMP_MAX_ROWS;

struct disc_stamp {
    int32_t top;    // first row, for offset (phase, phase)
    int32_t rows;   // 0: no stamp, draw the disc's triangles
    int32_t left[STAMP_MAX_ROWS], right[STAMP_MAX_ROWS];
};
disc_stamp disc_stamps[STAMP_SCALES][STAMP_PHASES][STAMP_PHASES];
uint8_t disc_colour = 0;

void set_disc_transform(int32_t tx, int32_t ty, int32_t scale) {
    xform_params.xx = xform_params.yy = FX12_ONE;
    xform_params.xy = xform_params.yx = 0;
    xform_params.tx = tx;
    xform_params.ty = ty;
    xform_params.scale = scale;
}

// One colour, filled triangles only: else no stamps.
bool disc_stampable() {
    const vector_prim* first = disc_shape->prims;
    if (first == nullptr) return false;
    for (const vector_prim* prim = first; prim; prim = prim->next)
        if (prim->flags != PRIM_FILLED || prim->fill_colour != first->fill_colour) return false;
    disc_colour = uint8_t(first->fill_colour & 0xFF);
    return true;
}

void build_disc_stamps() {
    static uint8_t canvas[PICTURE_BYTES];
    const xform_parameters saved = xform_params;
    const bool stampable = disc_stampable() && disc_colour != 0;
    const auto ink = [](uint8_t v) { return v != 0; };
    for (int k = 0; k < STAMP_SCALES; ++k)
        for (int py = 0; py < STAMP_PHASES; ++py)
            for (int px = 0; px < STAMP_PHASES; ++px) {
                disc_stamp& stamp = disc_stamps[k][py][px];
                stamp.rows = 0;
                if (!stampable) continue;
                set_disc_transform(px, py, STAMP_FIRST_SCALE + k);
                vobj_draw(disc_shape, canvas, xform_point);
                // One span per row, rows in one run: anything else stays unstamped.
                bool usable = true;
                int32_t last_row = -1;
                for (int y = 0; y < PICTURE_HEIGHT; ++y) {
                    uint8_t* const row = canvas + y * PICTURE_WIDTH;
                    const uint8_t* const row_end = row + PICTURE_WIDTH;
                    const uint8_t* first = std::find_if(static_cast<const uint8_t*>(row), row_end, ink);
                    if (first == row_end) continue;
                    const uint8_t* end = std::find(first, row_end, uint8_t(0));
                    if (std::find_if(end, row_end, ink) != row_end || y < STAMP_CANVAS_TOP ||
                        y >= STAMP_CANVAS_END || first == row || end == row_end ||
                        (stamp.rows > 0 && y != last_row + 1) || stamp.rows == STAMP_MAX_ROWS)
                        usable = false;
                    if (usable) {
                        if (stamp.rows == 0) stamp.top = y;
                        stamp.left[stamp.rows] = int32_t(first - row);
                        stamp.right[stamp.rows] = int32_t(end - row) - 1;
                        ++stamp.rows;
                    }
                    last_row = y;
                    std::fill(row, row + PICTURE_WIDTH, 0);
                }
                if (!usable) stamp.rows = 0;
            }
    xform_params = saved;
}

}  // namespace

void crawler_draw_disc(uint8_t* buffer, int32_t tx, int32_t ty, int32_t scale) {
    set_disc_transform(tx, ty, scale);
    const int k = scale - STAMP_FIRST_SCALE;
    const bool near = tx > -STAMP_OFFSET_LIMIT && tx < STAMP_OFFSET_LIMIT && ty > -STAMP_OFFSET_LIMIT &&
                      ty < STAMP_OFFSET_LIMIT;
    const disc_stamp* stamp = near && k >= 0 && k < STAMP_SCALES ? &disc_stamps[k][ty & 3][tx & 3] : nullptr;
    if (stamp == nullptr || stamp->rows == 0) {
        vobj_draw(disc_shape, buffer, xform_point);
        return;
    }
    // Whole pixels moved: the offset's quarter pixels beyond the phase, over 4.
    const int32_t dx = tx >> 2, dy = ty >> 2;
    const int32_t first = std::max(0, -(stamp->top + dy));
    const int32_t end = std::min(stamp->rows, PICTURE_HEIGHT - (stamp->top + dy));
    for (int32_t i = first; i < end; ++i) {
        const int32_t left = std::max(stamp->left[i] + dx, 0);
        const int32_t right = std::min(stamp->right[i] + dx, PICTURE_WIDTH - 1);
        uint8_t* row = buffer + (stamp->top + dy + i) * PICTURE_WIDTH;
        for (int32_t x = left; x <= right; ++x) row[x] = disc_colour;
    }
}

void crawler_init() {
    // The shapes are built once per process (objects are never freed); the
    // origins are drawn again on every call, from wherever the stream stands.
    if (!disc_shape) disc_shape = vobj_from_memory(asset_disc_shape);
    if (!legged_shape) legged_shape = vobj_from_memory(asset_legged_shape);
    build_disc_stamps();
    build_arc_steps();
    build_path();
    build_segment_corners();
    build_origins();
}

void crawler_draw_worms(uint8_t* buffer, int t, int count) {
    count = std::clamp(count, 0, CRAWLER_MAX_CREATURES);
    for (int i = 0; i < count; ++i) {
        int p = creature_point(i, t);
        for (int j = 0; j < CRAWLER_SEGMENTS; ++j) {
            p = path_index(p + WORM_SEGMENT_GAP);
            crawler_draw_disc(buffer, crawler_offset_x[i] + crawler_path[p].x, crawler_offset_y[i] + crawler_path[p].y,
                      worm_disc_scale(j));
        }
    }
}

void crawler_draw_centipedes(uint8_t* buffer, int t, int count) {
    count = std::clamp(count, 0, CRAWLER_MAX_CREATURES);
    for (int i = 0; i < count; ++i) {
        int p = path_index(creature_point(i, t));
        for (int s = 0; s < CRAWLER_SEGMENTS; ++s) {
            const int q = path_index(p + CENTIPEDE_SEGMENT_GAP);
            // The segment's x axis follows the chord from the previous point.
            set_segment_matrix(q);
            const int32_t tx = crawler_offset_x[i] + crawler_path[q].x;
            const int32_t ty = crawler_offset_y[i] + crawler_path[q].y;
            xform_params.tx = tx;
            xform_params.ty = ty;
            if (segment_corner_pairs > 0 && std::abs(tx) <= PLACED_TRANSLATION_LIMIT &&
                std::abs(ty) <= PLACED_TRANSLATION_LIMIT)
                vobj_draw_placed(legged_shape, buffer,
                                 &segment_corners[size_t(q) * 2 * size_t(segment_corner_pairs)], segment_reach[q], tx,
                                 ty);
            else
                vobj_draw(legged_shape, buffer, xform_point);
            p = q;
        }
    }
}
