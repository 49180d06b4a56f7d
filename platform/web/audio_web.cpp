// The platform side of the sound system in the browser. The emulation calls
// the audio callback on the main thread from timers, a few buffers ahead of
// what is heard, and only while the page's audio context runs.
#include "platform/web/audio_web.h"

#include <SDL/SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdio>

#include "core/time_units.h"
#include "platform/audio_spec_sdl.h"
#include "sound/pt_driver.h"
#include "sound/ticks.h"

// The emulation's own scheduling of each buffer, plus a list of what is
// scheduled, so a seek can silence the buffers mixed for the moment it left.
EM_JS(void, keep_track_of_queued_buffers, (), {
    var audio = SDL.audio;
    if (!audio) return;
    var queued = [];
    audio.pushAudio = function(ptr, bytes) {
        if (audio.paused) return;
        var context = SDL.audioContext;
        var frames = bytes / audio.bytesPerSample / audio.channels;
        var buffer = context.createBuffer(audio.channels, frames, audio.freq);
        SDL.fillWebAudioBufferFromHeap(ptr, frames, buffer);
        var source = context.createBufferSource();
        source.buffer = buffer;
        source.connect(context.destination);
        var at = Math.max(context.currentTime + audio.bufferingDelay, audio.nextPlayTime);
        source.start(at);
        audio.nextPlayTime = at + audio.bufferDurationSecs;
        queued.push(source);
        source.onended = function() {
            var i = queued.indexOf(source);
            if (i >= 0) queued.splice(i, 1);
        };
    };
    audio.dropQueued = function() {
        queued.forEach(function(source) { source.stop(); });
        queued = [];
        audio.nextPlayTime = 0;
    };
});

EM_JS(void, drop_queued_buffers, (), {
    if (SDL.audio && SDL.audio.dropQueued) SDL.audio.dropQueued();
});

EM_JS(void, suspend_audio_context, (int suspend), {
    var context = SDL.audioContext;
    if (context) (suspend ? context.suspend() : context.resume()).catch(function() {});
});

// Seconds between the end of what was mixed and what is heard now.
EM_JS(double, seconds_queued_in_front, (double assumed_base, double assumed_output), {
    var context = SDL.audioContext;
    var audio = SDL.audio;
    if (!context || !audio) return 0;
    var queued = Math.max(0, audio.nextPlayTime - context.currentTime);
    return queued + (context.baseLatency || assumed_base) + (context.outputLatency || assumed_output);
});

namespace {

// A device that has not called back for this long has stopped (the emulation
// keeps several 46 ms buffers queued, so a running one calls far more often).
constexpr double DEVICE_STALL_MS = 250.0;

// Latencies an audio context reports as 0 mean "not known" in some engines
// (WebKitGTK's outputLatency): a typical device buffer and one render quantum
// stand in for them.
constexpr double ASSUMED_OUTPUT_LATENCY_S = 0.02;
constexpr double ASSUMED_BASE_LATENCY_S = 128.0 / OUTPUT_RATE_16_BIT;

uint32_t music_start_ms = 0;   // SDL_GetTicks() at which sample 0 was due
double last_callback_ms = -1;  // emscripten_get_now() of the latest device callback
bool paused = false;
uint32_t paused_at_ms = 0;
int64_t last_heard = 0;        // what is heard never goes back, but for a seek
web_audio_cost cost{};

int sample_bytes() { return output_mode == OUTPUT_S16_44100 ? 2 : 1; }
int output_rate() { return output_mode == OUTPUT_S16_44100 ? OUTPUT_RATE_16_BIT : OUTPUT_RATE_8_BIT; }

// The samples mixed so far, the device's and the clock's: the tick source
// counts them (and a seek sets the count).
int64_t samples_done() { return pt_ticks.samples_done; }

uint32_t platform_ms() { return SDL_GetTicks(); }

void device_callback(void*, uint8_t* stream, int bytes) {
    const double begin = emscripten_get_now();
    pt_audiocallback(nullptr, stream, bytes);
    const double end = emscripten_get_now();
    ++cost.calls;
    cost.total_ms += end - begin;
    cost.max_ms = std::max(cost.max_ms, end - begin);
    last_callback_ms = end;
}

int open_web_audio(const pt_audiorequest& request) {
    if (!open_sdl_audio_for(request, device_callback)) return 0;
    keep_track_of_queued_buffers();
    return 1;
}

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
    music_start_ms = platform_ms();
    last_callback_ms = -1;
    cost = {};  // the page's figures describe this run only, a replay too
    paused = false;
    last_heard = 0;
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
    if (paused) return;
    if (output_mode == OUTPUT_SILENT) {
        pt_timertick(0);
        return;
    }
    if (last_callback_ms >= 0 && emscripten_get_now() - last_callback_ms < DEVICE_STALL_MS) return;
    const int64_t due = web_samples_due();
    int16_t unheard[AUDIO_BUFFER_SAMPLES];
    while (samples_done() < due) {
        const int n = int(std::min<int64_t>(AUDIO_BUFFER_SAMPLES, due - samples_done()));
        pt_audiocallback(nullptr, reinterpret_cast<uint8_t*>(unheard), n * sample_bytes());
        cost.clock_samples += n;
    }
}

web_audio_cost web_audio_costs() { return cost; }

// The context is suspended rather than fed silence: the buffers already
// queued stay where they are and play on at the resume.
void web_audio_pause(bool pause) {
    if (pause == paused) return;
    paused = pause;
    if (pause) {
        paused_at_ms = platform_ms();
    } else {
        const uint32_t paused_ms = platform_ms() - paused_at_ms;
        music_start_ms += paused_ms;
        pt_ticks.tick_start += paused_ms;
        last_callback_ms = -1;
    }
    if (output_mode != OUTPUT_SILENT) suspend_audio_context(pause);
}

bool web_audio_paused() { return paused; }

void web_audio_restart_at(int64_t sample) {
    last_heard = sample;
    // While paused the clock stands at the pause: it goes on from there at the resume.
    music_start_ms = (paused ? paused_at_ms : platform_ms()) - uint32_t(sample * MS_PER_SECOND / output_rate());
    last_callback_ms = -1;
    if (output_mode != OUTPUT_SILENT) drop_queued_buffers();
}

int64_t web_samples_due() {
    const uint32_t now = paused ? paused_at_ms : platform_ms();
    return int64_t(now - music_start_ms) * output_rate() / MS_PER_SECOND;
}

int64_t web_samples_heard() {
    if (output_mode == OUTPUT_SILENT) return web_samples_due();
    const double behind_s = seconds_queued_in_front(ASSUMED_BASE_LATENCY_S, ASSUMED_OUTPUT_LATENCY_S);
    // A starved queue restarts a little later than it ran dry: hold the moment.
    last_heard = std::max(last_heard, samples_done() - int64_t(behind_s * output_rate()));
    return last_heard;
}

int web_output_rate() { return output_rate(); }
