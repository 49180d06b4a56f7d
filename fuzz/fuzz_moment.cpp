// Fuzz target: the moment parser that reads --at, --from and --until and the
// page's links. Whatever it accepts must come back the same through the name
// it gives the moment (the stills' file names); whatever it refuses it says why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runner/time/moment.h"

namespace {

bool same(const moment& a, const moment& b) {
    return a.is_time == b.is_time && a.position == b.position && a.ms == b.ms &&
           (a.scene == b.scene || (a.scene && b.scene && std::strcmp(a.scene, b.scene) == 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    moment m;
    std::string reason;
    if (!parse_moment(text, m, reason)) {
        if (reason.empty()) std::abort();
        return 0;
    }
    if (m.is_time ? m.ms < 0 || m.ms > MAX_MOMENT_MS : m.position < 0 || m.position > MAX_POSITION) std::abort();
    moment again;
    if (!parse_moment(moment_name(m), again, reason) || !same(m, again)) std::abort();
    return 0;
}
