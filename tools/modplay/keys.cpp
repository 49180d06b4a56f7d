// Key decoding and the player's reaction to each key.
#include "tools/modplay/keys.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char ESCAPE = '\x1b';

struct key_binding {
    const char* bytes;
    key_action action;
};

// Arrow keys come as "ESC [ x" or, in the terminal's application mode, "ESC O x".
constexpr key_binding bindings[] = {
    {" ", key_action::pause},
    {"\x1b[D", key_action::seek_back},       {"\x1bOD", key_action::seek_back},
    {"\x1b[C", key_action::seek_forward},    {"\x1bOC", key_action::seek_forward},
    {"\x1b[A", key_action::previous_order},  {"\x1bOA", key_action::previous_order},
    {"[", key_action::previous_order},
    {"\x1b[B", key_action::next_order},      {"\x1bOB", key_action::next_order},
    {"]", key_action::next_order},
    {"+", key_action::volume_up},            {"=", key_action::volume_up},
    {"-", key_action::volume_down},
    {"l", key_action::toggle_loop},          {"L", key_action::toggle_loop},
    {"q", key_action::quit},                 {"Q", key_action::quit},
};

// Length of the escape sequence at `bytes` (which starts with ESC and a
// second byte): CSI sequences end with a byte from @ to ~, SS3 ones after one byte.
size_t sequence_length(const char* bytes, size_t count) {
    if (bytes[1] == 'O') return std::min<size_t>(3, count);
    size_t n = 2;
    while (n < count && !(bytes[n] >= '@' && bytes[n] <= '~')) ++n;
    return std::min(n + 1, count);
}

}  // namespace

size_t decode_key(const char* bytes, size_t count, key_action& action) {
    action = key_action::none;
    if (count == 0) return 0;
    for (const key_binding& b : bindings) {
        const size_t n = std::strlen(b.bytes);
        if (n <= count && std::memcmp(bytes, b.bytes, n) == 0) {
            action = b.action;
            return n;
        }
    }
    if (bytes[0] != ESCAPE) return 1;
    // Escape alone (nothing after it in the same read, or another key): quit.
    if (count == 1 || (bytes[1] != '[' && bytes[1] != 'O')) {
        action = key_action::quit;
        return 1;
    }
    return sequence_length(bytes, count);
}

namespace {

// The nearest order position in `step` direction from `order` that the song
// plays; -1 when there is none.
int64_t order_target(const player_view& v, int step) {
    for (int o = v.order + step; o >= 0 && o < v.orders; o += step)
        if (v.order_start[o] >= 0) return v.order_start[o];
    return -1;
}

}  // namespace

void apply_key(player_state& s, key_action action, const player_view& v) {
    const int64_t step = int64_t(SEEK_STEP_SECONDS) * v.rate;
    const int64_t at = int64_t(v.sample);
    // A seek forward never goes past the end of a song that has one.
    const auto clamp_end = [&](int64_t t) { return v.end != 0 ? std::min(t, int64_t(v.end)) : t; };
    switch (action) {
        case key_action::none: break;
        case key_action::pause: s.paused = !s.paused; break;
        case key_action::seek_back: s.seek_to = std::max<int64_t>(0, at - step); break;
        case key_action::seek_forward: s.seek_to = clamp_end(at + step); break;
        case key_action::previous_order:
        case key_action::next_order: {
            const int64_t t = order_target(v, action == key_action::next_order ? 1 : -1);
            if (t >= 0) s.seek_to = t;
            else if (action == key_action::previous_order) s.seek_to = 0;  // back to the start of the song
            break;
        }
        case key_action::volume_up: s.volume_db = std::min(s.volume_db + VOLUME_STEP_DB, VOLUME_LIMIT_DB); break;
        case key_action::volume_down: s.volume_db = std::max(s.volume_db - VOLUME_STEP_DB, -VOLUME_LIMIT_DB); break;
        case key_action::toggle_loop: s.looping = !s.looping; break;
        case key_action::quit: s.quit = true; break;
    }
}
