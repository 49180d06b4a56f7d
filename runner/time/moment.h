// A moment of the demo as the user names it on the command line or in a
// link: a song position (order × 100 + row, as the frame log shows it), a
// time since the start ("1:30", "95.5s", "1:02:03.25") or a scene by name
// ("forest": the position its chapter starts at). The one parser for the
// tools, the desktop and the page.
#pragma once
#include <cstdint>
#include <string>

struct song_map;

struct moment {
    bool is_time = false;
    int position = 0;  // when !is_time
    int ms = 0;        // when is_time: milliseconds since the demo's start
    const char* scene = nullptr;  // the chapter's name when named so (a position moment)
};

constexpr int MAX_POSITION = 100000;
constexpr int MAX_MOMENT_MS = 24 * 60 * 60 * 1000;

// What a bare number means: the tools read "232" as a song position; a link
// reads it as seconds (the W3C Media Fragments convention, "#t=232" or
// "#t=npt:232.5").
enum class bare_number { position, seconds };

// False with the reason when `text` is neither a whole position (rows 0..63),
// a time nor a scene's name.
bool parse_moment(const std::string& text, moment& m, std::string& reason,
                  bare_number bare = bare_number::position);

// A link's form of `ms`: "1:42.6", "0:05", "1:02:03.2"; cut to tenths (never
// later than the moment), and read back by parse_moment as a time.
std::string moment_link(int ms);

// A file-name form of the moment: "232" for a position, "95.5s" for a time,
// the name for a scene.
std::string moment_name(const moment& m);

// True once the frame at this position and elapsed time has reached the moment.
inline bool moment_reached(const moment& m, int position, int elapsed_ms) {
    return m.is_time ? elapsed_ms >= m.ms : position >= m.position;
}

// The millisecond of the live grid (one frame a millisecond) at which the
// moment named by `text` stands, or -1 with the reason when it does not parse
// or lies outside the demo (at its end or past it: refused, never wrapped).
int64_t moment_ms_in(const song_map& map, const std::string& text, bare_number bare, std::string& reason);
