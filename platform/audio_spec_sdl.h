// Opening SDL audio for a device request, shared by the desktop driver and the
// browser's layer (both speak SDL 1.2's audio interface).
#pragma once
#include <SDL/SDL.h>

#include "sound/pt_driver.h"

// No obtained format is asked for: SDL converts to whatever the hardware plays,
// so the callback always sees the requested format. The device opens paused.
// 1 when it opened.
inline int open_sdl_audio_for(const pt_audiorequest& request, void (*callback)(void*, Uint8*, int)) {
    SDL_AudioSpec wanted{};
    wanted.freq = request.frequency;
    wanted.format = request.format;
    wanted.channels = Uint8(request.channels);
    wanted.samples = Uint16(request.samples);
    wanted.callback = callback;
    return SDL_OpenAudio(&wanted, nullptr) >= 0;
}
