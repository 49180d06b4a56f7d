// The display, the clock and the keys in the browser, through Emscripten's
// SDL 1.2 emulation: an 8-bit canvas whose pixels (and palette) reach the page
// only when the screen is unlocked.
#include <SDL/SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/input_codes.h"
#include "core/palette.h"
#include "core/present.h"
#include "core/screen.h"
#include "platform/display.h"
#include "platform/web/keys_web.h"

namespace {

SDL_Surface* screen = nullptr;
void (*screenshot_handler)() = nullptr;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "ombrolux: %s: %s\n", what, SDL_GetError());
    std::exit(1);
}

}  // namespace

void open_display() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) < 0) fail("cannot start SDL");
    // A canvas that is rewritten whole every frame is best kept in main memory.
    // WebKitGTK otherwise draws it through GL, which without a GPU (software GL)
    // took twice the time per frame and cost it a frame in four. The emulation's
    // own getContext('2d') then receives this context.
    EM_ASM({ Module.canvas.getContext('2d', ({willReadFrequently : true})); });
    // Only a hardware-palette screen keeps 8 bits per pixel (and a 320-byte
    // pitch) in the emulation; anything else is silently 32-bit.
    screen = SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, 8, SDL_SWSURFACE | SDL_HWPALETTE);
    if (!screen) fail("cannot open the 320x240 display");
    // Locking a palette screen throws unless the emulation is told not to copy
    // the canvas back on every lock; the whole picture is written each frame.
    // Chromium reports the =/+ and -/_ keys with key codes 187 and 189, which
    // the emulation's table lacks (it knows Firefox's 61 and 173 only).
    EM_ASM({
        SDL.defaults.copyOnLock = false;
        SDL.defaults.discardOnLock = true;
        SDL.defaults.opaqueFrontBuffer = false;
        SDL.keyCodes[187] = 61;
        SDL.keyCodes[189] = 45;
    });
    // The emulation has no palette until one is set: start all black.
    SDL_Color black[PALETTE_ENTRIES] = {};
    SDL_SetColors(screen, black, 0, PALETTE_ENTRIES);
    if (SDL_LockSurface(screen) < 0) fail("cannot draw on the display");
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        std::fill_n(static_cast<uint8_t*>(screen->pixels) + y * screen->pitch, SCREEN_WIDTH, uint8_t(0));
    SDL_UnlockSurface(screen);
}

uint32_t platform_ticks() { return SDL_GetTicks(); }

int web_key_code(const char* dom_key) {
    struct named_key {
        const char* name;
        int code;
    };
    static constexpr named_key NAMED[] = {
        {"Escape", key::ESCAPE},       {"Tab", key::TAB},           {"ArrowUp", key::UP},
        {"ArrowDown", key::DOWN},      {"ArrowLeft", key::LEFT},    {"ArrowRight", key::RIGHT},
        {"Home", key::HOME},           {"PageUp", key::PAGE_UP},    {"PageDown", key::PAGE_DOWN},
    };
    for (const named_key& k : NAMED)
        if (std::strcmp(dom_key, k.name) == 0) return k.code;
    // A key with one character (a letter in either case, Space, + - = [ ]): its code, lower case.
    const unsigned char c = static_cast<unsigned char>(dom_key[0]);
    if (c == 0 || dom_key[1] != 0 || c >= 0x80) return 0;
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

void set_screenshot_handler(void (*on_screenshot)()) { screenshot_handler = on_screenshot; }

// Fullscreen (F11) belongs to the page, which owns the element around the
// canvas; the emulation has no joystick, so on_pad is never called.
void poll_input(void (*on_key)(int key), void (*)(int button)) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type != SDL_KEYDOWN) continue;
        if (event.key.keysym.sym == SDLK_F12) {
            if (screenshot_handler) screenshot_handler();
        } else {
            on_key(event.key.keysym.sym);
        }
    }
}

// The emulation takes the palette with the pixels at the unlock, so a frame
// and the palette it was drawn for always appear together.
void present_frame(const uint8_t* source) {
    if (SDL_LockSurface(screen) < 0) return;
    copy_frame_to_surface(static_cast<uint8_t*>(screen->pixels), screen->pitch, source);
    if (take_palette_change()) {
        SDL_Color colours[PALETTE_ENTRIES];
        for (int i = 0; i < PALETTE_ENTRIES; ++i)
            colours[i] = {display_palette[3 * i], display_palette[3 * i + 1], display_palette[3 * i + 2], 0};
        SDL_SetColors(screen, colours, 0, PALETTE_ENTRIES);
    }
    SDL_UnlockSurface(screen);
}

// There is no menu program to return to: the page shows its "play again" card.
void exit_to_menu() {}
