#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes mono signed 16-bit PCM as a WAV file; the file appears only when
// complete. False with a reason.
bool write_wav(const std::string& path, const std::vector<int16_t>& samples, int rate, std::string* error);
