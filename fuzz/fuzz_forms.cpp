// Fuzz target: the module forms the player rewrites before loading (the
// eight-channel "M.K." told by its size, "FLT8" halves joined, odd channel
// counts padded, the 15-sample form refused), then the rewritten bytes
// through the loader and a short play.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_song.h"
#include "sound/pt_driver.h"
#include "sound/loader.h"
#include "tools/modplay/module_forms.h"

namespace {

constexpr int TICKS = 1000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    const module_form form = recognise_form(bytes);
    const int odd = odd_channel_count(bytes);
    if ((form == module_form::odd_channels) != (odd != 0)) std::abort();
    int channels = 0;  // what the rewritten module must load with
    const std::vector<uint8_t> before = bytes;
    switch (form) {
    case module_form::plain:
        break;
    case module_form::fifteen_samples:
        return 0;  // refused by name
    case module_form::eight_channel_mk:
        mark_eight_channels(bytes);
        if (bytes.size() != size) std::abort();
        channels = 8;
        break;
    case module_form::split_eight:
        if (!join_split_patterns(bytes)) {
            if (bytes != before) std::abort();  // a refusal leaves the bytes as they were
            return 0;
        }
        if (bytes.size() != size) std::abort();
        channels = 8;
        break;
    case module_form::odd_channels:
        if (!pad_odd_channels(bytes)) {
            if (bytes != before) std::abort();
            return 0;
        }
        channels = odd + 1;
        break;
    }
    const auto module = fuzz_load_module(bytes.data(), bytes.size(), OUTPUT_RATE_16_BIT);
    if (!module) return 0;
    if (channels != 0 && loaded_song.channels != channels) std::abort();
    fuzz_play_ticks(TICKS);
    return 0;
}
