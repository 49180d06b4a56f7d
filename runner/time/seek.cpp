#include "runner/time/seek.h"

#include <algorithm>

#include "core/palette.h"
#include "runner/script/fades.h"
#include "runner/scenes/mesh_scenes.h"
#include "runner/script/palettes.h"
#include "runner/runner_state.h"
#include "runner/script/schedule.h"
#include "runner/scenes/texture_scenes.h"
#include "sound/ticks.h"

namespace {

constexpr int64_t NEVER = INT64_MAX;

struct frame_grid {
    int fps;
    // The first frame that sees the tick run at `sample` (it has mixed sample ⌊k·44100/fps⌋).
    int64_t first_seeing(int64_t sample) const { return frame_seeing(sample, fps); }
    int elapsed(int64_t frame) const { return int(frame * 1000 / fps); }
    // The first frame at least `ms` after the start.
    int64_t first_at(int64_t ms) const { return frame_at_ms(ms, fps); }
};

// Where each scene's state begins, as the scenes themselves set it on the
// first frame they draw at such a position.
void start_scenes(int position, int elapsed) {
    const scene_id scene = scene_at(position);
    int32_t* start = nullptr;
    if (scene == SCENE_SKULL) start = &runner.skull_start;
    if (scene == SCENE_LETTERS) start = &runner.letters_start;
    if (scene == SCENE_CATHEDRAL && position >= CATHEDRAL_LETTERING_POSITION) start = &runner.cathedral_start;
    if (start && *start == SCENE_NOT_STARTED) *start = elapsed;
    if (scene == SCENE_LETTERS && position >= HALFTONE_FROM && runner.halftone_start == SCENE_NOT_STARTED)
        runner.halftone_start = elapsed;
}

bool flickering(int position) {
    const scene_id scene = scene_at(position);
    return (scene == SCENE_SKULL && position >= SKULL_FLICKER_POSITION) ||
           (scene == SCENE_GARGOYLE && position >= GARGOYLE_FLICKER_POSITION);
}

// The display palette as frames up to `last` left it: set by the fade that
// was the last to act (in the frame it last acted in; within one frame the
// later row of the table wins), with its final colours if it had finished.
void settle_fades(const frame_grid& grid, const int64_t* start_frame, int64_t last) {
    int chosen = -1;
    int64_t chosen_frame = -1;
    bool chosen_finished = false;
    for (int i = 0; fade_rows[i].from != PALETTE_NONE; ++i) {
        palette_fade& row = fade_rows[i];
        if (row.started_at < 0) continue;
        const int64_t finish = std::max(start_frame[i], grid.first_at(int64_t(row.started_at) + row.duration_ms));
        const bool finished = finish <= last;
        const int64_t acted = finished ? finish : last;
        if (acted >= chosen_frame) {
            chosen = i;
            chosen_frame = acted;
            chosen_finished = finished;
        }
        if (finished) row.started_at = FADE_FINISHED;
    }
    if (chosen < 0) {
        set_palette_range(0, PALETTE_ENTRIES, palette_bytes(PALETTE_BLACK));
    } else if (chosen_finished) {
        set_palette_range(0, PALETTE_ENTRIES, palette_bytes(fade_rows[chosen].to));
    } else {
        const palette_fade& row = fade_rows[chosen];
        fade_colours(row, grid.elapsed(last) - row.started_at, fade_palette);
        set_palette_range(0, PALETTE_ENTRIES, fade_palette);
    }
}

}  // namespace

demo_moment seek_demo(const song_map& map, int64_t frame, int fps) {
    const frame_grid grid{fps};
    frame = std::max<int64_t>(frame, 0);
    demo_moment m = grid_moment(frame, fps);
    pt_seek(m.produced);
    m.position = pt_songpos();

    reset_palette_fades();
    reset_text_cues();
    runner.skull_start = runner.cathedral_start = SCENE_NOT_STARTED;
    runner.letters_start = runner.halftone_start = SCENE_NOT_STARTED;
    runner.flicker_value = 0;
    runner.flicker_time = 0;

    // Each step of the song that some frame before this one saw, from the
    // first frame that saw it: what those frames started, they started then.
    int64_t fade_start_frame[FADE_ROWS + 1];
    std::fill(std::begin(fade_start_frame), std::end(fade_start_frame), NEVER);
    for (int i = 0; i < map.count; ++i) {
        const int64_t first = grid.first_seeing(map.steps[i].sample);
        const int64_t next = i + 1 < map.count ? grid.first_seeing(map.steps[i + 1].sample) : NEVER;
        const int64_t last = std::min(next, frame) - 1;
        if (first >= frame) break;
        if (first > last) continue;  // no frame saw it
        const int position = map.steps[i].position;
        const int elapsed = grid.elapsed(first);
        for (int r = 0; fade_rows[r].from != PALETTE_NONE; ++r) {
            if (fade_rows[r].started_at == FADE_WAITING && fade_rows[r].start_position <= position) {
                fade_rows[r].started_at = elapsed;
                fade_start_frame[r] = first;
            }
        }
        for (text_cue* cue = text_cues; cue->duration_ms != 0; ++cue)
            if (cue->started_at == CUE_WAITING && cue->start_position <= position) cue->started_at = elapsed;
        start_scenes(position, elapsed);
        if (flickering(position))
            for (int64_t k = first; k <= last; ++k) step_flicker(grid.elapsed(k));
    }
    settle_fades(grid, fade_start_frame, frame - 1);
    return m;
}

int64_t first_frame_at(const song_map& map, const moment& m, int fps) {
    const int64_t end = frame_seeing(map.end_sample, fps);  // the demo's last frame
    int64_t frame = end + 1;
    if (m.is_time) {
        frame = frame_at_ms(m.ms, fps);
    } else if (const int64_t sample = sample_reaching(map, m.position); sample >= 0) {
        frame = frame_seeing(sample, fps);
    }
    return frame <= end ? frame : -1;
}

int64_t live_ms_reaching(const song_map& map, int position) {
    moment m;
    m.position = position;
    return first_frame_at(map, m, LIVE_FPS);
}

int64_t live_end_ms(const song_map& map) { return frame_seeing(map.end_sample, LIVE_FPS); }

demo_moment heard_moment(const song_map& map, int64_t produced, int64_t latency) {
    const int64_t heard = std::max<int64_t>(produced - latency, 0);
    return {0, heard, int(ms_of_samples(heard)), position_after(map, heard)};
}
