// Levels and the live line of ombrolux-modplay.
#include "tools/modplay/live_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int VOLUME_FULL = 64;
constexpr int FRAC_BITS = 32;

// Covers from up to but not including to; an empty range gives 0. Widening to int first lets -128
// count as 128.
int byte_peak(const int8_t* data, uint32_t from, uint32_t to) {
    int peak = 0;
    for (uint32_t k = from; k < to; ++k) peak = std::max(peak, std::abs(int(data[k])));
    return peak;
}

}  // namespace

// Looks back from where the voice stands now, so it belongs after the frames have been mixed. The
// result runs from 0 to 128, scaled by the volume.
int voice_peak(const pt_voice& v, int frames) {
    if (!v.data || v.length == 0 || v.stopped || v.volume <= 0) return 0;
    // Sample bytes the voice went through: the step times the frames, at
    // least the one point it stands on.
    const uint64_t covered =
        std::max<uint64_t>(1, uint64_t(v.step) * uint64_t(frames) + ((uint64_t(v.stepfrac) * uint64_t(frames)) >> FRAC_BITS));
    const uint32_t end = std::min(v.pos + 1, v.length);
    const bool in_loop = v.looping && v.loopend > v.loopstart && v.pos >= v.loopstart;
    if (!in_loop || covered <= end - v.loopstart) {
        // A voice that has covered more than lies behind it starts at byte 0, which also keeps the
        // subtraction from wrapping.
        const uint32_t from = covered >= end ? 0 : uint32_t(end - covered);
        return byte_peak(v.data, from, end) * std::min(v.volume, VOLUME_FULL) / VOLUME_FULL;
    }
    // The voice came round its loop on the way here: the start of the loop up
    // to where it stands, and the end of the loop before that.
    int peak = byte_peak(v.data, v.loopstart, end);
    const uint64_t loop = v.loopend - v.loopstart;
    const uint64_t rest = covered - (end - v.loopstart);
    const uint32_t loop_end = std::min(v.loopend, v.length);
    // With a loop from 20 to 60, pos 49 and 35 bytes covered, 30 lie in 20..49 and the other 5 in
    // 55..59. A rest of a whole loop or more takes in the full loop.
    const uint32_t from = rest >= loop ? v.loopstart : uint32_t(v.loopend - rest);
    peak = std::max(peak, byte_peak(v.data, std::min(from, loop_end), loop_end));
    return peak * std::min(v.volume, VOLUME_FULL) / VOLUME_FULL;
}

// A level jumps up to a new peak at once but sinks at a steady rate, never below 0. With seconds
// at 0, as when paused, it doesn't sink.
void meter_update(level_meter& m, const int* peaks, int channels, double seconds) {
    const double fall = LEVEL_FALL_PER_SECOND * seconds;
    for (int c = 0; c < channels && c < MAX_VOICES; ++c)
        m.shown[c] = std::max(double(peaks[c]) / LEVEL_FULL, std::max(0.0, m.shown[c] - fall));
}

// Works in half cells: level 0.5 over 5 cells is 5 halves, drawn as "==-" and two spaces. The
// width is the same at every level, so the line doesn't shift.
std::string level_bar(double level, int cells) {
    const int halves = int(std::lround(std::clamp(level, 0.0, 1.0) * 2 * cells));
    std::string bar(size_t(halves / 2), '=');
    if (halves % 2) bar += '-';
    bar.resize(size_t(cells), ' ');
    return bar;
}

std::string clock_text(uint64_t frames, int rate) {
    const double t = double(frames) / rate;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%04.1f", int(t) / 60, std::fmod(t, 60.0));
    return text;
}

std::vector<std::string> live_lines(const live_state& s, int width) {
    std::string line = clock_text(s.sample, s.rate);
    if (s.total != 0) line += " / " + clock_text(s.total, s.rate);
    char text[160];
    std::snprintf(text, sizeof text, "  order %d/%d  pattern %d  row %d  speed %d  tempo %d", s.order, s.orders,
                  s.pattern, s.row, s.speed, s.tempo);
    line += text;
    if (s.volume_db != 0) {
        std::snprintf(text, sizeof text, "  %+.0f dB", s.volume_db);
        line += text;
    }
    if (s.looping) line += "  loop";
    if (s.paused) line += "  paused";
    if (!s.names && s.channels > 0) {
        // Narrower bars where the terminal has no room for full ones.
        const int room = width - 1 - int(line.size()) - 3;
        const int cells = std::clamp(room / s.channels - 1, 1, BAR_CELLS);
        line += "  ";
        // Appended piece by piece: `"[" + string` (an insert at 0) trips GCC 12's
        // false -Wrestrict at -O3.
        for (int c = 0; c < s.channels; ++c) {
            line += c == 0 ? '[' : '|';
            line += level_bar(s.levels[c], cells);
        }
        line += "]";
    }
    std::vector<std::string> lines{line};
    if (s.names)
        for (int c = 0; c < s.channels; ++c) {
            std::snprintf(text, sizeof text, "  %2d [", c + 1);
            std::string named = text;
            named += level_bar(s.levels[c], BAR_CELLS);
            named += "] ";
            named += (*s.names)[size_t(c)];
            lines.push_back(named);
        }
    for (std::string& l : lines)
        if (width > 1 && l.size() >= size_t(width)) l.resize(size_t(width - 1));
    return lines;
}
