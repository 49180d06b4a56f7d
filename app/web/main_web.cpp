// Ombrolux in the browser: the runner's frame code, run once per animation
// frame (the page must get control back between frames), with the music
// started by the page's first click, tap or key press (browsers allow sound
// only after one). The page's script maps the browser's events to the
// viewer's actions; what each action does, where each seek lands and what a
// link means are decided here, by the same code as on the desktop.
#include <SDL/SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/catalogue.h"
#include "core/palette.h"
#include "core/time_units.h"
#include "core/shared_rand.h"
#include "platform/display.h"
#include "platform/web/audio_web.h"
#include "platform/web/keys_web.h"
#include "runner/frame.h"
#include "runner/script/palettes.h"
#include "runner/runner_state.h"
#include "runner/startup.h"
#include "runner/script/schedule.h"
#include "runner/time/seek.h"
#include "runner/time/smooth_clock.h"
#include "runner/time/song_map.h"
#include "runner/viewer/action_names.h"
#include "runner/viewer/viewer.h"
#include "runner/viewer/volume.h"
#include "sound/loader.h"
#include "sound/pt_driver.h"
#include "sound/songpos.h"
#include "sound/ticks.h"

namespace {

// title: the page's start card; running: frames (paused or not); ended: the
// song's end or a quit key, with the "play again" card.
enum class phase { title, running, ended };
constexpr const char* PHASE_NAMES[] = {"title", "running", "ended"};

phase current = phase::title;
int frames = 0;
demo_moment shown{};
bool redraw = false;  // a paused picture is drawn again after a seek
demo_moment sought{};  // where that seek went
smooth_clock picture_clock;
bool sound_runs = false;  // at the latest frame: the sound moved
int looped_scene = -1;    // the scene played again and again, or -1
song_map song;        // the same for every run: the song is deterministic
std::string text_out;  // the latest string handed to the page

int web_audio_driver() { return web_open_audio(), 1; }

// The page's sound: its audio once the page may make sound, with the silent
// driver for laying out the song before that (and where there is no audio).
constexpr demo_sound WEB_SOUND{web_audio_driver, pt_starttimer, pt_stop, nullptr};
constexpr demo_sound SILENT_SOUND{pt_nosounddriver, pt_starttimer, nullptr, nullptr};

int64_t total_ms() { return live_end_ms(song); }

// The song laid out once, with the silent driver, before any sound may play:
// the page shows the scenes on its timeline from the start card on.
void map_the_song() {
    prepare_demo(SILENT_SOUND, &song);
    for (const demo_chapter& chapter : demo_chapters) {
        EM_ASM(
            {
                var o = window.ombrolux || (window.ombrolux = {});
                (o.scenes = o.scenes || []).push(({name : UTF8ToString($0), position : $1, ms : $2}));
            },
            // The first millisecond at the chapter's position: a seek there
            // shows that position, not the row before it.
            chapter.name, chapter.first_position, int(live_ms_reaching(song, chapter.first_position)));
    }
    EM_ASM({ window.ombrolux.total = $0; }, int(total_ms()));
}

// window.ombrolux: what the page and its tests read, every frame.
void publish() {
    const web_audio_cost cost = web_audio_costs();
    const bool started = current != phase::title;
    EM_ASM(
        {
            var o = window.ombrolux || (window.ombrolux = {});
            o.state = UTF8ToString($0);
            o.position = $1;
            o.frames = $2;
            o.time = $3;
            o.paused = !!$4;
            o.scene = UTF8ToString($5);
            o.audio = ({pulls : $6, pulledSamples : $7, firstSample : $8, totalMs : $9, maxMs : $10,
                        heardMs : $11, silent : !!$12, runs : !!$14});
            o.volume = $13;
            o.loop = UTF8ToString($15);
            if (o.trace && o.state === "running" && !o.paused) o.trace.push(o.time);
            if (o.state !== o.shownState || o.paused !== o.shownPaused) {
                o.shownState = o.state;
                o.shownPaused = o.paused;
                if (Module.onDemoState) Module.onDemoState(o.state, o.paused);
            }
        },
        PHASE_NAMES[int(current)], started ? shown.position : SONGPOS_BEFORE_FIRST_TICK, frames, shown.elapsed,
        web_audio_paused(), demo_chapters[chapter_at(shown.position)].name, cost.pulls, double(cost.pulled_samples),
        double(cost.first_sample), cost.total_ms, cost.max_ms, int(ms_of_samples(last_heard_sample())),
        web_audio_silent(), runner.volume_left, sound_runs, looped_scene >= 0 ? demo_chapters[looped_scene].name : "");
}

void drop_pending_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
}

// The one start-up, from a fresh state each time (the rand stream included,
// so a replay is the same as the first run).
void begin_run() {
    drop_pending_events();
    prepare_demo(WEB_SOUND, nullptr);
    start_demo(WEB_SOUND);
    frames = 0;
    shown = {};
    redraw = false;
    smooth_reset(picture_clock, 0, emscripten_get_now());
    looped_scene = -1;
    current = phase::running;
}

void end_demo() {
    web_audio_pause(false);
    pt_stop();
    exit_to_menu();
    current = phase::ended;
}

// To frame `frame` of a grid of `fps` frames a second.
void seek_to_frame(int64_t frame, int fps) {
    sought = seek_demo(song, frame, fps);
    web_audio_restart_at(sought.produced);
    smooth_reset(picture_clock, double(sought.elapsed), emscripten_get_now());
    redraw = true;
}

void seek_to_ms(int64_t ms) { seek_to_frame(std::clamp<int64_t>(ms, 0, total_ms() - 1), LIVE_FPS); }

// A viewer action, as the desktop does it; moves go where seek_target_ms
// says, and a move to the demo's end ends it (Page Down in the last scene).
bool act(viewer_action action) {
    if (current != phase::running) return false;
    switch (action) {
        case ACTION_QUIT: end_demo(); return true;
        case ACTION_PAUSE: web_audio_pause(!web_audio_paused()); return true;
        case ACTION_VOLUME_UP:
        case ACTION_VOLUME_DOWN: return act_on_runner(action);
        case ACTION_STEP_FORWARD:
        case ACTION_STEP_BACK:
            // Playing, the first step pauses where the picture stands.
            web_audio_pause(true);
            seek_to_frame(step_frame(shown.elapsed, action == ACTION_STEP_FORWARD ? 1 : -1, total_ms()), STEP_FPS);
            return true;
        case ACTION_LOOP_SCENE: looped_scene = looped_scene >= 0 ? -1 : chapter_at(shown.position); return true;
        default: break;
    }
    const int64_t target = seek_target_ms(song, action, shown.elapsed, shown.position);
    if (target < 0) return false;
    if (target >= total_ms())
        end_demo();
    else
        seek_to_ms(target);
    return true;
}

// The moment shown now: the sound's, through the picture clock.
demo_moment moment_now() {
    // Without audio the ticks run on the clock, however far it went (a tab back from the background).
    if (web_audio_silent() && !web_audio_paused()) web_clock_ticks();
    web_heard heard = web_sound_now();
    if (web_audio_backlogged()) {
        // Mixed far ahead of what is heard: the sound goes on afresh from the picture's moment.
        seek_to_ms(int64_t(picture_clock.shown_ms));
        heard = web_sound_now();
    }
    sound_runs = heard.runs;
    const double sound_ms = double(heard.sample) * MS_PER_SECOND / OUTPUT_RATE_16_BIT;
    const int64_t ms = int64_t(smooth_step(picture_clock, sound_ms, emscripten_get_now(), heard.runs));
    // On the live grid, as a seek lands: frame `ms` with the sound mixed to its sample.
    return {ms, frame_sample(ms, LIVE_FPS), int(ms), position_after(song, frame_sample(ms, LIVE_FPS))};
}

void run_demo_frame() {
    drop_pending_events();  // the page hands the keys in as actions
    if (!web_audio_paused()) {
        const demo_moment now = moment_now();
        present_frame(draw_frame(now.position, now.elapsed));
        shown = now;
        redraw = false;
        ++frames;
    } else if (redraw) {
        // A paused picture stands still (the film's damage too), but for a seek.
        present_frame(draw_frame(sought.position, sought.elapsed));
        shown = sought;
        redraw = false;
        ++frames;
    }
    // A looped scene goes back to its start once the picture has left it (the end included).
    if (looped_scene >= 0) {
        if (const int64_t back = loop_target_ms(song, looped_scene, shown.position); back >= 0) {
            seek_to_ms(back);
            return;
        }
    }
    if (frame_loop_done(shown.position)) end_demo();
}

void run_frame() {
    if (current == phase::running)
        run_demo_frame();
    else
        drop_pending_events();
    publish();
}

const char* hand_out(std::string text) {
    text_out = std::move(text);
    return text_out.c_str();
}

}  // namespace

// The page calls this on its start card's click or key press, and on "play again".
extern "C" EMSCRIPTEN_KEEPALIVE void ombrolux_start() {
    if (current == phase::title || current == phase::ended) begin_run();
}

// Pause (1) and resume (0), for the play button and the media keys.
extern "C" EMSCRIPTEN_KEEPALIVE void ombrolux_pause(int pause) {
    if (current == phase::running) web_audio_pause(pause != 0);
}

// A seek to `ms` since the start (kept within the demo), for the timeline.
extern "C" EMSCRIPTEN_KEEPALIVE void ombrolux_seek(int ms) {
    if (current == phase::running) seek_to_ms(ms);
}

// The action of a key (by its code), 0 for a key the page leaves to the
// browser: the desktop's table, but for Tab, which moves through the page's
// controls.
extern "C" EMSCRIPTEN_KEEPALIVE int ombrolux_key_action(int key_code) {
    const viewer_action action = action_for_key(key_code);
    return action == ACTION_DISPLAY ? ACTION_NONE : action;
}

// The same for a key by its DOM name (KeyboardEvent.key).
extern "C" EMSCRIPTEN_KEEPALIVE int ombrolux_dom_key_action(const char* dom_key) {
    return ombrolux_key_action(web_key_code(dom_key));
}

// Does the action; 0 when it does nothing now (not running, or not a move).
extern "C" EMSCRIPTEN_KEEPALIVE int ombrolux_act(int action) { return act(viewer_action(action)) ? 1 : 0; }

// Where an action moves from `now_ms` (-1: not a move), as the desktop decides.
extern "C" EMSCRIPTEN_KEEPALIVE int ombrolux_seek_target(int action, int now_ms) {
    const int position = position_after(song, frame_sample(now_ms, LIVE_FPS));
    return int(seek_target_ms(song, viewer_action(action), now_ms, position));
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* ombrolux_action_name(int action) {
    return action_name(viewer_action(action));
}

// The millisecond a moment names (link: a bare number is seconds), or -1
// when it is refused; ombrolux_moment_reason says why.
extern "C" EMSCRIPTEN_KEEPALIVE int ombrolux_moment_ms(const char* text, int link) {
    std::string reason;
    const int64_t ms = moment_ms_in(song, text, link ? bare_number::seconds : bare_number::position, reason);
    hand_out(ms < 0 ? reason : "");
    return int(ms);
}
extern "C" EMSCRIPTEN_KEEPALIVE const char* ombrolux_moment_reason() { return text_out.c_str(); }

// A link's form of `ms` ("1:42.6").
extern "C" EMSCRIPTEN_KEEPALIVE const char* ombrolux_moment_link(int ms) { return hand_out(moment_link(ms)); }

// The volume slider: 0..99 on both sides, as + and − leave it.
extern "C" EMSCRIPTEN_KEEPALIVE void ombrolux_set_volume(int volume) {
    runner.volume_left = runner.volume_right = std::clamp(volume, 0, VOLUME_MAX);
    write_volume();
}

int main() {
    reset_runner_state();
    open_display();
    read_volume(nullptr);  // the page has no mixer device: the software volume
    map_the_song();
    publish();
    emscripten_set_main_loop(run_frame, 0, 1);
    return 0;
}
