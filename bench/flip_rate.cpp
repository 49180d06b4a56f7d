// Frame-rate probe for the real program: preloaded into it, it counts the
// frames presented (SDL_Flip, or SDL_SetColors, which presents a frame whose
// palette changed) and prints the frames shown in every wall-clock second to
// stderr at exit.  LD_PRELOAD=build/bench/libflip_rate.so build/app/desktop/ombrolux
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <vector>

struct SDL_Surface;
struct SDL_Color;

namespace {

using flip_fn = int (*)(SDL_Surface*);
using set_colors_fn = int (*)(SDL_Surface*, SDL_Color*, int, int);
using clock_type = std::chrono::steady_clock;

struct flip_counter {
    clock_type::time_point first{};
    std::vector<int> per_second;
    ~flip_counter() {
        for (size_t s = 0; s < per_second.size(); ++s) std::fprintf(stderr, "second %zu: %d frames\n", s, per_second[s]);
    }
};

flip_counter counter;

void count_frame() {
    const auto now = clock_type::now();
    if (counter.per_second.empty()) counter.first = now;
    const auto second = size_t(std::chrono::duration_cast<std::chrono::seconds>(now - counter.first).count());
    if (counter.per_second.size() <= second) counter.per_second.resize(second + 1);
    ++counter.per_second[second];
}

}  // namespace

extern "C" int SDL_Flip(SDL_Surface* surface) {
    static const flip_fn real_flip = reinterpret_cast<flip_fn>(dlsym(RTLD_NEXT, "SDL_Flip"));
    count_frame();
    return real_flip(surface);
}

extern "C" int SDL_SetColors(SDL_Surface* surface, SDL_Color* colours, int first, int count) {
    static const set_colors_fn real_set_colors =
        reinterpret_cast<set_colors_fn>(dlsym(RTLD_NEXT, "SDL_SetColors"));
    count_frame();
    return real_set_colors(surface, colours, first, count);
}
