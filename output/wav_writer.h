// Mono or stereo PCM WAV files, written as every tool's output is
// (output/output_file.h): a regular file appears only once complete, "-" is
// standard output, a device or FIFO is written in place. Where the header
// cannot be rewritten at the end (a pipe), its sizes say "unknown length"
// (0xFFFFFFFF), as streamed WAV files do.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "output/output_file.h"

struct wav_writer {
    output_file out;
    int rate = 0;
    int bytes_per_sample = 0;
    int channels = 1;       // samples per frame, interleaved
    uint64_t data_bytes = 0;
};

// Opens the output and writes a provisional header. On failure returns false
// with the reason in `error`.
bool wav_open(wav_writer& w, const std::string& path, int rate, int bytes_per_sample, std::string& error,
              int channels = 1);
// Appends `count` frames already in WAV order (little-endian 16-bit signed or
// unsigned 8-bit, channels interleaved).
bool wav_write(wav_writer& w, const uint8_t* samples, size_t count, std::string& error);
// Completes the header (when the output can seek) and gives the file its name.
bool wav_finish(wav_writer& w, std::string& error);
// Closes the output and removes the temporary file.
void wav_abandon(wav_writer& w);
