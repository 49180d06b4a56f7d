// Raw keys on a POSIX terminal, restored on every way out.
#include "tools/modplay/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "output/stop_signals.h"

namespace {

constexpr int DEFAULT_COLUMNS = 80;

termios saved{};
volatile std::sig_atomic_t active = 0;

void restore() {
    if (active) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

void enter_raw() {
    termios raw = saved;
    raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

void on_continue(int);

// Ctrl-Z: the shell gets a normal terminal while the player is stopped...
void on_stop(int) {
    restore();
    std::signal(SIGTSTP, SIG_DFL);
    std::signal(SIGCONT, on_continue);
    std::raise(SIGTSTP);
}

// ...and the keys work again once it goes on.
void on_continue(int) {
    if (active) enter_raw();
    std::signal(SIGTSTP, on_stop);
}

}  // namespace

bool keyboard_begin() {
    // A player started in the background leaves the terminal to the shell.
    if (!isatty(STDIN_FILENO) || tcgetpgrp(STDIN_FILENO) != getpgrp() || tcgetattr(STDIN_FILENO, &saved) != 0)
        return false;
    active = 1;
    std::atexit(keyboard_end);
    // Every signal that ends the player, and every crash (in the audio thread
    // as much as anywhere), gives the terminal back first.
    stop_signals_hook(restore);
    std::signal(SIGTSTP, on_stop);
    std::signal(SIGCONT, on_continue);
    enter_raw();
    return true;
}

void keyboard_end() {
    restore();
    active = 0;
}

size_t keyboard_read(char* bytes, size_t room) {
    if (!active) return 0;
    const ssize_t n = read(STDIN_FILENO, bytes, room);
    return n > 0 ? size_t(n) : 0;
}

int terminal_width() {
    winsize w{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_col > 0) return w.ws_col;
    return DEFAULT_COLUMNS;
}
