// Ombrolux in the browser: the runner's frame code, run once per animation
// frame (the page must get control back between frames), with the music
// started by the page's first click, tap or key press (browsers allow sound
// only after one), and the viewer's pause and seek.
#include <SDL/SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "assets/catalogue.h"
#include "core/palette.h"
#include "core/shared_rand.h"
#include "platform/display.h"
#include "platform/web/audio_web.h"
#include "runner/frame.h"
#include "runner/script/palettes.h"
#include "runner/runner_state.h"
#include "runner/startup.h"
#include "runner/script/schedule.h"
#include "runner/time/seek.h"
#include "runner/time/song_map.h"
#include "runner/viewer/viewer.h"
#include "runner/viewer/volume.h"
#include "sound/loader.h"
#include "sound/pt_driver.h"
#include "sound/songpos.h"
#include "sound/ticks.h"

namespace {

// Behind the clock by more than this (a tab back from the background, where
// neither frames nor the audio device ran), the song is sought to where the
// clock says rather than mixed up to it in one frame.
constexpr int64_t BACKLOG_LIMIT_SAMPLES = OUTPUT_RATE_16_BIT / 4;

// title: the page's start card; running: frames; ended: the song's end or a quit key.
enum class phase { title, running, ended };
constexpr const char* PHASE_NAMES[] = {"title", "running", "ended"};

phase current = phase::title;
int frames = 0;
demo_moment shown{};
bool redraw = false;  // a paused picture is drawn again after a seek
int64_t clock_lead = 0;  // samples the clock ran ahead of what was heard, at the latest frame
song_map song;        // the same for every run: the song is deterministic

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
            o.mixedTime = $4;
            o.paused = !!$5;
            o.scene = UTF8ToString($6);
            o.audio = ({calls : $7, totalMs : $8, maxMs : $9, clockSamples : $10});
            o.volume = $11;
            if (o.state !== o.shownState) {
                o.shownState = o.state;
                if (Module.onDemoState) Module.onDemoState(o.state);
            }
        },
        PHASE_NAMES[int(current)], started ? shown.position : SONGPOS_BEFORE_FIRST_TICK, frames, shown.elapsed,
        started ? int(ms_of_samples(pt_ticks.samples_done)) : 0, web_audio_paused(),
        demo_chapters[chapter_at(shown.position)].name, cost.calls, cost.total_ms, cost.max_ms, cost.clock_samples,
        runner.volume_left);
}

void drop_pending_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
}

// The one start-up, from a fresh state each time (the rand stream included,
// so a replay is the same as the first run).
void begin_run() {
    drop_pending_events();  // the key that started the demo is not a button
    prepare_demo(WEB_SOUND, nullptr);
    start_demo(WEB_SOUND);
    frames = 0;
    shown = {};
    redraw = false;
    clock_lead = 0;
    current = phase::running;
}

void seek_to_ms(int64_t ms) {
    const demo_moment m = seek_demo(song, std::clamp<int64_t>(ms, 0, total_ms() - 1), LIVE_FPS);
    web_audio_restart_at(m.produced);
    redraw = true;
}

// The picture follows what is heard, not what was last mixed: the song
// position and time of the sample at the loudspeaker now. (The runner's own
// frame step reads the mixed position; this is the same step with the heard one.)
// The page itself handles the moves about the timeline (its controls share
// the keys); ending and the volume go through the program's key table.
void on_key(int key_code) { act_on_runner(action_for_key(key_code)); }

void run_demo_frame() {
    poll_input(on_key, nullptr);
    if (!web_audio_paused()) {
        const int64_t due = web_samples_due();
        // The sound goes on from where it was heard, as far on as the clock ran.
        if (output_mode != OUTPUT_SILENT && due - pt_ticks.samples_done > BACKLOG_LIMIT_SAMPLES)
            seek_to_ms(ms_of_samples(due - clock_lead));
        else
            web_clock_ticks();
    }
    const demo_moment heard = heard_moment(song, web_samples_heard(), 0);
    clock_lead = std::max<int64_t>(0, web_samples_due() - heard.produced);
    // A paused picture stands still (the film's damage too), but for a seek.
    if (!web_audio_paused() || redraw) {
        present_frame(draw_frame(heard.position, heard.elapsed));
        shown = heard;
        redraw = false;
        ++frames;
    }
    if (frame_loop_done(heard.position)) {
        web_audio_pause(false);
        pt_stop();
        exit_to_menu();
        current = phase::ended;
    }
}

void run_frame() {
    if (current == phase::running)
        run_demo_frame();
    else
        drop_pending_events();
    publish();
}

}  // namespace

// The page calls this on its start card's click or key press, and on "play again".
extern "C" EMSCRIPTEN_KEEPALIVE void ombrolux_start() {
    if (current == phase::title || current == phase::ended) begin_run();
}

// The viewer's pause (1) and resume (0).
extern "C" EMSCRIPTEN_KEEPALIVE void ombrolux_pause(int pause) {
    if (current == phase::running) web_audio_pause(pause != 0);
}

// The viewer's seek to `ms` since the start (kept within the demo).
extern "C" EMSCRIPTEN_KEEPALIVE void ombrolux_seek(int ms) {
    if (current == phase::running) seek_to_ms(ms);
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
