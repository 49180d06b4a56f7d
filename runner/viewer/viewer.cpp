#include "runner/viewer/viewer.h"

#include <algorithm>
#include <cstdio>

#include "core/time_units.h"
#include "runner/frame.h"
#include "runner/runner_state.h"
#include "runner/script/schedule.h"
#include "runner/viewer/volume.h"

namespace {

struct key_binding {
    int key;
    viewer_action action;
};

constexpr key_binding KEY_BINDINGS[] = {
    {key::ESCAPE, ACTION_QUIT},
    {key::Q, ACTION_QUIT},
    {key::X, ACTION_QUIT},
    {key::PLUS, ACTION_VOLUME_UP},
    {key::EQUALS, ACTION_VOLUME_UP},
    {key::KEYPAD_PLUS, ACTION_VOLUME_UP},
    {key::MINUS, ACTION_VOLUME_DOWN},
    {key::KEYPAD_MINUS, ACTION_VOLUME_DOWN},
    {key::SPACE, ACTION_PAUSE},
    {key::LEFT, ACTION_BACK},
    {key::RIGHT, ACTION_FORWARD},
    {key::PAGE_UP, ACTION_PREVIOUS_SCENE},
    {key::LEFT_BRACKET, ACTION_PREVIOUS_SCENE},
    {key::PAGE_DOWN, ACTION_NEXT_SCENE},
    {key::RIGHT_BRACKET, ACTION_NEXT_SCENE},
    {key::HOME, ACTION_RESTART},
    {key::TAB, ACTION_DISPLAY},
    {key::PERIOD, ACTION_STEP_FORWARD},
    {key::COMMA, ACTION_STEP_BACK},
    {key::L, ACTION_LOOP_SCENE},
};

struct pad_binding {
    pad_layout layout;
    int button;
    viewer_action action;
};

// One table for both layouts: the console's buttons (B and X end, the
// volume buttons), and a game controller's.
constexpr pad_binding PAD_BINDINGS[] = {
    {PAD_CONSOLE, console_button::B, ACTION_QUIT},
    {PAD_CONSOLE, console_button::X, ACTION_QUIT},
    {PAD_CONSOLE, console_button::VOLUME_UP, ACTION_VOLUME_UP},
    {PAD_CONSOLE, console_button::VOLUME_DOWN, ACTION_VOLUME_DOWN},
    {PAD_CONTROLLER, pad::START, ACTION_QUIT},
    {PAD_CONTROLLER, pad::BACK, ACTION_QUIT},
    {PAD_CONTROLLER, pad::RIGHT_SHOULDER, ACTION_VOLUME_UP},
    {PAD_CONTROLLER, pad::DPAD_UP, ACTION_VOLUME_UP},
    {PAD_CONTROLLER, pad::LEFT_SHOULDER, ACTION_VOLUME_DOWN},
    {PAD_CONTROLLER, pad::DPAD_DOWN, ACTION_VOLUME_DOWN},
    {PAD_CONTROLLER, pad::A, ACTION_PAUSE},
    {PAD_CONTROLLER, pad::DPAD_LEFT, ACTION_BACK},
    {PAD_CONTROLLER, pad::DPAD_RIGHT, ACTION_FORWARD},
    {PAD_CONTROLLER, pad::Y, ACTION_DISPLAY},
};

constexpr int MAX_SCREENSHOT_NUMBER = 1000000;

}  // namespace

int64_t scene_start_ms(const song_map& map, int chapter) {
    return live_ms_reaching(map, demo_chapters[chapter].first_position);
}

int64_t step_frame(int64_t shown_ms, int direction, int64_t end_ms) {
    shown_ms = std::max<int64_t>(shown_ms, 0);
    const int64_t at = frame_at_ms(shown_ms, STEP_FPS);
    const bool on_grid = grid_moment(at, STEP_FPS).elapsed == shown_ms;
    int64_t frame = direction > 0 ? (on_grid ? at + 1 : at) : at - 1;
    const int64_t last = std::max<int64_t>(frame_at_ms(end_ms, STEP_FPS) - 1, 0);
    return std::clamp<int64_t>(frame, 0, last);
}

int64_t loop_target_ms(const song_map& map, int chapter, int position) {
    if (chapter_at(position) == chapter && !frame_loop_done(position)) return -1;
    return std::max<int64_t>(scene_start_ms(map, chapter), 0);
}

std::string screenshot_name(int position, bool (*taken)(const std::string& name)) {
    const std::string stem = "ombrolux-" + std::to_string(position);
    std::string name = stem + ".png";
    for (int n = 2; taken(name) && n < MAX_SCREENSHOT_NUMBER; ++n) name = stem + "-" + std::to_string(n) + ".png";
    return name;
}

viewer_action action_for_key(int key_code) {
    for (const key_binding& b : KEY_BINDINGS)
        if (b.key == key_code) return b.action;
    return ACTION_NONE;
}

viewer_action action_for_pad(int button, pad_layout layout) {
    for (const pad_binding& b : PAD_BINDINGS)
        if (b.layout == layout && b.button == button) return b.action;
    return ACTION_NONE;
}

int64_t seek_target_ms(const song_map& map, viewer_action action, int64_t now_ms, int position) {
    const int64_t end = live_end_ms(map);
    int64_t target = -1;
    switch (action) {
        case ACTION_BACK: target = std::max<int64_t>(now_ms - SEEK_STEP_MS, 0); break;
        case ACTION_FORWARD: target = now_ms + SEEK_STEP_MS; break;
        case ACTION_RESTART: target = 0; break;
        case ACTION_PREVIOUS_SCENE: {
            int chapter = chapter_at(position);
            target = std::max<int64_t>(scene_start_ms(map, chapter), 0);
            if (now_ms - target < SCENE_BACK_GRACE_MS && chapter > 0)
                target = std::max<int64_t>(scene_start_ms(map, chapter - 1), 0);
            break;
        }
        case ACTION_NEXT_SCENE: {
            const int next = chapter_at(position) + 1;
            target = next < DEMO_CHAPTERS ? scene_start_ms(map, next) : -1;
            if (target < 0) target = end;
            break;
        }
        default: return -1;
    }
    return std::min(target, end);
}

demo_moment shown_moment(shown_clock& clock, const song_map& map, uint32_t mixed, uint32_t now_ms) {
    if (!clock.audio) {
        const int64_t ms = std::max<int64_t>(int32_t(now_ms - clock.origin), 0);
        const int64_t produced = frame_sample(ms, LIVE_FPS);
        return {ms, produced, int(ms), position_after(map, produced)};
    }
    if (!clock.seen || mixed != clock.last_mixed) {
        clock.seen = true;
        clock.last_mixed = mixed;
        clock.mixed_at = now_ms;
    }
    const int64_t since = std::max<int32_t>(int32_t(now_ms - clock.mixed_at), 0);
    const int64_t moved = std::min<int64_t>(since * OUTPUT_RATE_16_BIT / MS_PER_SECOND, clock.callback_frames);
    demo_moment m = heard_moment(map, int64_t(mixed) + moved, clock.latency);
    if (m.produced < clock.floor) m = heard_moment(map, clock.floor, 0);
    m.frame = m.elapsed;
    return m;
}

void clock_sought(shown_clock& clock, int64_t target_ms, uint32_t now_ms) {
    clock.floor = frame_sample(target_ms, LIVE_FPS);
    clock.seen = false;
    clock.origin = now_ms - uint32_t(target_ms);
}

std::string restart_options(int64_t shown_ms, bool paused, int64_t end_ms) {
    moment at;
    at.is_time = true;
    at.ms = int(std::clamp<int64_t>(shown_ms, 0, std::max<int64_t>(end_ms - 1, 0)));
    return "--at " + moment_name(at) + (paused ? " --paused" : "") + "\n";
}

uint32_t pacer_wait(frame_pacer& pacer, uint32_t now_ms) {
    if (pacer.refresh_hz <= 0) return 0;
    if (!pacer.started) {
        pacer.started = true;
        pacer.base = now_ms;
        pacer.frames = 0;
    }
    ++pacer.frames;
    const uint32_t due = pacer.base + uint32_t(uint64_t(pacer.frames) * MS_PER_SECOND / uint64_t(pacer.refresh_hz));
    const int32_t ahead = int32_t(due - now_ms);
    if (ahead > 0) return uint32_t(ahead);
    // Late (a slow frame, or presentation that waits for the display):
    // count afresh from now rather than rushing to catch up.
    if (-ahead > MS_PER_SECOND / pacer.refresh_hz) {
        pacer.base = now_ms;
        pacer.frames = 0;
    }
    return 0;
}

void count_frame(frame_stats& stats, uint32_t begin_ms, uint32_t end_ms) {
    if (stats.frames == 0) stats.first_ms = begin_ms;
    ++stats.frames;
    stats.last_ms = end_ms;
    stats.slowest_ms = std::max(stats.slowest_ms, end_ms - begin_ms);
}

std::string stats_line(const frame_stats& stats, double cpu_seconds) {
    const double seconds = double(stats.last_ms - stats.first_ms) / MS_PER_SECOND;
    const double fps = seconds > 0 ? double(stats.frames) / seconds : 0.0;
    char line[160];
    std::snprintf(line, sizeof line, "frames %lld, seconds %.2f, fps %.1f, slowest frame %u ms, cpu %.2f s",
                  static_cast<long long>(stats.frames), seconds, fps, unsigned(stats.slowest_ms), cpu_seconds);
    return line;
}

namespace {

// The runner-state part of an action, without the device write.
bool change_runner_state(viewer_action action) {
    switch (action) {
        case ACTION_QUIT: ++runner.quit_requests; return true;
        case ACTION_VOLUME_UP: step_volume(VOLUME_STEP); return true;
        case ACTION_VOLUME_DOWN: step_volume(-VOLUME_STEP); return true;
        default: return false;
    }
}

}  // namespace

bool act_on_runner(viewer_action action) {
    if (!change_runner_state(action)) return false;
    if (action != ACTION_QUIT) write_volume();
    return true;
}

void handle_button(int button) {
    change_runner_state(action_for_pad(button, PAD_CONSOLE));
    write_volume();
}
