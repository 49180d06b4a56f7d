// Fuzz target: the one moment parser, as the tools read --at, --from and
// --until (a bare number is a song position) and as the page reads its links
// (a bare number is seconds): the first byte chooses, 's' for a link. What it
// accepts comes back the same through the name the tools give it (the
// stills' file names), a time through its link form (cut to tenths, never
// later); what it refuses it says why. The link's moment is then placed on
// the demo's own song map, which refuses what lies past the demo's end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runner/offline_demo.h"
#include "runner/time/moment.h"
#include "runner/time/seek.h"
#include "runner/time/song_map.h"

namespace {

constexpr int LINK_CUT_MS = 100;  // a link keeps tenths of a second

bool same(const moment& a, const moment& b) {
    return a.is_time == b.is_time && a.position == b.position && a.ms == b.ms &&
           (a.scene == b.scene || (a.scene && b.scene && std::strcmp(a.scene, b.scene) == 0));
}

const song_map& demo_map() {
    static song_map map;
    static const bool ready = [] {
        offline_demo demo;
        demo.keep_audio = false;
        if (!offline_start(demo, 1)) std::abort();
        build_song_map(map);
        return true;
    }();
    (void)ready;
    return map;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bare_number bare = data[0] == 's' ? bare_number::seconds : bare_number::position;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    moment m;
    std::string reason;
    if (!parse_moment(text, m, reason, bare)) {
        if (reason.empty()) std::abort();
        if (moment_ms_in(demo_map(), text, bare, reason) != -1) std::abort();
        return 0;
    }
    if (m.is_time ? m.ms < 0 || m.ms > MAX_MOMENT_MS : m.position < 0 || m.position > MAX_POSITION) std::abort();
    moment again;
    if (!parse_moment(moment_name(m), again, reason) || !same(m, again)) std::abort();
    if (m.is_time) {
        moment linked;
        if (!parse_moment(moment_link(m.ms), linked, reason, bare_number::seconds) || !linked.is_time ||
            linked.ms > m.ms || linked.ms <= m.ms - LINK_CUT_MS)
            std::abort();
    }
    const int64_t ms = moment_ms_in(demo_map(), text, bare, reason);
    if (ms < -1 || (ms == -1 && reason.empty()) || ms >= live_end_ms(demo_map())) std::abort();
    return 0;
}
