#include "output/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include "output/output_file.h"

namespace {

constexpr int EXIT_SIGNAL_BASE = 128;
constexpr int MAX_HOOKS = 4;

// Those whose default action ends the program and that arrive from outside.
constexpr int STOP_SIGNALS[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE,   SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU,
    SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL,
#if defined(SIGPWR)
    SIGPWR,
#endif
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
};
// Raised by the program's own faults (or abort()).
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS};

void (*volatile hooks[MAX_HOOKS])() = {};
volatile std::sig_atomic_t* deferred_to = nullptr;
struct sigaction before_crash[NSIG];

template <typename F>
void for_each_stop_signal(F f) {
    for (int s : STOP_SIGNALS) f(s);
#if defined(SIGRTMIN)
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) f(s);
#endif
}

void clean_up() {
    for (int k = 0; k < MAX_HOOKS; ++k)
        if (void (*hook)() = hooks[k]) hook();
    output_remove_partials();
}

extern "C" void on_stop(int signal) {
    if (deferred_to && *deferred_to == 0) {
        *deferred_to = signal;
        return;
    }
    stop_signals_exit(signal);
}

// After the clean-up the crash goes to whatever handled it before (the
// default action, or a sanitizer): a fault happens again as the handler
// returns; a crash signal sent from outside is sent once more.
extern "C" void on_crash(int signal, siginfo_t* info, void*) {
    clean_up();
    sigaction(signal, &before_crash[signal], nullptr);
    if (!info || info->si_code <= 0) raise(signal);
}

void install(volatile std::sig_atomic_t* caught) {
    deferred_to = caught;
    struct sigaction stop {};
    stop.sa_handler = on_stop;
    stop_signals_set(&stop.sa_mask);  // one clean-up at a time
    for_each_stop_signal([&](int s) {
        struct sigaction now {};
        if (s == SIGHUP && sigaction(s, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) return;
        sigaction(s, &stop, nullptr);
    });
    struct sigaction crash {};
    crash.sa_sigaction = on_crash;
    crash.sa_flags = SA_SIGINFO;
    stop_signals_set(&crash.sa_mask);
    for (int s : CRASH_SIGNALS) {
        struct sigaction previous {};
        if (sigaction(s, &crash, &previous) == 0 && previous.sa_sigaction != on_crash) before_crash[s] = previous;
    }
}

}  // namespace

void stop_signals_hook(void (*hook)()) {
    sigset_t set, old;
    stop_signals_set(&set);
    sigprocmask(SIG_BLOCK, &set, &old);
    for (int k = 0; k < MAX_HOOKS; ++k)
        if (hooks[k] == hook || hooks[k] == nullptr) {
            hooks[k] = hook;
            break;
        }
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

void stop_signals_catch() { install(nullptr); }

void stop_signals_defer(volatile std::sig_atomic_t* caught) { install(caught); }

void stop_signals_exit(int signal) {
    clean_up();
    _exit(EXIT_SIGNAL_BASE + signal);
}

void stop_signals_set(sigset_t* set) {
    sigemptyset(set);
    for_each_stop_signal([&](int s) { sigaddset(set, s); });
}
