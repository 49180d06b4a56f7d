// The keys of ombrolux-modplay while it plays: what the terminal sends for
// each key, and what each key does to the player. No terminal and no sound
// device are needed here, so both halves are tested on their own.
#pragma once
#include <cstddef>
#include <cstdint>

enum class key_action {
    none,
    pause,           // space: pause or resume
    seek_back,       // left arrow: 10 s back
    seek_forward,    // right arrow: 10 s on
    previous_order,  // up arrow or [
    next_order,      // down arrow or ]
    volume_up,       // + (or =, the same key without shift)
    volume_down,     // -
    toggle_loop,     // l: loop the whole song, or stop at its end
    quit,            // q or Escape
};

// Reads the first key in `bytes` (what one read from the terminal gave).
// Returns how many bytes it took (at least 1 when count > 0); unknown keys and
// escape sequences are taken whole as key_action::none.
size_t decode_key(const char* bytes, size_t count, key_action& action);

constexpr int SEEK_STEP_SECONDS = 10;
constexpr double VOLUME_STEP_DB = 1;
constexpr double VOLUME_LIMIT_DB = 48;

// Where the song stands when a key is pressed.
struct player_view {
    uint64_t sample;              // output frame being played
    int order;                    // order position being played
    uint64_t end;                 // frame the song ends at; 0 when it plays for ever
    int rate;
    int orders;                   // order positions in the song
    const int64_t* order_start;   // first frame of each order position, -1 if never played
};

// What the player does: the state a key changes and the requests it makes.
struct player_state {
    bool paused = false;
    bool looping = false;
    bool quit = false;
    double volume_db = 0;
    int64_t seek_to = -1;         // a frame to seek to, -1 for none (the host clears it)
};

void apply_key(player_state& state, key_action action, const player_view& view);
