// Mono or stereo PCM WAV files written through a temporary file that only becomes the
// named file once complete, so a failed render leaves nothing behind.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct wav_writer {
    std::string path;       // the file asked for
    std::string temp_path;  // where the samples go until wav_finish
    FILE* file = nullptr;
    int rate = 0;
    int bytes_per_sample = 0;
    int channels = 1;       // samples per frame, interleaved
    uint64_t data_bytes = 0;
};

// Opens the temporary file beside `path` and writes a provisional header. On
// failure returns false with the reason in `error`.
bool wav_open(wav_writer& w, const std::string& path, int rate, int bytes_per_sample, std::string& error,
              int channels = 1);
// Appends `count` frames already in WAV order (little-endian 16-bit signed or
// unsigned 8-bit, channels interleaved).
bool wav_write(wav_writer& w, const uint8_t* samples, size_t count, std::string& error);
// Completes the header and gives the file its name.
bool wav_finish(wav_writer& w, std::string& error);
// Removes the temporary file.
void wav_abandon(wav_writer& w);
