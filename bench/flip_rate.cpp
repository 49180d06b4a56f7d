// Frame-rate probe for the real program: preloaded into it, it counts
// SDL_Flip calls and prints the frames shown in every wall-clock second to
// stderr at exit.  LD_PRELOAD=build/bench/libflip_rate.so build/runner/ombrolux
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <vector>

struct SDL_Surface;

namespace {

using flip_fn = int (*)(SDL_Surface*);
using clock_type = std::chrono::steady_clock;

struct flip_counter {
    clock_type::time_point first{};
    std::vector<int> per_second;
    ~flip_counter() {
        for (size_t s = 0; s < per_second.size(); ++s) std::fprintf(stderr, "second %zu: %d frames\n", s, per_second[s]);
    }
};

flip_counter counter;

}  // namespace

extern "C" int SDL_Flip(SDL_Surface* surface) {
    static const flip_fn real_flip = reinterpret_cast<flip_fn>(dlsym(RTLD_NEXT, "SDL_Flip"));
    const auto now = clock_type::now();
    if (counter.per_second.empty()) counter.first = now;
    const auto second = size_t(std::chrono::duration_cast<std::chrono::seconds>(now - counter.first).count());
    if (counter.per_second.size() <= second) counter.per_second.resize(second + 1);
    ++counter.per_second[second];
    return real_flip(surface);
}
