// Real-time playback: SDL's audio thread pulls tick-sized pieces from the
// render engine; the main thread only shows where the song is.
#include <SDL.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "sound/loader.h"
#include "tools/modplay/live.h"
#include "tools/modplay/render.h"

namespace {

constexpr int DEVICE_BUFFER = 2048;   // samples, as the demo opens the device
constexpr int POLL_MS = 50;
constexpr uint8_t SILENCE_U8 = 0x80;
constexpr size_t ROW_LOG_ROOM = 64;   // rows one device buffer can start, with room to spare

render_engine engine;                 // touched only by the audio thread once playing
std::atomic<int> shown_position{0};   // order x 100 + row of the latest row started
std::atomic<unsigned long long> shown_samples{0};
std::atomic<bool> finished{false};

void audio_callback(void*, Uint8* stream, int len) {
    const size_t frame = size_t(engine.frame_bytes());
    const size_t want = size_t(len) / frame;
    const size_t got = render_fill(engine, stream, want);
    if (got < want)
        std::memset(stream + got * frame, engine.bytes_per_sample == 1 ? SILENCE_U8 : 0, (want - got) * frame);
    if (!engine.pending_rows.empty()) {
        const row_event& r = engine.pending_rows.back();
        shown_position.store(r.order * 100 + r.row);
        engine.pending_rows.clear();  // keeps its capacity: no allocation on this thread
    }
    shown_samples.store(engine.samples_out);
    if (got < want) finished.store(true);
}

std::string clock_text(double t) {
    char text[32];
    std::snprintf(text, sizeof text, "%d:%04.1f", int(t) / 60, std::fmod(t, 60.0));
    return text;
}

}  // namespace

int play_live(const render_settings& settings, double seconds, bool until_song_end, uint64_t total_frames,
              const char* title, const std::string& name, volatile std::sig_atomic_t& interrupted) {
    const int rate = settings.rate;
    if (SDL_Init(SDL_INIT_AUDIO) < 0) {
        std::fprintf(stderr, "ombrolux-modplay: no sound device; use --wav to render to a file (%s)\n", SDL_GetError());
        return 1;
    }
    engine = render_engine{};
    engine.pending_rows.reserve(ROW_LOG_ROOM);
    engine.sample_limit = static_cast<uint64_t>(std::llround(seconds * rate));
    engine.stop_at_song_end = until_song_end;
    if (!render_start(engine, settings)) {
        std::fprintf(stderr, "ombrolux-modplay: %s: the tick source refuses this tick rate\n", name.c_str());
        SDL_Quit();
        return 1;
    }

    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = engine.bytes_per_sample == 2 ? AUDIO_S16SYS : AUDIO_U8;
    want.channels = Uint8(engine.channels);
    want.samples = DEVICE_BUFFER;
    want.callback = audio_callback;
    // Nothing to receive the obtained format: SDL converts to whatever the device
    // plays, as the demo's own driver asks.
    if (SDL_OpenAudio(&want, nullptr) < 0) {
        std::fprintf(stderr, "ombrolux-modplay: no sound device; use --wav to render to a file (%s)\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    const bool terminal = isatty(STDERR_FILENO);
    if (terminal)
        std::fprintf(stderr, "playing \"%s\" (%s) at %d Hz, %s, %s; Ctrl-C stops\n", title, name.c_str(), rate,
                     engine.channels == 2 ? "stereo" : "mono",
                     settings.tracker_timing ? "tracker timing" : "demo timing");
    const std::string total = clock_text(double(total_frames) / rate);
    SDL_PauseAudio(0);
    while (!finished.load() && !interrupted) {
        SDL_Delay(POLL_MS);
        if (!terminal) continue;
        const int pos = shown_position.load();
        const double t = double(shown_samples.load()) / rate;
        std::fprintf(stderr, "\rorder %3d/%d  row %2d  %s / %s ", pos / 100, loaded_song.songlength, pos % 100,
                     clock_text(t).c_str(), total.c_str());
    }
    // Let the device play out the last buffer it was given.
    if (finished.load() && !interrupted) SDL_Delay(1000 * DEVICE_BUFFER / rate);
    SDL_CloseAudio();
    SDL_Quit();
    if (terminal) std::fputc('\n', stderr);
    if (engine.clipped > 0)
        std::fprintf(stderr, "ombrolux-modplay: %s: warning: %llu samples clipped; try a lower --gain\n", name.c_str(),
                     static_cast<unsigned long long>(engine.clipped));
    return 0;
}
