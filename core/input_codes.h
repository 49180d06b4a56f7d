// The numbers keys and pad buttons arrive as, shared by the viewer's tables
// (portable) and the platform that delivers the events.
#pragma once

// Key codes as SDL 1.2 numbers its key symbols (a stable, plain-number set;
// platform/display_sdl.cpp checks that they agree at compile time).
namespace key {
constexpr int TAB = 9;
constexpr int ESCAPE = 27;
constexpr int SPACE = 32;
constexpr int PLUS = 43;
constexpr int COMMA = 44;
constexpr int MINUS = 45;
constexpr int PERIOD = 46;
constexpr int EQUALS = 61;
constexpr int LEFT_BRACKET = 91;
constexpr int RIGHT_BRACKET = 93;
constexpr int L = 108;
constexpr int Q = 113;
constexpr int X = 120;
constexpr int KEYPAD_MINUS = 269;
constexpr int KEYPAD_PLUS = 270;
constexpr int UP = 273;
constexpr int DOWN = 274;
constexpr int RIGHT = 275;
constexpr int LEFT = 276;
constexpr int HOME = 278;
constexpr int PAGE_UP = 280;
constexpr int PAGE_DOWN = 281;
}  // namespace key

// What the mouse did, at a pixel of the 320×240 screen.
enum pointer_event { POINTER_MOVE, POINTER_PRESS, POINTER_RELEASE };

// Joystick 0's buttons as the console numbers them (the few the demo binds).
namespace console_button {
constexpr int B = 13;
constexpr int X = 14;
constexpr int VOLUME_UP = 16;
constexpr int VOLUME_DOWN = 17;
}  // namespace console_button

// Joystick 0's buttons in the game-controller layout (A B X Y Back Guide
// Start, sticks, shoulders, D-pad up down left right).
namespace pad {
constexpr int A = 0;
constexpr int B = 1;
constexpr int X = 2;
constexpr int Y = 3;
constexpr int BACK = 4;
constexpr int GUIDE = 5;
constexpr int START = 6;
constexpr int LEFT_SHOULDER = 9;
constexpr int RIGHT_SHOULDER = 10;
constexpr int DPAD_UP = 11;
constexpr int DPAD_DOWN = 12;
constexpr int DPAD_LEFT = 13;
constexpr int DPAD_RIGHT = 14;
// Buttons a pad in the controller layout reports.
constexpr int CONTROLLER_BUTTONS = 21;
}  // namespace pad
