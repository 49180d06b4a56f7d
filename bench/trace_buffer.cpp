// Preloaded into qemu-user (not into the program it runs: `-U LD_PRELOAD`),
// it lets qemu's log file fill a large buffer instead of writing each line
// with its own system call, which more than triples the speed of an
// instruction-counting run. Streams 0-2 keep their own buffering. qemu ends
// the program with the exit_group system call, which skips the C library's
// flushing, so the log is flushed just before it.
#include <dlfcn.h>
#include <sys/syscall.h>

#include <cstdarg>
#include <cstdio>

namespace {

constexpr size_t LOG_BUFFER_BYTES = size_t(1) << 22;
char log_buffer[LOG_BUFFER_BYTES];
bool log_buffer_taken = false;

FILE* log_file = nullptr;

bool is_log(FILE* f) { return f != nullptr && fileno(f) > 2; }

using fflush_fn = int (*)(FILE*);
fflush_fn real_fflush() {
    static const auto real = reinterpret_cast<fflush_fn>(dlsym(RTLD_NEXT, "fflush"));
    return real;
}

}  // namespace

extern "C" int setvbuf(FILE* f, char* buf, int mode, size_t size) {
    using setvbuf_fn = int (*)(FILE*, char*, int, size_t);
    static const auto real = reinterpret_cast<setvbuf_fn>(dlsym(RTLD_NEXT, "setvbuf"));
    if (is_log(f) && !log_buffer_taken) {
        log_buffer_taken = true;
        return real(f, log_buffer, _IOFBF, LOG_BUFFER_BYTES);
    }
    return real(f, buf, mode, size);
}

// qemu flushes its log after every line; the buffer is written when full
// and when the program exits.
extern "C" int fflush(FILE* f) {
    if (!is_log(f)) return real_fflush()(f);
    log_file = f;
    return 0;
}

extern "C" long syscall(long number, ...) {
    using syscall_fn = long (*)(long, ...);
    static const auto real = reinterpret_cast<syscall_fn>(dlsym(RTLD_NEXT, "syscall"));
    va_list args;
    va_start(args, number);
    long a[6];
    for (long& v : a) v = va_arg(args, long);
    va_end(args);
    if (number == SYS_exit_group && log_file != nullptr) real_fflush()(log_file);
    return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
