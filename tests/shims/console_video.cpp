// Preloaded into the demo by tests/programs/xvfb_console.sh: whatever video
// driver SDL runs on (X under Xvfb) calls itself the console's framebuffer
// driver, so the demo takes the console's path on a desktop; and the calls
// that show the console's screen are written down, one line each, to the
// file OMBROLUX_VIDEO_LOG names: "mode W H BITS" for each mode set, "colours
// FIRST COUNT" for each palette hand-over, "flip" for each flip.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL/SDL.h>

namespace {

constexpr const char* CONSOLE_VIDEO_DRIVER = "fbcon";

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void log_line(const char* format, int a = 0, int b = 0, int c = 0) {
    const char* path = std::getenv("OMBROLUX_VIDEO_LOG");
    if (!path) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, format, a, b, c);
        std::fclose(f);
    }
}

}  // namespace

extern "C" {

char* SDL_VideoDriverName(char* name, int size) {
    static auto next = real<char* (*)(char*, int)>("SDL_VideoDriverName");
    if (!next || !next(name, size)) return nullptr;
    std::snprintf(name, size_t(size), "%s", CONSOLE_VIDEO_DRIVER);
    return name;
}

SDL_Surface* SDL_SetVideoMode(int width, int height, int bits, Uint32 flags) {
    static auto next = real<SDL_Surface* (*)(int, int, int, Uint32)>("SDL_SetVideoMode");
    log_line("mode %d %d %d\n", width, height, bits);
    return next ? next(width, height, bits, flags) : nullptr;
}

int SDL_SetColors(SDL_Surface* surface, SDL_Color* colours, int first, int count) {
    static auto next = real<int (*)(SDL_Surface*, SDL_Color*, int, int)>("SDL_SetColors");
    log_line("colours %d %d\n", first, count);
    return next ? next(surface, colours, first, count) : 0;
}

int SDL_Flip(SDL_Surface* surface) {
    static auto next = real<int (*)(SDL_Surface*)>("SDL_Flip");
    log_line("flip\n");
    return next ? next(surface) : -1;
}
}
