// Module files the sound system's loader does not read as they stand, told
// apart before loading so the tool can play them or name what they are.
#pragma once
#include <cstdint>
#include <vector>

enum class module_form {
    plain,            // as the loader reads it (or refuses it for a reason of its own)
    eight_channel_mk, // "M.K." over 8-channel patterns (converted from another tracker); the size tells
    fifteen_samples,  // the oldest form: 15 sample headers and no signature
    split_eight,      // "FLT8": each 8-channel pattern stored as two 4-channel halves, orders counting halves
    odd_channels,     // "TDZ1".."TDZ3", "1CHN".."9CHN", "11CH".."31CH": an odd channel count
};

// The channel count an odd-channel signature names (0 for any other).
int odd_channel_count(const std::vector<uint8_t>& bytes);

module_form recognise_form(const std::vector<uint8_t>& bytes);

// Rewrites a module of the eight-channel "M.K." form so the loader reads its
// patterns at their true width.
void mark_eight_channels(std::vector<uint8_t>& bytes);

// Rewrites a "FLT8" module into the plain 8-channel layout ("8CHN"): the two
// halves of each pattern interleaved row by row, the orders halved. The size
// does not change. False (bytes untouched) when the file does not hold every
// half its orders name.
bool join_split_patterns(std::vector<uint8_t>& bytes);

// Rewrites an odd-channel module with one more, empty, channel under the even
// signature the loader knows; the rows and their timing stay as they are.
// False (bytes untouched) when the file does not hold its patterns.
bool pad_odd_channels(std::vector<uint8_t>& bytes);
