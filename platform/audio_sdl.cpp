// The platform side of the sound system: SDL audio for the platform-audio
// driver, the SDL timer and clock for the silent tick source, and holding the
// music still for a pause or a seek.
#include <SDL/SDL.h>

#include "platform/audio.h"
#include "platform/audio_spec_sdl.h"
#include "sound/pt_driver.h"
#include "sound/ticks.h"

namespace {

// SDL rounds timer periods up to this slice.
constexpr Uint32 SDL_TIMER_SLICE_MS = 10;

uint32_t platform_ms() { return SDL_GetTicks(); }

int open_sdl_audio(const pt_audiorequest& request) { return open_sdl_audio_for(request, pt_audiocallback); }

void close_sdl_audio() { SDL_CloseAudio(); }

constexpr pt_audiodevice SDL_AUDIO{open_sdl_audio, close_sdl_audio};

}  // namespace

int pt_choosedriver() { return pt_choosedriverfrom(stdin, stdout, SDL_AUDIO); }

int pt_sdldriver(int rate) { return pt_audiodriver(rate, SDL_AUDIO); }

int pt_starttimer(int rate) {
    if (!pt_startclock(rate, platform_ms)) return 0;
    if (output_mode != OUTPUT_SILENT) {
        SDL_PauseAudio(0);  // from now on the callback runs the ticks
        return 1;
    }
    if (SDL_InitSubSystem(SDL_INIT_TIMER) < 0) return 0;
    return SDL_SetTimer(Uint32(pt_ticks.tick_interval), pt_timertick) == 0;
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

void hold_music() {
    if (output_mode != OUTPUT_SILENT) {
        // Returns once no callback runs: SDL takes the device lock to pause.
        SDL_PauseAudio(1);
        SDL_LockAudio();
        SDL_UnlockAudio();
        return;
    }
    SDL_SetTimer(0, nullptr);
    // A timer call already under way finishes within one of its periods.
    SDL_Delay(Uint32(pt_ticks.tick_interval) + SDL_TIMER_SLICE_MS);
}

void release_music() {
    if (output_mode != OUTPUT_SILENT) {
        SDL_PauseAudio(0);
        return;
    }
    SDL_SetTimer(Uint32(pt_ticks.tick_interval), pt_timertick);
}
