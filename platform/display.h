// The display, the clock, the buttons and the way out to the menu program:
// everything the runner needs of SDL, behind calls as small as its use.
#pragma once
#include <cstdint>

// Brings up SDL (video, timer and joystick together; audio on its own, so a
// missing audio device never takes the picture down), opens joystick 0 and the
// 320×240 8-bit display with the caption and no cursor, and clears it. Without
// a display (SDL fell back to a driver that shows nothing, and SDL_VIDEODRIVER
// chose none) it prints one line to stderr and exits with status 1.
void open_display();

// SDL_Quit, for a start-up that gives up after open_display.
void close_display();

// Milliseconds since SDL started.
uint32_t platform_ticks();

// Gives up the processor for about `ms` milliseconds.
void platform_sleep(uint32_t ms);

// Drains pending events; every button-down (or key mapped onto a button, or a
// window-close request as button 13) is handed to on_button.
void poll_buttons(void (*on_button)(int button));

// F12 calls this handler during poll_buttons (the picture on screen is still
// the last one shown then).
void set_screenshot_handler(void (*on_screenshot)());

// Shows a 320×200 picture on screen lines 20..219, with the display palette
// when it has changed.
void present_frame(const uint8_t* source);

// SDL_Quit, then replaces the process with the console's menu program.
// Returns only when the menu program could not be started.
void exit_to_menu();
