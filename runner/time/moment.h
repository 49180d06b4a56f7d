// A moment of the demo as the user names it on the command line: a song
// position (order × 100 + row, as the frame log shows it), a time since the
// start ("1:30", "95.5s", "1:02:03.25") or a scene by name ("forest": the
// position its chapter starts at).
#pragma once
#include <string>

struct moment {
    bool is_time = false;
    int position = 0;  // when !is_time
    int ms = 0;        // when is_time: milliseconds since the demo's start
    const char* scene = nullptr;  // the chapter's name when named so (a position moment)
};

constexpr int MAX_POSITION = 100000;
constexpr int MAX_MOMENT_MS = 24 * 60 * 60 * 1000;

// False with the reason when `text` is neither a whole position, a time nor a scene's name.
bool parse_moment(const std::string& text, moment& m, std::string& reason);

// A file-name form of the moment: "232" for a position, "95.5s" for a time,
// the name for a scene.
std::string moment_name(const moment& m);

// True once the frame at this position and elapsed time has reached the moment.
inline bool moment_reached(const moment& m, int position, int elapsed_ms) {
    return m.is_time ? elapsed_ms >= m.ms : position >= m.position;
}
