// Real-time playback: SDL's audio thread pulls tick-sized pieces from the
// render engine; the main thread only shows where the song is.
#include <SDL.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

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
    const size_t want = size_t(len) / size_t(engine.bytes_per_sample);
    const size_t got = render_fill(engine, stream, want);
    if (got < want)
        std::memset(stream + got * engine.bytes_per_sample, engine.bytes_per_sample == 1 ? SILENCE_U8 : 0,
                    (want - got) * engine.bytes_per_sample);
    if (!engine.pending_rows.empty()) {
        const row_event& r = engine.pending_rows.back();
        shown_position.store(r.order * 100 + r.row);
        engine.pending_rows.clear();  // keeps its capacity: no allocation on this thread
    }
    shown_samples.store(engine.samples_out);
    if (got < want) finished.store(true);
}

}  // namespace

int play_live(int rate, int ticks, double seconds, bool until_song_end, const char* title, const std::string& name,
              volatile std::sig_atomic_t& interrupted) {
    if (SDL_Init(SDL_INIT_AUDIO) < 0) {
        std::fprintf(stderr, "ombrolux-modplay: %s: cannot start SDL audio: %s\n", name.c_str(), SDL_GetError());
        return 1;
    }
    engine = render_engine{};
    engine.pending_rows.reserve(ROW_LOG_ROOM);
    engine.sample_limit = static_cast<uint64_t>(std::llround(seconds * rate));
    engine.stop_at_song_end = until_song_end;
    if (!render_start(engine, rate, ticks)) {
        std::fprintf(stderr, "ombrolux-modplay: %s: the tick source refuses this tick rate\n", name.c_str());
        SDL_Quit();
        return 1;
    }

    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = engine.bytes_per_sample == 2 ? AUDIO_S16SYS : AUDIO_U8;
    want.channels = 1;
    want.samples = DEVICE_BUFFER;
    want.callback = audio_callback;
    SDL_AudioSpec got{};
    if (SDL_OpenAudio(&want, &got) < 0) {
        std::fprintf(stderr, "ombrolux-modplay: %s: cannot open audio: %s\n", name.c_str(), SDL_GetError());
        SDL_Quit();
        return 1;
    }
    const bool terminal = isatty(STDERR_FILENO);
    if (terminal) std::fprintf(stderr, "playing \"%s\" (%s) at %d Hz, %d ticks/s; Ctrl-C stops\n", title,
                               name.c_str(), rate, ticks);
    SDL_PauseAudio(0);
    while (!finished.load() && !interrupted) {
        SDL_Delay(POLL_MS);
        if (!terminal) continue;
        const int pos = shown_position.load();
        const double t = double(shown_samples.load()) / rate;
        std::fprintf(stderr, "\rorder %3d/%d  row %2d  %d:%04.1f ", pos / 100, loaded_song.songlength, pos % 100,
                     int(t) / 60, std::fmod(t, 60.0));
    }
    // Let the device play out the last buffer it was given.
    if (finished.load() && !interrupted) SDL_Delay(1000 * DEVICE_BUFFER / rate);
    SDL_CloseAudio();
    SDL_Quit();
    if (terminal) std::fputc('\n', stderr);
    return 0;
}
