// The platform side of the sound system in the browser. The emulation calls
// the audio callback on the main thread from timers, a few buffers ahead of
// what is heard, and only while the page's audio context runs.
#include "platform/web/audio_web.h"

#include <SDL/SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdio>

#include "sound/audio_spec_sdl.h"
#include "sound/pt_driver.h"
#include "sound/ticks.h"

namespace {

// A device that has not called back for this long has stopped (the emulation
// keeps several 46 ms buffers queued, so a running one calls far more often).
constexpr double DEVICE_STALL_MS = 250.0;
constexpr uint32_t MS_PER_SECOND = 1000;

int64_t samples_done = 0;      // samples produced since the music started
uint32_t music_start_ms = 0;   // SDL_GetTicks() when it started
double last_callback_ms = -1;  // emscripten_get_now() of the latest device callback
web_audio_cost cost{};

uint32_t platform_ms() { return SDL_GetTicks(); }

int sample_bytes() { return output_mode == OUTPUT_S16_44100 ? 2 : 1; }
int output_rate() { return output_mode == OUTPUT_S16_44100 ? OUTPUT_RATE_HIGH : OUTPUT_RATE_LOW; }

void device_callback(void* userdata, uint8_t* stream, int bytes) {
    const double begin = emscripten_get_now();
    pt_audiocallback(userdata, stream, bytes);
    samples_done += bytes / sample_bytes();
    const double end = emscripten_get_now();
    ++cost.calls;
    cost.total_ms += end - begin;
    cost.max_ms = std::max(cost.max_ms, end - begin);
    last_callback_ms = end;
}

int open_web_audio(const pt_audiorequest& request) { return open_sdl_audio_for(request, device_callback); }

void close_web_audio() { SDL_CloseAudio(); }

constexpr pt_audiodevice WEB_AUDIO{open_web_audio, close_web_audio};

}  // namespace

// The desktop pushes its choice ("2": 44100 Hz) into standard input; reading
// standard input in a page would open a prompt, so the same word comes from memory.
int pt_choosedriver() {
    static char word[] = "2";
    std::FILE* in = fmemopen(word, 1, "r");
    if (!in) return 0;
    const int chosen = pt_choosedriverfrom(in, stdout, WEB_AUDIO);
    std::fclose(in);
    return chosen;
}

int pt_sdldriver(int rate) { return pt_audiodriver(rate, WEB_AUDIO); }

int pt_starttimer(int rate) {
    if (!pt_startclock(rate, platform_ms)) return 0;
    samples_done = 0;
    music_start_ms = platform_ms();
    last_callback_ms = -1;
    cost = {};  // the page's figures describe this run only, a replay too
    if (output_mode != OUTPUT_SILENT) SDL_PauseAudio(0);
    return 1;
}

void pt_stop() {
    if (output_mode == OUTPUT_SILENT) return;
    if (pt_driver.stop) pt_driver.stop();
    if (pt_driver.close) pt_driver.close();
}

bool web_open_audio() {
    if (pt_choosedriver()) return output_mode != OUTPUT_SILENT;
    pt_nosounddriver();
    return false;
}

void web_clock_ticks() {
    if (output_mode == OUTPUT_SILENT) {
        pt_timertick(0);
        return;
    }
    if (last_callback_ms >= 0 && emscripten_get_now() - last_callback_ms < DEVICE_STALL_MS) return;
    const int64_t due = int64_t(platform_ms() - music_start_ms) * output_rate() / MS_PER_SECOND;
    int16_t unheard[AUDIO_BUFFER_SAMPLES];
    while (samples_done < due) {
        const int n = int(std::min<int64_t>(AUDIO_BUFFER_SAMPLES, due - samples_done));
        pt_audiocallback(nullptr, reinterpret_cast<uint8_t*>(unheard), n * sample_bytes());
        samples_done += n;
        cost.clock_samples += n;
    }
}

web_audio_cost web_audio_costs() { return cost; }
