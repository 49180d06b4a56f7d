// The keyboard of a terminal for ombrolux-modplay: keys one at a time,
// without echo, and the terminal given back exactly as it was, whatever
// ends the program.
#pragma once
#include <cstddef>

// Puts standard input (a terminal) into key-at-a-time mode without echo and
// arranges for the saved settings to come back at exit, around a stop
// (Ctrl-Z), and on every signal that ends the program or crashes it (a hook
// of output/stop_signals.h, whose handler the program installs). Ctrl-C
// still sends SIGINT. False (nothing changed) when standard input is not a
// terminal.
bool keyboard_begin();
// Gives the terminal its settings back; safe to call twice and from a signal
// handler.
void keyboard_end();
// Reads what has been typed, without waiting; 0 when nothing.
size_t keyboard_read(char* bytes, size_t room);
// Columns of the terminal on standard error (80 when it does not say).
int terminal_width();
