// The keys that stand for the console's buttons, shared by every SDL 1.2 front
// end: the desktop window and the browser's emulation.
#pragma once

#include <SDL/SDL.h>

// Console button numbers the keys stand for.
constexpr int BUTTON_QUIT = 13;
constexpr int BUTTON_QUIT_ALT = 14;
constexpr int BUTTON_VOLUME_UP = 16;
constexpr int BUTTON_VOLUME_DOWN = 17;

// The console button a key stands for, or -1 for any other key.
inline int button_for_key(const SDL_keysym& key) {
    switch (key.sym) {
        case SDLK_ESCAPE:
        case SDLK_q: return BUTTON_QUIT;
        case SDLK_x: return BUTTON_QUIT_ALT;
        case SDLK_PLUS:
        case SDLK_EQUALS:
        case SDLK_KP_PLUS: return BUTTON_VOLUME_UP;
        case SDLK_MINUS:
        case SDLK_KP_MINUS: return BUTTON_VOLUME_DOWN;
        default: return -1;
    }
}
