// WAV output for the tools.
#include "output/wav_writer.h"

#include <cstring>

namespace {

constexpr int HEADER_BYTES = 44;
constexpr uint32_t RIFF_SIZE_LIMIT = 0xFFFFFFFFu - HEADER_BYTES;
constexpr int PCM_FORMAT = 1;
constexpr uint32_t UNKNOWN_LENGTH = 0xFFFFFFFFu;

void put_le(uint8_t* at, uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) at[k] = uint8_t(value >> (8 * k));
}

// An odd data chunk is followed by a pad byte that the RIFF size counts.
void fill_header(uint8_t (&h)[HEADER_BYTES], int rate, int bytes_per_sample, int channels, uint32_t data_bytes) {
    const int frame_bytes = bytes_per_sample * channels;
    std::memcpy(h, "RIFF", 4);
    put_le(h + 4, data_bytes + (data_bytes & 1) + HEADER_BYTES - 8, 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put_le(h + 16, 16, 4);
    put_le(h + 20, PCM_FORMAT, 2);
    put_le(h + 22, uint32_t(channels), 2);
    put_le(h + 24, uint32_t(rate), 4);
    put_le(h + 28, uint32_t(rate * frame_bytes), 4);
    put_le(h + 32, uint32_t(frame_bytes), 2);
    put_le(h + 34, uint32_t(8 * bytes_per_sample), 2);
    std::memcpy(h + 36, "data", 4);
    put_le(h + 40, data_bytes, 4);
}

}  // namespace

bool wav_open(wav_writer& w, const std::string& path, int rate, int bytes_per_sample, std::string& error,
              int channels) {
    w = wav_writer{};
    w.rate = rate;
    w.bytes_per_sample = bytes_per_sample;
    w.channels = channels;
    if (!output_open(w.out, path, error)) return false;
    uint8_t header[HEADER_BYTES];
    fill_header(header, rate, bytes_per_sample, channels, w.out.seekable ? 0 : UNKNOWN_LENGTH);
    if (!w.out.seekable) put_le(header + 4, UNKNOWN_LENGTH, 4);
    if (!output_write(w.out, header, HEADER_BYTES, error)) {
        wav_abandon(w);
        return false;
    }
    return true;
}

bool wav_write(wav_writer& w, const uint8_t* samples, size_t count, std::string& error) {
    const size_t bytes = count * size_t(w.bytes_per_sample) * size_t(w.channels);
    if (w.data_bytes + bytes > RIFF_SIZE_LIMIT) {
        error = "output too long for a WAV file";
        wav_abandon(w);
        return false;
    }
    if (!output_write(w.out, samples, bytes, error)) {
        wav_abandon(w);
        return false;
    }
    w.data_bytes += bytes;
    return true;
}

bool wav_finish(wav_writer& w, std::string& error) {
    const uint8_t pad = 0;
    bool ok = (w.data_bytes & 1) == 0 || output_write(w.out, &pad, 1, error);
    if (ok && w.out.seekable) {
        uint8_t header[HEADER_BYTES];
        fill_header(header, w.rate, w.bytes_per_sample, w.channels, uint32_t(w.data_bytes));
        ok = output_write_at(w.out, 0, header, HEADER_BYTES, error);
    }
    if (!ok) {
        wav_abandon(w);
        return false;
    }
    return output_commit(w.out, error);
}

void wav_abandon(wav_writer& w) { output_abandon(w.out); }
