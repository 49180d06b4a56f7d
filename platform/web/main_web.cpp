// Ombrolux in the browser: the desktop's start-up and frame code, with the
// frame loop's body run once per animation frame (the page must get control
// back between frames) and the music started by the page's first click or key
// press (browsers allow sound only after one).
#include <SDL/SDL.h>
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "assets/catalogue.h"
#include "core/palette.h"
#include "core/shared_rand.h"
#include "platform/display.h"
#include "platform/web/audio_web.h"
#include "runner/frame_loop.h"
#include "runner/palettes.h"
#include "runner/runner_state.h"
#include "runner/volume.h"
#include "sound/loader.h"
#include "sound/pt_driver.h"
#include "sound/ticks.h"

namespace {

constexpr int TICKS_PER_SECOND = 54;
constexpr unsigned FIRST_ROWS_END = 100;  // the wait ends once the song is in 0..100

// title: the page's start card; waiting: music started, song not yet in its
// first rows; running: frames; ended: the song's end or a quit key.
enum class phase { title, waiting, running, ended };
constexpr const char* PHASE_NAMES[] = {"title", "waiting", "running", "ended"};

constexpr frame_host BROWSER{platform_ticks, poll_buttons, present_frame};

phase current = phase::title;
uint32_t start_ticks = 0;
int frames = 0;
int shown_position = 0;
int shown_elapsed = 0;

// The loader converts a module in place, so every run (a replay too) loads
// its own copy of the built-in module as it was linked in.
uint8_t* module_copy() {
    static const std::vector<uint8_t> pristine(asset_module, asset_module + MODULE_BYTES);
    static std::vector<uint8_t> playing;
    playing = pristine;
    return playing.data();
}

// window.ombrolux: what the page and its tests read, every frame.
void publish() {
    const web_audio_cost cost = web_audio_costs();
    EM_ASM(
        {
            var o = window.ombrolux || (window.ombrolux = {});
            o.state = UTF8ToString($0);
            o.position = $1;
            o.frames = $2;
            o.elapsed = $3;
            o.audio = ({calls : $4, totalMs : $5, maxMs : $6, clockSamples : $7});
            o.volume = $8;
            if (o.state !== o.shownState) {
                o.shownState = o.state;
                if (Module.onDemoState) Module.onDemoState(o.state);
            }
        },
        PHASE_NAMES[int(current)], current == phase::running || current == phase::ended ? shown_position : pt_songpos(),
        frames, shown_elapsed, cost.calls, cost.total_ms, cost.max_ms, cost.clock_samples, runner.volume_left);
}

void drop_pending_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
}

// The desktop's start-up order, from a fresh state each time (the rand
// stream included, so a replay is the same as the first run).
void start_demo() {
    drop_pending_events();  // the key that started the demo is not a button
    reset_shared_rand();
    reset_runner_state();
    web_open_audio();
    pt_loadmod(module_copy());
    prepare_scene_tables();
    if (!pt_starttimer(TICKS_PER_SECOND)) {
        pt_stop();
        pt_nosounddriver();
        pt_starttimer(TICKS_PER_SECOND);
    }
    frames = 0;
    shown_position = 0;
    shown_elapsed = 0;
    current = phase::waiting;
}

void run_frame() {
    switch (current) {
        case phase::title:
        case phase::ended:
            drop_pending_events();
            break;
        case phase::waiting:
            web_clock_ticks();
            if (unsigned(pt_songpos()) > FIRST_ROWS_END) break;
            start_ticks = platform_ticks();
            set_palette_range(0, PALETTE_ENTRIES, palette_bytes(PALETTE_BLACK));
            current = phase::running;
            [[fallthrough]];
        case phase::running: {
            web_clock_ticks();
            const frame_step_result shown = run_frame_step(BROWSER, start_ticks);
            ++frames;
            shown_position = shown.position;
            shown_elapsed = shown.elapsed;
            if (shown.done) {
                pt_stop();
                exit_to_menu();
                current = phase::ended;
            }
            break;
        }
    }
    publish();
}

}  // namespace

// The page calls this on its start card's click or key press, and on "play again".
extern "C" EMSCRIPTEN_KEEPALIVE void ombrolux_start() {
    if (current == phase::title || current == phase::ended) start_demo();
}

int main() {
    reset_runner_state();
    open_display();
    read_volume(nullptr);  // the page has no mixer device: the software volume
    publish();
    emscripten_set_main_loop(run_frame, 0, 1);
    return 0;
}
