#include <SDL/SDL.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/input_codes.h"
#include "core/palette.h"
#include "core/present.h"
#include "core/screen.h"
#include "platform/display.h"

// The portable key codes are SDL 1.2's own numbers.
static_assert(key::TAB == SDLK_TAB && key::ESCAPE == SDLK_ESCAPE && key::SPACE == SDLK_SPACE && key::PLUS == SDLK_PLUS);
static_assert(key::MINUS == SDLK_MINUS && key::EQUALS == SDLK_EQUALS && key::Q == SDLK_q && key::X == SDLK_x);
static_assert(key::LEFT_BRACKET == SDLK_LEFTBRACKET && key::RIGHT_BRACKET == SDLK_RIGHTBRACKET);
static_assert(key::KEYPAD_MINUS == SDLK_KP_MINUS && key::KEYPAD_PLUS == SDLK_KP_PLUS);
static_assert(key::UP == SDLK_UP && key::DOWN == SDLK_DOWN && key::RIGHT == SDLK_RIGHT && key::LEFT == SDLK_LEFT);
static_assert(key::HOME == SDLK_HOME && key::PAGE_UP == SDLK_PAGEUP && key::PAGE_DOWN == SDLK_PAGEDOWN);

namespace {

SDL_Surface* screen = nullptr;
SDL_Joystick* joystick = nullptr;
const uint8_t* top_band = nullptr;
const uint8_t* bottom_band = nullptr;
bool start_fullscreen = false;
int chosen_scale = 0;

// Ctrl-C and termination requests, turned into a quit press by the event pass.
// (SDL's own signal-to-quit-event path does not work with every video driver.)
volatile std::sig_atomic_t stop_signal = 0;
void (*screenshot_handler)() = nullptr;
void on_stop_signal(int) { stop_signal = 1; }

constexpr const char* CAPTION = "Ombrolux";
// The console's framebuffer driver: no desktop, nothing else to share the processor with.
constexpr const char* CONSOLE_VIDEO_DRIVER = "fbcon";
constexpr const char* CONTROLLERS_VARIABLE = "SDL12COMPAT_USE_GAME_CONTROLLERS";
constexpr int MIN_WINDOW_SCALE = 2;
// SDL rounds timer periods up to this.

constexpr const char* MENU_DIRECTORY = "/usr/gp2x";
constexpr const char* MENU_PROGRAM = "/usr/gp2x/gp2xmenu";

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "ombrolux: %s: %s\n", what, SDL_GetError());
    SDL_Quit();
    std::exit(1);
}

void set_default_env(const char* name, const std::string& value) { setenv(name, value.c_str(), 0); }

// A 320×240 window is a postage stamp on a desktop: scale it by the largest
// whole factor that fits the desktop, with sharp pixels, in step with the display.
void choose_window_scale() {
    int scale = MIN_WINDOW_SCALE;
    if (const SDL_VideoInfo* info = SDL_GetVideoInfo(); info && info->current_w > 0 && info->current_h > 0) {
        // Leave room for the window's frame and the desktop's panels.
        const int fit = std::min(info->current_w * 9 / 10 / SCREEN_WIDTH, info->current_h * 9 / 10 / SCREEN_HEIGHT);
        scale = std::max(fit, MIN_WINDOW_SCALE);
    }
    if (chosen_scale > 0)
        setenv("SDL12COMPAT_WINDOW_SCALING", std::to_string(chosen_scale).c_str(), 1);
    else
        set_default_env("SDL12COMPAT_WINDOW_SCALING", std::to_string(scale));
    set_default_env("SDL12COMPAT_SCALE_METHOD", "nearest");
    set_default_env("SDL12COMPAT_SYNC_TO_VBLANK", "1");
}

// SDL falls back to a video driver that shows nothing when it finds no display
// (sdl12-compat picks SDL2's "offscreen" without DISPLAY); only a user who
// chose a driver in SDL_VIDEODRIVER wants that.
bool display_found() {
    if (const char* chosen = std::getenv("SDL_VIDEODRIVER"); chosen && *chosen) return true;
    char name[32] = "";
    if (!SDL_VideoDriverName(name, sizeof name)) return true;  // nothing to judge by
    return std::strcmp(name, "offscreen") != 0 && std::strcmp(name, "dummy") != 0;
}

bool is_fullscreen_toggle(const SDL_keysym& key) {
    return key.sym == SDLK_F11 || (key.sym == SDLK_RETURN && (key.mod & KMOD_ALT));
}

}  // namespace

void choose_display(bool fullscreen, int scale) {
    start_fullscreen = fullscreen;
    chosen_scale = scale;
}

void open_display() {
    // A desktop pad numbers its buttons its own way: sdl12-compat presents
    // one it knows in the game-controller layout (read when SDL starts).
    set_default_env(CONTROLLERS_VARIABLE, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_JOYSTICK) < 0) fail("cannot start SDL");
    if (!display_found()) {
        std::fprintf(stderr, "ombrolux: no display found (SDL_VIDEODRIVER=dummy runs without one)\n");
        SDL_Quit();
        std::exit(1);
    }
    // Audio on its own: without an audio device the demo still runs, silently.
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);
    joystick = SDL_JoystickOpen(0);  // only needs to be open for button events to arrive
    choose_window_scale();
    screen = SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, 8, start_fullscreen ? SDL_FULLSCREEN : 0);
    if (!screen) fail("cannot open the 320x240 display");
    if (SDL_LockSurface(screen) < 0) fail("cannot draw on the display");
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        std::fill_n(static_cast<uint8_t*>(screen->pixels) + y * screen->pitch, SCREEN_WIDTH, uint8_t(0));
    SDL_UnlockSurface(screen);
    SDL_WM_SetCaption(CAPTION, nullptr);
    SDL_ShowCursor(0);
}

void close_display() { SDL_Quit(); }

uint32_t platform_ticks() { return SDL_GetTicks(); }

void platform_sleep(uint32_t ms) { SDL_Delay(ms); }

void set_screenshot_handler(void (*on_screenshot)()) { screenshot_handler = on_screenshot; }

void poll_input(void (*on_key)(int key), void (*on_pad)(int button)) {
    if (stop_signal) {
        stop_signal = 0;
        on_key(SDLK_ESCAPE);
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_JOYBUTTONDOWN:
                on_pad(event.jbutton.button);
                break;
            case SDL_KEYDOWN:
                if (is_fullscreen_toggle(event.key.keysym)) {
                    SDL_WM_ToggleFullScreen(screen);
                } else if (event.key.keysym.sym == SDLK_F12) {
                    if (screenshot_handler) screenshot_handler();
                } else {
                    on_key(event.key.keysym.sym);
                }
                break;
            case SDL_QUIT:  // window closed, or Ctrl-C
                on_key(SDLK_ESCAPE);
                break;
            default:
                break;
        }
    }
}

bool pad_in_controller_layout() {
    const char* wanted = std::getenv(CONTROLLERS_VARIABLE);
    const bool asked = wanted && (std::atoi(wanted) != 0 || std::strcmp(wanted, "true") == 0);
    return asked && joystick && SDL_JoystickNumButtons(joystick) == pad::CONTROLLER_BUTTONS;
}

bool frame_loop_free_running() {
    char name[32] = "";
    return SDL_VideoDriverName(name, sizeof name) && std::strcmp(name, CONSOLE_VIDEO_DRIVER) == 0;
}

void set_screen_bands(const uint8_t* top, const uint8_t* bottom) {
    top_band = top;
    bottom_band = bottom;
}

void present_frame(const uint8_t* source) {
    if (SDL_LockSurface(screen) < 0) return;  // nothing to draw on this frame
    uint8_t* pixels = static_cast<uint8_t*>(screen->pixels);
    copy_frame_to_surface(pixels, screen->pitch, source);
    if (top_band && bottom_band) {
        for (int y = 0; y < PICTURE_TOP_LINE; ++y) {
            std::copy_n(top_band + y * SCREEN_WIDTH, SCREEN_WIDTH, pixels + y * screen->pitch);
            std::copy_n(bottom_band + y * SCREEN_WIDTH, SCREEN_WIDTH,
                        pixels + (PICTURE_TOP_LINE + PICTURE_HEIGHT + y) * screen->pitch);
        }
    }
    SDL_UnlockSurface(screen);
    // One palette hand-over per frame, after the copy: sdl12-compat only shows
    // physical-palette changes, and SDL_SetColors redraws and presents the
    // whole screen in both SDL 1.2 implementations, so a frame whose palette
    // changed is already on screen and a flip would only present it twice.
    if (take_palette_change()) {
        SDL_Color colours[PALETTE_ENTRIES];
        for (int i = 0; i < PALETTE_ENTRIES; ++i)
            colours[i] = {display_palette[3 * i], display_palette[3 * i + 1], display_palette[3 * i + 2], 0};
        SDL_SetColors(screen, colours, 0, PALETTE_ENTRIES);
        return;
    }
    SDL_Flip(screen);
}

void exit_to_menu() {
    SDL_Quit();
    // The menu program expects its own folder as the working directory; a
    // failed chdir still leaves the exec to try.
    [[maybe_unused]] const int changed = chdir(MENU_DIRECTORY);
    execl(MENU_PROGRAM, MENU_PROGRAM, static_cast<char*>(nullptr));
}
