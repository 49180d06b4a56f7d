#include "runner/time/moment.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "core/time_units.h"
#include "runner/script/schedule.h"
#include "runner/time/seek.h"
#include "sound/loader.h"
#include "sound/songpos.h"

namespace {

constexpr int MAX_FRACTION_DIGITS = 3;  // milliseconds
constexpr int SECONDS_PER_MINUTE = 60;
constexpr int MS_PER_TENTH = 100;
const std::string NPT_PREFIX = "npt:";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits at text[at..]: their value (capped above `cap`) and how many there were.
int digits(const std::string& text, size_t& at, int64_t& value, int64_t cap) {
    const size_t start = at;
    value = 0;
    while (at < text.size() && is_digit(text[at])) {
        value = value * 10 + (text[at] - '0');
        if (value > cap) value = cap + 1;
        ++at;
    }
    return int(at - start);
}

// "S", "S.fff": seconds and an optional fraction, to milliseconds.
bool seconds_field(const std::string& text, size_t& at, int64_t& ms, int64_t cap) {
    int64_t whole = 0;
    if (digits(text, at, whole, cap) == 0) return false;
    int64_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        int64_t f = 0;
        const int n = digits(text, at, f, 1000000000);
        if (n == 0 || n > MAX_FRACTION_DIGITS) return false;
        fraction = f;
        for (int k = n; k < MAX_FRACTION_DIGITS; ++k) fraction *= 10;
    }
    ms = whole * MS_PER_SECOND + fraction;
    return true;
}

// The text as a reason quotes it, cut short.
std::string quoted(const std::string& text) {
    constexpr size_t LONGEST = 24;
    return "'" + (text.size() > LONGEST ? text.substr(0, LONGEST) + "…" : text) + "'";
}

std::string scene_names() {
    std::string names;
    for (const demo_chapter& c : demo_chapters) names += (names.empty() ? "" : ", ") + std::string(c.name);
    return names;
}

}  // namespace

bool parse_moment(const std::string& input, moment& m, std::string& reason, bare_number bare) {
    m = moment{};
    const bool link = bare == bare_number::seconds;
    // A link may name its time format, as Media Fragments allow ("npt:95.5").
    const std::string text = link && input.rfind(NPT_PREFIX, 0) == 0 ? input.substr(NPT_PREFIX.size()) : input;
    reason = link ? quoted(input) + " is neither a time (1:30, 95.5) nor a scene (" + scene_names() + ")"
                  : quoted(input) + " is neither a position (order × 100 + row), a time (1:30, 95.5s) nor a scene (" +
                        scene_names() + ")";
    if (const int chapter = chapter_named(text.c_str()); chapter >= 0) {
        m.position = demo_chapters[chapter].first_position;
        m.scene = demo_chapters[chapter].name;
        return true;
    }
    if (text.empty() || !is_digit(text[0])) return false;
    size_t at = 0;
    int64_t value = 0;
    digits(text, at, value, MAX_MOMENT_MS);
    if (at == text.size() && !link) {
        if (value > MAX_POSITION) {
            reason = "position " + quoted(text) + " is past " + std::to_string(MAX_POSITION);
            return false;
        }
        if (value % SONGPOS_ORDER_SCALE > LAST_ROW) {
            reason = "position " + quoted(text) + " names row " + std::to_string(value % SONGPOS_ORDER_SCALE) +
                     ": rows run 0.." + std::to_string(LAST_ROW);
            return false;
        }
        m.position = int(value);
        return true;
    }
    int64_t ms = 0;
    const bool seconds_alone = text.back() == 's' || (link && text.find(':') == std::string::npos);
    if (seconds_alone) {
        // "95.5s", or in a link "95.5": seconds alone.
        at = 0;
        const size_t end = text.back() == 's' ? text.size() - 1 : text.size();
        if (!seconds_field(text, at, ms, MAX_MOMENT_MS) || at != end) return false;
    } else {
        // "M:SS", "H:MM:SS", each with an optional fraction of a second.
        at = 0;
        int64_t fields[3] = {};
        int count = 0;
        for (;;) {
            if (count == 3) return false;
            const size_t field_start = at;
            int64_t v = 0;
            if (digits(text, at, v, MAX_MOMENT_MS) == 0) return false;
            if (at < text.size() && text[at] == ':') {
                fields[count++] = v;
                ++at;
                continue;
            }
            at = field_start;
            int64_t last = 0;
            if (!seconds_field(text, at, last, MAX_MOMENT_MS) || at != text.size()) return false;
            fields[count++] = last;
            break;
        }
        if (count < 2) return false;
        // Every field after the first counts up to 59 (the seconds to 59.999).
        if (fields[count - 1] >= SECONDS_PER_MINUTE * MS_PER_SECOND || (count == 3 && fields[1] >= SECONDS_PER_MINUTE))
            return false;
        ms = fields[count - 1];
        for (int k = count - 2, unit = SECONDS_PER_MINUTE; k >= 0; --k, unit *= SECONDS_PER_MINUTE)
            ms += fields[k] * unit * MS_PER_SECOND;
    }
    if (ms > MAX_MOMENT_MS) {
        reason = "time " + quoted(text) + " is past 24 hours";
        return false;
    }
    m.is_time = true;
    m.ms = int(ms);
    return true;
}

std::string moment_name(const moment& m) {
    if (m.scene) return m.scene;
    if (!m.is_time) return std::to_string(m.position);
    std::string name = std::to_string(m.ms / MS_PER_SECOND);
    int fraction = m.ms % MS_PER_SECOND;
    if (fraction) {
        std::string digits3 = std::to_string(fraction + MS_PER_SECOND).substr(1);
        while (digits3.back() == '0') digits3.pop_back();
        name += "." + digits3;
    }
    return name + "s";
}

std::string moment_link(int ms) {
    ms = std::max(ms, 0);
    const int tenths = ms % MS_PER_SECOND / MS_PER_TENTH;
    const int seconds = ms / MS_PER_SECOND % SECONDS_PER_MINUTE;
    const int minutes = ms / MS_PER_SECOND / SECONDS_PER_MINUTE;
    char text[32];
    const int length =
        minutes >= SECONDS_PER_MINUTE
            ? std::snprintf(text, sizeof text, "%d:%02d:%02d", minutes / SECONDS_PER_MINUTE,
                            minutes % SECONDS_PER_MINUTE, seconds)
            : std::snprintf(text, sizeof text, "%d:%02d", minutes, seconds);
    // Written in place: GCC 12 at -O3 sees a false overlap in a string append here.
    if (tenths) std::snprintf(text + length, sizeof text - size_t(length), ".%d", tenths);
    return text;
}

int64_t moment_ms_in(const song_map& map, const std::string& text, bare_number bare, std::string& reason) {
    moment m;
    if (!parse_moment(text, m, reason, bare)) return -1;
    const int64_t ms = first_frame_at(map, m, LIVE_FPS);
    if (ms < 0 || ms >= live_end_ms(map)) {
        reason = quoted(text) + " is past the demo's end";
        return -1;
    }
    return ms;
}
