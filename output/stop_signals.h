// The one way every tool ends on a signal. A signal that would end the
// program (SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1/2, the
// CPU and file-size limits, the timers, the real-time signals...) runs the
// hooks a tool registered (stopping ffmpeg, giving the terminal back),
// removes every partial output file (output/output_file.h) and ends the
// program with 128 + the signal's number, as a shell reports it. A crash
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS) runs the same clean-up
// and then goes on as it would have (the default action, or a sanitizer's
// report). SIGKILL and SIGSTOP cannot be caught; SIGHUP stays ignored where
// the program was started with it ignored (nohup).
#pragma once
#include <csignal>

// Something to do first when a signal ends the program; it must be safe in a
// signal handler. At most four; each is kept once however often it is given.
void stop_signals_hook(void (*hook)());

// Installs the handler described above.
void stop_signals_catch();

// For a program that must stop its own way (close its sound device, say what
// it played): a stop signal only sets `caught` to its number; the program
// looks at it and ends with stop_signals_exit. A second signal ends it at
// once. Crashes are handled as above.
void stop_signals_defer(volatile std::sig_atomic_t* caught);

// Runs the hooks, removes the partial files and ends with 128 + `signal`.
[[noreturn]] void stop_signals_exit(int signal);

// The stop signals (not the crashes), for blocking them around work a
// handler must not see half done.
void stop_signals_set(sigset_t* set);
