// The files ombrolux-modplay renders to: WAV, or FLAC through libFLAC, told
// apart by the name's extension. Both are written as every tool's output is
// (output/output_file.h): complete or not at all.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "output/wav_writer.h"

enum class sound_format { unknown, wav, flac };

// From the extension, in any case: ".wav" or ".flac".
sound_format format_of(const std::string& path);
// Whether this build can write FLAC.
bool flac_available();

struct flac_stream;  // libFLAC's encoder and where it stands in the file

struct sound_file {
    sound_format format = sound_format::unknown;
    wav_writer wav;
    flac_stream* flac = nullptr;
    int channels = 1;
    int bytes_per_sample = 2;
};

// Opens `path` for frames of `channels` samples of `bytes_per_sample` bytes
// (2: signed 16-bit, 1: unsigned 8-bit) at `rate`. False with the reason.
bool sound_open(sound_file& f, const std::string& path, sound_format format, int rate, int bytes_per_sample,
                int channels, std::string& error);
// Appends `frames` frames in the machine's own order (16-bit) or unsigned bytes.
bool sound_write(sound_file& f, const uint8_t* frames, size_t count, std::string& error);
bool sound_finish(sound_file& f, std::string& error);
void sound_abandon(sound_file& f);
