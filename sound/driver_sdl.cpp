// The platform side of the sound system: SDL audio for the platform-audio
// driver, the SDL timer and clock for the silent tick source.
#include <SDL/SDL.h>

#include "sound/audio_spec_sdl.h"
#include "sound/pt_driver.h"
#include "sound/ticks.h"

namespace {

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
