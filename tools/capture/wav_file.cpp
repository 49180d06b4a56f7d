/*
 * Builds the 44-byte WAV header and the sample bytes in memory, then writes both to a ".part" file
 * beside the target and renames it into place, so the final path never holds a half-written file.
 * Numbers go out byte by byte, lowest first, whatever the host's own byte order.
 */
#include "tools/capture/wav_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
}  // namespace

bool write_wav(const std::string& path, const std::vector<int16_t>& samples, int rate, std::string* error) {
    const uint32_t data_bytes = uint32_t(samples.size() * 2);
    std::vector<uint8_t> header;
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes, so 36 of the 44 header bytes count.
    put32(header, 36 + data_bytes);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(header, 16);
    put16(header, 1);  // PCM
    put16(header, 1);  // mono
    put32(header, uint32_t(rate));
    put32(header, uint32_t(rate) * 2);
    put16(header, 2);
    put16(header, 16);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    put32(header, data_bytes);

    const std::string temp = path + ".part";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        *error = std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> body(data_bytes);
    for (size_t i = 0; i < samples.size(); ++i) {
        body[2 * i] = uint8_t(samples[i]);
        body[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
    }
    bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size() &&
              std::fwrite(body.data(), 1, body.size(), f) == body.size();
    // Closing flushes the last buffered bytes and can fail too; it stands first so the file is
    // closed even after a failed write.
    ok = (std::fclose(f) == 0) && ok;
    std::error_code ec;
    if (ok) std::filesystem::rename(temp, path, ec);
    if (!ok || ec) {
        *error = ok ? ec.message() : "cannot write the file";
        std::remove(temp.c_str());
        return false;
    }
    return true;
}
