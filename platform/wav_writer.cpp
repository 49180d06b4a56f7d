// WAV output for ombrolux-modplay.
#include "platform/wav_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int HEADER_BYTES = 44;
constexpr uint32_t RIFF_SIZE_LIMIT = 0xFFFFFFFFu - HEADER_BYTES;
constexpr int PCM_FORMAT = 1;

// Stores the lowest `bytes` bytes, least significant first, whatever the host's byte order: 44100
// (0xAC44) in two bytes becomes 44 AC.
void put_le(uint8_t* at, uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) at[k] = uint8_t(value >> (8 * k));
}

// An odd data chunk is followed by a pad byte that the RIFF size counts.
void fill_header(uint8_t (&h)[HEADER_BYTES], int rate, int bytes_per_sample, int channels, uint32_t data_bytes) {
    const int frame_bytes = bytes_per_sample * channels;
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own 8 leading bytes: 3 data bytes give 3 + 1 + 36 = 40, while
    // the data size below stays 3.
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

bool fail(wav_writer& w, std::string& error) {
    error = std::strerror(errno);
    wav_abandon(w);
    return false;
}

}  // namespace

bool wav_open(wav_writer& w, const std::string& path, int rate, int bytes_per_sample, std::string& error,
              int channels) {
    w = wav_writer{};
    w.path = path;
    w.rate = rate;
    w.bytes_per_sample = bytes_per_sample;
    w.channels = channels;
    std::string pattern = path + ".partXXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    w.temp_path = pattern;
    w.file = fdopen(fd, "wb");
    if (!w.file) {
        close(fd);
        return fail(w, error);
    }
    uint8_t header[HEADER_BYTES];
    fill_header(header, rate, bytes_per_sample, channels, 0);
    if (std::fwrite(header, 1, HEADER_BYTES, w.file) != HEADER_BYTES) return fail(w, error);
    return true;
}

bool wav_write(wav_writer& w, const uint8_t* samples, size_t count, std::string& error) {
    const size_t bytes = count * size_t(w.bytes_per_sample) * size_t(w.channels);
    if (w.data_bytes + bytes > RIFF_SIZE_LIMIT) {
        error = "output too long for a WAV file";
        wav_abandon(w);
        return false;
    }
    if (std::fwrite(samples, 1, bytes, w.file) != bytes) return fail(w, error);
    w.data_bytes += bytes;
    return true;
}

bool wav_finish(wav_writer& w, std::string& error) {
    if ((w.data_bytes & 1) != 0 && std::fputc(0, w.file) == EOF) return fail(w, error);
    uint8_t header[HEADER_BYTES];
    fill_header(header, w.rate, w.bytes_per_sample, w.channels, uint32_t(w.data_bytes));
    if (std::fseek(w.file, 0, SEEK_SET) != 0 || std::fwrite(header, 1, HEADER_BYTES, w.file) != HEADER_BYTES ||
        std::fflush(w.file) != 0)
        return fail(w, error);
    const int closed = std::fclose(w.file);
    w.file = nullptr;
    if (closed != 0 || std::rename(w.temp_path.c_str(), w.path.c_str()) != 0) return fail(w, error);
    // mkstemp makes the file private; give it the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(w.path.c_str(), 0666 & ~mask);
    w.temp_path.clear();
    return true;
}

void wav_abandon(wav_writer& w) {
    if (w.file) std::fclose(w.file);
    w.file = nullptr;
    if (!w.temp_path.empty()) std::remove(w.temp_path.c_str());
    w.temp_path.clear();
}
