// The song: its patterns and the order in which they play.
#pragma once
#include <vector>

#include "assets/gen/music/module_format.h"

struct Song {
    std::vector<Pattern> patterns;  // PATTERN_COUNT of them
    std::vector<int> orders;        // SONG_LENGTH pattern numbers
};

Song compose_song();
