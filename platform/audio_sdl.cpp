// The platform side of the sound system: SDL audio for the platform-audio
// driver, the SDL timer and clock for the silent tick source, and the lock
// under which the main thread seeks, pauses and starts the music.
#include <SDL/SDL.h>

#include <mutex>

#include "platform/audio.h"
#include "platform/audio_spec_sdl.h"
#include "sound/pt_driver.h"
#include "sound/ticks.h"

namespace {

uint32_t platform_ms() { return SDL_GetTicks(); }

int open_sdl_audio(const pt_audiorequest& request) { return open_sdl_audio_for(request, pt_audiocallback); }

void close_sdl_audio() { SDL_CloseAudio(); }

constexpr pt_audiodevice SDL_AUDIO{open_sdl_audio, close_sdl_audio};

// Without sound the ticks run on SDL's timer thread; this lock stands for the
// audio device's lock there. (Stopping the timer orders nothing: a call
// already under way may still be running when SDL_SetTimer returns.)
std::mutex timer_lock;
bool timer_held = false;  // under timer_lock

uint32_t locked_timer_tick(uint32_t interval) {
    std::lock_guard<std::mutex> hold(timer_lock);
    return timer_held ? interval : pt_timertick(interval);
}

}  // namespace

int pt_choosedriver() { return pt_choosedriverfrom(stdin, stdout, SDL_AUDIO); }

int pt_sdldriver(int rate) { return pt_audiodriver(rate, SDL_AUDIO); }

// The clock is set under the lock, so the first callback or timer tick sees
// it and everything the start-up wrote before.
int pt_starttimer(int rate) {
    lock_music();
    const int started = pt_startclock(rate, platform_ms);
    if (output_mode == OUTPUT_SILENT) timer_held = false;
    unlock_music();
    if (!started) return 0;
    if (output_mode != OUTPUT_SILENT) {
        SDL_PauseAudio(0);  // from now on the callback runs the ticks
        return 1;
    }
    if (SDL_InitSubSystem(SDL_INIT_TIMER) < 0) return 0;
    return SDL_SetTimer(Uint32(pt_ticks.tick_interval), locked_timer_tick) == 0;
}

void pt_stop() {
    if (output_mode == OUTPUT_SILENT) {
        SDL_SetTimer(0, nullptr);
        return;
    }
    if (pt_driver.stop) pt_driver.stop();
    if (pt_driver.close) pt_driver.close();
}

// SDL 1.2 reports no device delay beyond the buffer it was opened with, and
// the buffer is the one asked for (SDL converts to the device's format).
int audio_latency_frames() { return output_mode == OUTPUT_SILENT ? 0 : AUDIO_BUFFER_SAMPLES; }
int audio_callback_frames() { return output_mode == OUTPUT_SILENT ? 0 : AUDIO_BUFFER_SAMPLES; }

// SDL runs the callback with the device's lock held.
void lock_music() {
    if (output_mode == OUTPUT_SILENT)
        timer_lock.lock();
    else
        SDL_LockAudio();
}

void unlock_music() {
    if (output_mode == OUTPUT_SILENT)
        timer_lock.unlock();
    else
        SDL_UnlockAudio();
}

void hold_music(bool held) {
    if (output_mode == OUTPUT_SILENT) {
        std::lock_guard<std::mutex> hold(timer_lock);
        timer_held = held;
        return;
    }
    // Pausing takes the device's lock, so no callback is under way once it returns.
    SDL_PauseAudio(held ? 1 : 0);
}

int64_t music_frames_done() {
    lock_music();
    const int64_t done = pt_ticks.samples_done;
    unlock_music();
    return done;
}
