// Fuzz target: a module from outside bytes through the length-checked loader,
// then 2000 ticks of the replayer with the mixer producing the sound between
// them.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_song.h"
#include "sound/pt_driver.h"

namespace {

constexpr int TICKS = 2000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto module = fuzz_load_module(data, size, OUTPUT_RATE_16_BIT);
    if (module) fuzz_play_ticks(TICKS);
    return 0;
}
