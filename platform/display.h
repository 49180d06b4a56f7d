// The display, the clock, the buttons and the way out to the menu program:
// everything the runner needs of SDL, behind calls as small as its use.
#pragma once
#include <cstdint>

// Brings up SDL (video, timer and joystick together; audio on its own, so a
// missing audio device never takes the picture down), opens joystick 0 and the
// 320×240 display with the caption and no cursor, and clears it. On a
// desktop the screen is drawn in true colour, so the bands can keep fixed
// colours while the picture goes through its palette; fullscreen is scaled
// here, by a whole factor with black around it. The console's screen is
// 8-bit palette pixels, the picture copied as it is. Without
// a display (SDL fell back to a driver that shows nothing, and SDL_VIDEODRIVER
// chose none) it prints one line to stderr and exits with status 1.
void open_display();

// SDL_Quit, for a start-up that gives up after open_display.
void close_display();

// Milliseconds since SDL started.
uint32_t platform_ticks();

// Gives up the processor for about `ms` milliseconds.
void platform_sleep(uint32_t ms);

// F12 calls this handler while input is polled (the picture on screen is
// still the last one shown then).
void set_screenshot_handler(void (*on_screenshot)());

// Shows a 320×200 picture on screen lines 20..219, with the display palette
// when it has changed.
void present_frame(const uint8_t* source);

// ----- The desktop program's additions (the browser has its own) -----

// Before open_display: start in fullscreen, and a whole-number window scale
// (0: the largest that fits the desktop, or SDL12COMPAT_WINDOW_SCALING).
// Options win over the environment variables.
void choose_display(bool fullscreen, int scale);

// Drains pending events: every key press to on_key (as SDL 1.2 numbers its
// key symbols; closing the window or Ctrl-C arrive as Escape), every pad
// button press to on_pad, and the mouse to the pointer handler. F11,
// Alt+Enter and F12 are handled here.
void poll_input(void (*on_key)(int key), void (*on_pad)(int button));

// Sleeps until an event is pending (or Ctrl-C came), at most `ms`
// milliseconds; poll_input takes it.
void wait_for_input(uint32_t ms);

// Whether the next present_frame must show the screen anew though the frame
// and the bands are the ones shown last (the mode was set again, or the
// window was uncovered).
bool screen_outdated();

// The mouse's moves, presses and releases of its first button (a
// pointer_event), at a pixel of the 320×240 screen (clamped to it), as
// poll_input drains them.
void set_pointer_handler(void (*on_pointer)(int event, int x, int y));

// Shows or hides the mouse's cursor over the window.
void show_pointer(bool shown);

// Fullscreen on or off (F11 and Alt+Enter do the same): the screen covered,
// the picture at the largest whole scale with black around it; off again,
// the window as it was. Nothing on the console.
void toggle_fullscreen();

// Whether joystick 0 numbers its buttons in the game-controller layout
// (a mapping is known for it) rather than with the raw numbers of the console.
bool pad_in_controller_layout();

// Whether the frame loop runs free: on the console, where flipping is cheap
// and nothing else runs; a desktop wants the frames paced to its display.
bool frame_loop_free_running();

// What present_frame shows on lines 0..19 and 220..239 (320 bytes a line),
// until changed: each byte one of `colours` colours of `rgb` (3 bytes each,
// fixed whatever the palette), 0 the display palette's entry 0. Null leaves
// entry 0 there. The console, which has only the palette, draws each colour
// with the entry nearest it in light.
void set_screen_bands(const uint8_t* top, const uint8_t* bottom, const uint8_t* rgb, int colours);

// SDL_Quit, then replaces the process with the console's menu program.
// Returns only when the menu program could not be started.
void exit_to_menu();
