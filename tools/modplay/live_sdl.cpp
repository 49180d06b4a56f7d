// Real-time playback: SDL's audio thread pulls tick-sized pieces from the
// render engine; the main thread reads the keys, shows where the song is and
// makes every change to the engine with the audio thread locked out.
#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "core/time_units.h"
#include "sound/loader.h"
#include "sound/mixer.h"
#include "sound/pt_driver.h"
#include "sound/replayer.h"
#include "tools/modplay/keys.h"
#include "tools/modplay/live.h"
#include "tools/modplay/live_view.h"
#include "tools/modplay/render.h"
#include "tools/modplay/terminal.h"

namespace {

constexpr const char* TOOL = "ombrolux-modplay";
constexpr int POLL_MS = 50;
constexpr uint8_t SILENCE_U8 = 0x80;
constexpr size_t ROW_LOG_ROOM = 64;   // rows one device buffer can start, with room to spare
// A device that takes no samples for this long while playing has failed.
constexpr uint32_t DEVICE_STALL_MS = 5000;
constexpr size_t KEY_BYTES = 64;

// SDL is opened here, when the player plays live, and nowhere else: renders,
// --info, --rows and --version start without it (through sdl12-compat it
// brings in SDL2 and the libraries of every display and sound server).
constexpr const char* SDL_LIBRARY = "libSDL-1.2.so.0";
struct sdl_calls {
    decltype(&SDL_Init) init;
    decltype(&SDL_GetError) get_error;
    decltype(&SDL_Quit) quit;
    decltype(&SDL_OpenAudio) open_audio;
    decltype(&SDL_PauseAudio) pause_audio;
    decltype(&SDL_GetTicks) get_ticks;
    decltype(&SDL_Delay) delay;
    decltype(&SDL_GetAudioStatus) get_audio_status;
    decltype(&SDL_CloseAudio) close_audio;
    decltype(&SDL_LockAudio) lock_audio;
    decltype(&SDL_UnlockAudio) unlock_audio;
};
sdl_calls sdl;

// Null when every call was found, else why not.
const char* open_sdl() {
    void* library = dlopen(SDL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) return dlerror();
    bool found = true;
    const auto find = [&](auto& call, const char* symbol) {
        call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(library, symbol));
        found = found && call != nullptr;
    };
    find(sdl.init, "SDL_Init");
    find(sdl.get_error, "SDL_GetError");
    find(sdl.quit, "SDL_Quit");
    find(sdl.open_audio, "SDL_OpenAudio");
    find(sdl.pause_audio, "SDL_PauseAudio");
    find(sdl.get_ticks, "SDL_GetTicks");
    find(sdl.delay, "SDL_Delay");
    find(sdl.get_audio_status, "SDL_GetAudioStatus");
    find(sdl.close_audio, "SDL_CloseAudio");
    find(sdl.lock_audio, "SDL_LockAudio");
    find(sdl.unlock_audio, "SDL_UnlockAudio");
    return found ? nullptr : "the SDL library lacks a call this player needs";
}

render_engine engine;                 // touched only by the audio thread once playing, or under SDL_LockAudio

// What the audio thread publishes for the live line.
struct published {
    std::atomic<unsigned long long> samples{0};
    std::atomic<int> order{0}, row{0}, pattern{0}, speed{0}, tempo{0};
    std::atomic<int> peak[MAX_VOICES];     // highest since the main thread last took it
    std::atomic<int> sample[MAX_VOICES];   // sample number each channel plays
    std::atomic<bool> finished{false};
};
published shown;

// The row being played: the latest row the engine logged (the tick that ends
// the song does not count), or where a seek left the song.
void publish_row(int order, int row, int speed) {
    order = std::clamp(order, 0, ORDER_SLOTS - 1);
    shown.order.store(order);
    shown.row.store(row);
    shown.pattern.store(loaded_song.orders[order]);
    shown.speed.store(speed);
}

void publish_song_state() {
    publish_row(song_state.playing_order, song_state.playing_row, song_state.speed);
    shown.tempo.store(song_state.tempo);
    shown.samples.store(engine.samples_out);
}

void audio_callback(void*, Uint8* stream, int len) {
    const size_t frame = size_t(engine.frame_bytes());
    const size_t want = size_t(len) / frame;
    const size_t got = render_fill(engine, stream, want);
    if (got < want)
        std::memset(stream + got * frame, engine.bytes_per_sample == 1 ? SILENCE_U8 : 0, (want - got) * frame);
    if (!engine.pending_rows.empty()) {
        const row_event& r = engine.pending_rows.back();
        publish_row(r.order, r.row, r.speed);
    }
    if (!engine.ended) shown.tempo.store(song_state.tempo);
    shown.samples.store(engine.samples_out);
    engine.pending_rows.clear();  // keeps its capacity: no allocation on this thread
    for (int c = 0; c < loaded_song.channels && c < MAX_VOICES; ++c) {
        const pt_voice& v = pt_mixer.playing_voices[c];
        const int p = voice_peak(v, int(got));
        if (p > shown.peak[c].load(std::memory_order_relaxed)) shown.peak[c].store(p, std::memory_order_relaxed);
        shown.sample[c].store(v.length != 0 ? v.sample : 0, std::memory_order_relaxed);
    }
    if (got < want) shown.finished.store(true);
}

// Draws the lines in place: the cursor goes back up to the first of them.
void draw(const std::vector<std::string>& lines, bool last) {
    std::string text = "\r";
    for (size_t k = 0; k < lines.size(); ++k) text += lines[k] + "\x1b[K" + (k + 1 < lines.size() ? "\n" : "");
    if (last) text += "\n";
    else if (lines.size() > 1) text += "\x1b[" + std::to_string(lines.size() - 1) + "A";
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

struct live_player {
    const live_options& o;
    player_state state;
    player_state applied;        // what the engine has been given so far
    level_meter meter;
    std::vector<std::string> sample_names;  // "nn name" per sample number
    std::vector<std::string> channel_names;
    uint64_t total = 0;          // frames of the whole run, 0 when not known

    explicit live_player(const live_options& options) : o(options) {}

    // Makes the engine follow the keys; the audio thread is locked out meanwhile.
    void apply() {
        if (state.paused != applied.paused) sdl.pause_audio(state.paused ? 1 : 0);
        const bool change = state.volume_db != applied.volume_db || state.looping != applied.looping ||
                            state.seek_to >= 0;
        if (!change) {
            applied = state;
            return;
        }
        sdl.lock_audio();
        pt_mixer.output_gain = int32_t((int64_t(o.settings.gain_q16) * gain_q16_of(state.volume_db)) >> 16);
        if (state.looping != applied.looping) {
            // Looping: the song comes round for ever, so neither its end nor a
            // fade-out at its end apply (a --seconds limit still does).
            engine.repeats = state.looping ? 0 : std::max(o.repeats, engine.passes + 1);
            engine.sample_limit = state.looping && o.until_song_end ? 0 : o.sample_limit;
            engine.fade_frames = !o.until_song_end || engine.repeats == o.repeats ? o.fade_frames : 0;
        }
        if (state.seek_to >= 0) {
            render_seek(engine, uint64_t(state.seek_to));
            shown.finished.store(false);
            publish_song_state();
            state.seek_to = -1;
        }
        sdl.unlock_audio();
        applied = state;
    }

    std::vector<std::string> lines(int width) {
        int peaks[MAX_VOICES] = {};
        const int channels = std::min(loaded_song.channels, MAX_VOICES);
        for (int c = 0; c < channels; ++c) peaks[c] = shown.peak[c].exchange(0);
        meter_update(meter, peaks, channels, state.paused ? 0.0 : POLL_MS / 1000.0);
        live_state s;
        s.sample = shown.samples.load();
        s.total = state.looping ? 0 : total;
        s.rate = o.settings.rate;
        s.paused = state.paused;
        s.looping = state.looping;
        s.volume_db = state.volume_db;
        s.order = shown.order.load();
        s.orders = loaded_song.songlength;
        s.pattern = shown.pattern.load();
        s.row = shown.row.load();
        s.speed = shown.speed.load();
        s.tempo = shown.tempo.load();
        s.channels = channels;
        s.levels = meter.shown;
        if (o.verbose) {
            channel_names.resize(size_t(channels));
            for (int c = 0; c < channels; ++c) channel_names[size_t(c)] = sample_names[size_t(shown.sample[c].load())];
            s.names = &channel_names;
        }
        return live_lines(s, width);
    }
};

}  // namespace

int play_live(const live_options& o, const char* title, const std::string& name,
              volatile std::sig_atomic_t& interrupted) {
    const int rate = o.settings.rate;
    // A device that writes to a pipe (SDL's disk driver on a FIFO) whose
    // reader goes away fails its writes instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
    if (const char* why = open_sdl()) {
        std::fprintf(stderr, "%s: no sound device; use -o FILE to render to a file (%s)\n", TOOL, why);
        return 1;
    }
    if (sdl.init(SDL_INIT_AUDIO) < 0) {
        std::fprintf(stderr, "%s: no sound device; use -o FILE to render to a file (%s)\n", TOOL, sdl.get_error());
        return 1;
    }
    engine = render_engine{};
    engine.pending_rows.reserve(ROW_LOG_ROOM);
    engine.sample_limit = o.sample_limit;
    engine.stop_at_song_end = o.until_song_end;
    engine.repeats = o.repeats;
    engine.fade_end = o.fade_end;
    engine.fade_frames = o.fade_frames;
    if (!render_start(engine, o.settings)) {
        std::fprintf(stderr, "%s: %s: the tick source refuses this tick rate\n", TOOL, name.c_str());
        sdl.quit();
        return 1;
    }
    for (auto& p : shown.peak) p.store(0);
    for (auto& p : shown.sample) p.store(0);
    publish_song_state();

    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = engine.bytes_per_sample == 2 ? AUDIO_S16SYS : AUDIO_U8;
    want.channels = Uint8(engine.channels);
    want.samples = AUDIO_BUFFER_SAMPLES;
    want.callback = audio_callback;
    // Nothing to receive the obtained format: SDL converts to whatever the device
    // plays, as the demo's own driver asks.
    if (sdl.open_audio(&want, nullptr) < 0) {
        std::fprintf(stderr, "%s: no sound device; use -o FILE to render to a file (%s)\n", TOOL, sdl.get_error());
        sdl.quit();
        return 1;
    }
    live_player player(o);
    player.state.looping = player.applied.looping = o.repeats == 0;
    player.total = o.map ? o.map->frames : 0;
    player.sample_names.push_back("");
    for (int k = 1; k <= LAST_SAMPLE; ++k) {
        char text[SAMPLE_NAME_BYTES + 1] = "";
        if (o.module) pt_readsamplename(o.module, k, text);
        char line[SAMPLE_NAME_BYTES + 8];
        std::snprintf(line, sizeof line, "%02d %s", k, text);
        player.sample_names.push_back(line);
    }
    // Titles are padded with spaces to their 20 bytes.
    std::string shown_title = title;
    shown_title.erase(0, std::min(shown_title.size(), shown_title.find_first_not_of(' ')));
    shown_title.erase(shown_title.find_last_not_of(' ') + 1);
    const bool terminal = isatty(STDERR_FILENO);
    const bool keys = keyboard_begin();
    if (terminal)
        std::fprintf(stderr, "playing \"%s\" (%s) at %d Hz, %s, %s; %s\n", shown_title.c_str(), name.c_str(), rate,
                     engine.channels == 2 ? "stereo" : "mono",
                     o.settings.tracker_timing ? "tracker timing" : "demo timing",
                     keys ? "space pauses, arrows seek, q quits" : "Ctrl-C stops");
    static const int64_t no_orders[ORDER_SLOTS] = {};
    sdl.pause_audio(0);
    unsigned long long last_samples = 0;
    uint32_t last_progress = sdl.get_ticks();
    bool device_failed = false;
    while (!shown.finished.load() && !interrupted && !player.state.quit) {
        sdl.delay(POLL_MS);
        char bytes[KEY_BYTES];
        const size_t n = keyboard_read(bytes, sizeof bytes);
        for (size_t k = 0; k < n;) {
            key_action action;
            k += decode_key(bytes + k, n - k, action);
            player_view view{};
            view.sample = shown.samples.load();
            view.order = shown.order.load();
            view.end = player.state.looping ? 0 : (o.sample_limit != 0 && !o.until_song_end ? o.sample_limit : player.total);
            view.rate = rate;
            view.orders = loaded_song.songlength;
            view.order_start = o.map ? o.map->order_start : no_orders;
            apply_key(player.state, action, view);
            // At once, so the next key of the same read starts from where this one went.
            player.apply();
        }
        // The device stopped taking samples (SDL closed it, or it hangs).
        const unsigned long long samples = shown.samples.load();
        const uint32_t now = sdl.get_ticks();
        if (samples != last_samples || player.state.paused) {
            last_samples = samples;
            last_progress = now;
        } else if (now - last_progress > DEVICE_STALL_MS || sdl.get_audio_status() == SDL_AUDIO_STOPPED) {
            device_failed = true;
            break;
        }
        if (terminal) draw(player.lines(terminal_width()), false);
    }
    // Let the device play out the last buffer it was given.
    if (shown.finished.load() && !interrupted) sdl.delay(MS_PER_SECOND * AUDIO_BUFFER_SAMPLES / rate);
    keyboard_end();
    sdl.close_audio();
    sdl.quit();
    if (terminal) draw(player.lines(terminal_width()), true);
    if (device_failed) {
        std::fprintf(stderr, "%s: %s: the sound device stopped taking samples\n", TOOL, name.c_str());
        return 1;
    }
    const std::string what = shown_title.empty() ? name : "\"" + shown_title + "\" (" + name + ")";
    std::fprintf(stderr, "played %s: %s%s%s, to order %d row %d\n", what.c_str(),
                 clock_text(engine.samples_out, rate).c_str(), player.total && !player.state.looping ? " of " : "",
                 player.total && !player.state.looping ? clock_text(player.total, rate).c_str() : "",
                 shown.order.load(), shown.row.load());
    if (engine.clipped > 0)
        std::fprintf(stderr, "%s: %s: warning: %llu samples clipped; try a lower --gain\n", TOOL, name.c_str(),
                     static_cast<unsigned long long>(engine.clipped));
    return 0;
}
