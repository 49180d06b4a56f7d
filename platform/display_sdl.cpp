#include <SDL/SDL.h>
#include <unistd.h>
#if OMBROLUX_X11_PLACEMENT
#include <SDL/SDL_syswm.h>
#endif

#include <csignal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/input_codes.h"
#include "core/light_match.h"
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
static_assert(key::PERIOD == SDLK_PERIOD && key::COMMA == SDLK_COMMA && key::L == SDLK_l);

namespace {

SDL_Surface* screen = nullptr;
SDL_Joystick* joystick = nullptr;
const uint8_t* top_band = nullptr;
const uint8_t* bottom_band = nullptr;
const uint8_t* band_rgb = nullptr;
int band_colours = 0;
bool start_fullscreen = false;
int chosen_scale = 0;

// Where the 320×240 screen lies on the surface: each of its pixels a square
// of `scale` surface pixels, from (offset_x, offset_y).
int window_scale = 1;
int scale = 1;
int offset_x = 0;
int offset_y = 0;
bool fullscreen = false;
// The console's screen: 8-bit palette pixels, the picture copied as it is and
// the palette handed over once per frame. A 200 MHz processor cannot afford a
// palette lookup per pixel; desktops get true colour instead.
bool palette_screen = false;
// There, each band colour is drawn with the palette entry nearest its light.
uint8_t band_entries[PALETTE_ENTRIES];
// The bands as last written to the console's surface, which keeps them (the
// picture's copy never touches them): unchanged bands cost a compare only.
uint8_t written_bands[2][SCREEN_WIDTH * PICTURE_TOP_LINE];
bool bands_written = false;  // since the mode was set
int desktop_w = 0;
int desktop_h = 0;
// The display palette as surface pixels, made again when it changes.
uint32_t palette_pixels[PALETTE_ENTRIES];
bool palette_stale = true;
// One screen line in surface pixels, before it is scaled.
uint32_t line_pixels[SCREEN_WIDTH];
bool cursor_shown = false;

// Ctrl-C and termination requests, turned into a quit press by the event pass.
// (SDL's own signal-to-quit-event path does not work with every video driver.)
volatile std::sig_atomic_t stop_signal = 0;
void (*screenshot_handler)() = nullptr;
void (*pointer_handler)(int event, int x, int y) = nullptr;
void on_stop_signal(int) { stop_signal = 1; }

constexpr const char* CAPTION = "Ombrolux";
// The console's framebuffer driver: no desktop, nothing else to share the processor with.
constexpr const char* CONSOLE_VIDEO_DRIVER = "fbcon";
constexpr const char* CONTROLLERS_VARIABLE = "SDL12COMPAT_USE_GAME_CONTROLLERS";
constexpr const char* SCALING_VARIABLE = "SDL12COMPAT_WINDOW_SCALING";
constexpr int MIN_WINDOW_SCALE = 2;
constexpr int PALETTE_BITS = 8;
constexpr uint32_t INPUT_POLL_MS = 10;
constexpr int TRUE_COLOUR_BITS = 32;
constexpr int BAND_LINES = PICTURE_TOP_LINE;
constexpr int BOTTOM_BAND_LINE = PICTURE_TOP_LINE + PICTURE_HEIGHT;

constexpr const char* MENU_DIRECTORY = "/usr/gp2x";
constexpr const char* MENU_PROGRAM = "/usr/gp2x/gp2xmenu";

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "ombrolux: %s: %s\n", what, SDL_GetError());
    SDL_Quit();
    std::exit(1);
}

void set_default_env(const char* name, const std::string& value) { setenv(name, value.c_str(), 0); }

bool on_console() {
    char name[32] = "";
    return SDL_VideoDriverName(name, sizeof name) && std::strcmp(name, CONSOLE_VIDEO_DRIVER) == 0;
}

// A 320×240 window is a postage stamp on a desktop: scale it by the largest
// whole factor that fits the desktop (or the one asked for), with sharp
// pixels. sdl12-compat scales a window (set_mode tells it by how much); a
// surface covering the screen is scaled here, as compat's fullscreen scale
// is not a whole one.
void choose_window_scale() {
    if (const SDL_VideoInfo* info = SDL_GetVideoInfo(); info && info->current_w > 0 && info->current_h > 0) {
        desktop_w = info->current_w;
        desktop_h = info->current_h;
    }
    int fit = MIN_WINDOW_SCALE;
    // Leave room for the window's frame and the desktop's panels.
    if (desktop_w > 0)
        fit = std::max(std::min(desktop_w * 9 / 10 / SCREEN_WIDTH, desktop_h * 9 / 10 / SCREEN_HEIGHT),
                       MIN_WINDOW_SCALE);
    const char* asked = std::getenv(SCALING_VARIABLE);
    const int from_env = asked ? std::atoi(asked) : 0;
    window_scale = chosen_scale > 0 ? chosen_scale : from_env > 0 ? from_env : fit;
    if (palette_screen) window_scale = 1;  // the screen is the console's own
}

#if OMBROLUX_X11_PLACEMENT
// The X window SDL draws in, with its display (none off X), SDL's lock on
// the display held while it lives (SDL's own threads share the display).
struct x_window {
    SDL_SysWMinfo info{};
    Display* display = nullptr;
    Window window = 0;
    x_window() {
        SDL_VERSION(&info.version);
        if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return;
        display = info.info.x11.display;
        window = info.info.x11.window;
        if (info.info.x11.lock_func) info.info.x11.lock_func();
    }
    ~x_window() {
        if (display && info.info.x11.unlock_func) info.info.x11.unlock_func();
    }
    x_window(const x_window&) = delete;
    x_window& operator=(const x_window&) = delete;
};

// Whether a window manager runs that takes the standard fullscreen request:
// it names itself on the root window and lists the request as supported.
bool window_manager_fullscreen() {
    const x_window w;
    if (!w.display) return true;  // not X: SDL knows best
    Display* d = w.display;
    const Window root = DefaultRootWindow(d);
    bool found = false;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    if (XGetWindowProperty(d, root, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        data && count == 1) {
        XFree(data);
        data = nullptr;
        const Atom supported = XInternAtom(d, "_NET_SUPPORTED", False);
        const Atom wanted = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
        if (XGetWindowProperty(d, root, supported, 0, 4096, False, XA_ATOM, &type, &format, &count, &after, &data) ==
                Success &&
            data) {
            const Atom* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == wanted;
        }
    }
    if (data) XFree(data);
    return found;
}

// Where the window stood on the root window before fullscreen, to go back to.
bool window_placed = false;
int window_x = 0, window_y = 0;

void remember_window_place() {
    const x_window w;
    window_placed = false;
    if (!w.display) return;
    Window child;
    window_placed =
        XTranslateCoordinates(w.display, w.window, DefaultRootWindow(w.display), 0, 0, &window_x, &window_y, &child);
}

// Moves the window's top-left corner to (x, y) of the root window.
void place_window(int x, int y) {
    const x_window w;
    if (!w.display) return;
    XMoveWindow(w.display, w.window, x, y);
    XRaiseWindow(w.display, w.window);
    XSync(w.display, False);
}
#else
bool window_manager_fullscreen() { return true; }
void remember_window_place() {}
void place_window(int, int) {}
bool window_placed = false;
int window_x = 0, window_y = 0;
#endif

// The console's screen, 320×240 palette pixels cleared to entry 0; false if
// SDL refused.
bool set_palette_mode() {
    SDL_Surface* s = SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, PALETTE_BITS, SDL_SWSURFACE);
    if (!s || s->format->BytesPerPixel != 1) return false;
    screen = s;
    palette_stale = true;
    bands_written = false;
    if (SDL_LockSurface(screen) < 0) return true;  // a software surface always locks
    for (int y = 0; y < screen->h; ++y)
        std::memset(static_cast<uint8_t*>(screen->pixels) + y * screen->pitch, 0, size_t(screen->w));
    SDL_UnlockSurface(screen);
    return true;
}

// Opens the surface for a window of the chosen scale, or one covering the
// screen: through the window manager's fullscreen where it has one, else as
// a window with no frame that is placed over the screen itself; false if
// SDL refused. The console has its own (set_palette_mode).
bool set_mode(bool full, bool by_manager = false) {
    if (palette_screen) return set_palette_mode();
    int w = SCREEN_WIDTH, h = SCREEN_HEIGHT;
    // Read by sdl12-compat at each mode set.
    setenv(SCALING_VARIABLE, full ? "1" : std::to_string(window_scale).c_str(), 1);
    Uint32 flags = SDL_SWSURFACE;
    if (full && desktop_w >= SCREEN_WIDTH && desktop_h >= SCREEN_HEIGHT) {
        w = desktop_w;
        h = desktop_h;
        flags |= by_manager ? SDL_FULLSCREEN : SDL_NOFRAME;
    } else {
        full = false;
    }
    SDL_Surface* s = SDL_SetVideoMode(w, h, TRUE_COLOUR_BITS, flags);
    if (!s || s->format->BytesPerPixel != sizeof(uint32_t)) return false;
    screen = s;
    fullscreen = full;
    scale = std::max(std::min(screen->w / SCREEN_WIDTH, screen->h / SCREEN_HEIGHT), 1);
    offset_x = (screen->w - SCREEN_WIDTH * scale) / 2;
    offset_y = (screen->h - SCREEN_HEIGHT * scale) / 2;
    palette_stale = true;
    if (SDL_LockSurface(screen) < 0) return true;  // a software surface always locks
    for (int y = 0; y < screen->h; ++y)
        std::fill_n(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(screen->pixels) + y * screen->pitch),
                    screen->w, SDL_MapRGB(screen->format, 0, 0, 0));
    SDL_UnlockSurface(screen);
    return true;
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

// A surface pixel to a pixel of the 320×240 screen, clamped to it.
void to_screen(int x, int y, int& sx, int& sy) {
    sx = std::clamp((x - offset_x) / scale, 0, SCREEN_WIDTH - 1);
    sy = std::clamp((y - offset_y) / scale, 0, SCREEN_HEIGHT - 1);
}

void pointer(int event, int x, int y) {
    if (!pointer_handler) return;
    int sx = 0, sy = 0;
    to_screen(x, y, sx, sy);
    pointer_handler(event, sx, sy);
}

// Line `y` of the band it lies in, or null (the picture's lines, or no band set).
const uint8_t* band_line(int y) {
    if (y < BAND_LINES) return top_band ? top_band + y * SCREEN_WIDTH : nullptr;
    if (y >= BOTTOM_BAND_LINE) return bottom_band ? bottom_band + (y - BOTTOM_BAND_LINE) * SCREEN_WIDTH : nullptr;
    return nullptr;
}

uint32_t band_pixel(uint8_t colour) {
    if (colour == 0 || colour >= band_colours) return palette_pixels[0];
    const uint8_t* c = band_rgb + 3 * colour;
    return SDL_MapRGB(screen->format, c[0], c[1], c[2]);
}

// Screen line `y` in surface pixels: a band's fixed colours, or the picture
// through the palette.
void make_line(int y, const uint8_t* source) {
    const uint8_t* band = band_line(y);
    if (y >= BAND_LINES && y < BOTTOM_BAND_LINE) {
        const uint8_t* row = source + (y - BAND_LINES) * SCREEN_WIDTH;
        for (int x = 0; x < SCREEN_WIDTH; ++x) line_pixels[x] = palette_pixels[row[x]];
        return;
    }
    if (!band) {
        std::fill_n(line_pixels, SCREEN_WIDTH, palette_pixels[0]);
        return;
    }
    // Few colours: look each up once per line run rather than per pixel.
    uint8_t last = band[0];
    uint32_t pixel = band_pixel(last);
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
        if (band[x] != last) pixel = band_pixel(last = band[x]);
        line_pixels[x] = pixel;
    }
}

}  // namespace

void choose_display(bool fullscreen_at_start, int window_scale_asked) {
    start_fullscreen = fullscreen_at_start;
    chosen_scale = window_scale_asked;
}

void open_display() {
    // A desktop pad numbers its buttons its own way: sdl12-compat presents
    // one it knows in the game-controller layout (read when SDL starts).
    set_default_env(CONTROLLERS_VARIABLE, "1");
    // Sharp pixels and presentation in step with the display: also read when
    // SDL starts (set later, a window came out smoothed).
    set_default_env("SDL12COMPAT_SCALE_METHOD", "nearest");
    set_default_env("SDL12COMPAT_SYNC_TO_VBLANK", "1");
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
    palette_screen = on_console();
    choose_window_scale();
    if (!set_mode(false)) fail("cannot open the 320x240 display");
    if (start_fullscreen) toggle_fullscreen();
    SDL_WM_SetCaption(CAPTION, nullptr);
    SDL_ShowCursor(0);
}

void close_display() { SDL_Quit(); }

uint32_t platform_ticks() { return SDL_GetTicks(); }

void platform_sleep(uint32_t ms) { SDL_Delay(ms); }

void set_screenshot_handler(void (*on_screenshot)()) { screenshot_handler = on_screenshot; }

void set_pointer_handler(void (*on_pointer)(int event, int x, int y)) { pointer_handler = on_pointer; }

void show_pointer(bool shown) {
    if (shown == cursor_shown) return;
    cursor_shown = shown;
    SDL_ShowCursor(shown ? 1 : 0);
}

void toggle_fullscreen() {
    if (palette_screen) return;  // the console's screen is always the whole screen
    if (!fullscreen) {
        const bool by_manager = window_manager_fullscreen();
        if (by_manager) window_placed = false;
        else remember_window_place();
        if (set_mode(true, by_manager)) {
            if (!by_manager) place_window(0, 0);
            return;
        }
    }
    // The window again, where it was (also when the screen cannot be covered).
    if (!set_mode(false)) fail("cannot open the 320x240 display");
    if (window_placed) place_window(window_x, window_y);
    window_placed = false;
}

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
                    toggle_fullscreen();
                } else if (event.key.keysym.sym == SDLK_F12) {
                    if (screenshot_handler) screenshot_handler();
                } else {
                    on_key(event.key.keysym.sym);
                }
                break;
            case SDL_MOUSEMOTION:
                pointer(POINTER_MOVE, event.motion.x, event.motion.y);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT)
                    pointer(event.type == SDL_MOUSEBUTTONDOWN ? POINTER_PRESS : POINTER_RELEASE, event.button.x,
                            event.button.y);
                break;
            case SDL_VIDEOEXPOSE:
                palette_stale = true;  // drawn whole at the next present
                break;
            case SDL_QUIT:  // window closed, or Ctrl-C
                on_key(SDLK_ESCAPE);
                break;
            default:
                break;
        }
    }
}

void wait_for_input(uint32_t ms) {
    // SDL 1.2 has no wait with a time limit; its own SDL_WaitEvent polls
    // every 10 ms as well.
    const uint32_t start = SDL_GetTicks();
    for (;;) {
        SDL_PumpEvents();
        SDL_Event pending;  // only looked at: poll_input takes it
        if (stop_signal || SDL_PeepEvents(&pending, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) > 0) return;
        const uint32_t waited = SDL_GetTicks() - start;
        if (waited >= ms) return;
        SDL_Delay(std::min(ms - waited, INPUT_POLL_MS));
    }
}

bool pad_in_controller_layout() {
    const char* wanted = std::getenv(CONTROLLERS_VARIABLE);
    const bool asked = wanted && (std::atoi(wanted) != 0 || std::strcmp(wanted, "true") == 0);
    return asked && joystick && SDL_JoystickNumButtons(joystick) == pad::CONTROLLER_BUTTONS;
}

bool frame_loop_free_running() { return on_console(); }

bool screen_outdated() { return palette_stale; }

void set_screen_bands(const uint8_t* top, const uint8_t* bottom, const uint8_t* rgb, int colours) {
    top_band = top;
    bottom_band = bottom;
    band_rgb = rgb;
    band_colours = rgb ? std::clamp(colours, 0, PALETTE_ENTRIES) : 0;
    palette_stale = true;
}

namespace {

// The console: the picture copied as it is, the bands through their few
// entries (written again only when they or their entries changed), and the
// palette handed over once per frame after the copy.
// SDL_SetColors redraws and presents the whole screen in both SDL 1.2
// implementations (sdl12-compat shows no other palette change), so a frame
// whose palette changed is already on screen and a flip would present it twice.
void present_in_palette(const uint8_t* source) {
    const bool palette_changed = take_palette_change() || palette_stale;
    bool entries_changed = false;
    if (palette_changed) {
        // Entry 0 for BAND_CLEAR and for bytes that are no band colour.
        uint8_t entries[PALETTE_ENTRIES] = {};
        if (band_colours > 1) match_by_light(display_palette, band_rgb + 3, band_colours - 1, entries + 1);
        entries_changed = std::memcmp(entries, band_entries, sizeof entries) != 0;
        std::memcpy(band_entries, entries, sizeof entries);
    }
    if (SDL_LockSurface(screen) < 0) {
        palette_stale = palette_stale || palette_changed;  // handed over with the next frame
        bands_written = bands_written && !entries_changed;
        return;  // nothing to draw on this frame
    }
    uint8_t* pixels = static_cast<uint8_t*>(screen->pixels);
    copy_frame_to_surface(pixels, screen->pitch, source);
    static constexpr uint8_t NO_BAND[sizeof written_bands[0]] = {};  // entry 0 throughout
    for (const int first : {0, BOTTOM_BAND_LINE}) {
        const uint8_t* band = band_line(first) ? band_line(first) : NO_BAND;
        uint8_t* written = written_bands[first == 0 ? 0 : 1];
        if (bands_written && !entries_changed && std::memcmp(band, written, sizeof NO_BAND) == 0) continue;
        for (int y = 0; y < BAND_LINES; ++y) {
            uint8_t* out = pixels + (first + y) * screen->pitch;
            const uint8_t* in = band + y * SCREEN_WIDTH;
            for (int x = 0; x < SCREEN_WIDTH; ++x) out[x] = band_entries[in[x]];
        }
        std::memcpy(written, band, sizeof NO_BAND);
    }
    bands_written = true;
    SDL_UnlockSurface(screen);
    if (palette_changed) {
        SDL_Color colours[PALETTE_ENTRIES];
        for (int i = 0; i < PALETTE_ENTRIES; ++i)
            colours[i] = {display_palette[3 * i], display_palette[3 * i + 1], display_palette[3 * i + 2], 0};
        SDL_SetColors(screen, colours, 0, PALETTE_ENTRIES);
        palette_stale = false;
        return;
    }
    SDL_Flip(screen);
}

}  // namespace

void present_frame(const uint8_t* source) {
    if (!source) return;  // nothing drawn yet
    if (palette_screen) {
        present_in_palette(source);
        return;
    }
    if (take_palette_change() || palette_stale) {
        for (int i = 0; i < PALETTE_ENTRIES; ++i)
            palette_pixels[i] = SDL_MapRGB(screen->format, display_palette[3 * i], display_palette[3 * i + 1],
                                           display_palette[3 * i + 2]);
        palette_stale = false;
    }
    if (SDL_LockSurface(screen) < 0) return;  // nothing to draw on this frame
    uint8_t* pixels = static_cast<uint8_t*>(screen->pixels);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        make_line(y, source);
        uint8_t* first = pixels + (offset_y + y * scale) * screen->pitch;
        uint32_t* out = reinterpret_cast<uint32_t*>(first) + offset_x;
        if (scale == 1) {
            std::copy_n(line_pixels, SCREEN_WIDTH, out);
        } else {
            for (int x = 0; x < SCREEN_WIDTH; ++x, out += scale) std::fill_n(out, scale, line_pixels[x]);
        }
        const size_t bytes = size_t(SCREEN_WIDTH * scale) * sizeof(uint32_t);
        for (int r = 1; r < scale; ++r)
            std::memcpy(first + r * screen->pitch + offset_x * sizeof(uint32_t), first + offset_x * sizeof(uint32_t),
                        bytes);
    }
    SDL_UnlockSurface(screen);
    SDL_Flip(screen);
}

void exit_to_menu() {
    SDL_Quit();
    // The menu program expects its own folder as the working directory; a
    // failed chdir still leaves the exec to try.
    [[maybe_unused]] const int changed = chdir(MENU_DIRECTORY);
    execl(MENU_PROGRAM, MENU_PROGRAM, static_cast<char*>(nullptr));
}
