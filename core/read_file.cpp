/*
 * Loads a file in chunks, checking the size as it grows.
 */
#include "core/read_file.h"

#include <cstdio>

bool read_whole_file(const char* path, size_t max_bytes, std::vector<uint8_t>& bytes, const char** error) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        *error = "cannot open the file";
        return false;
    }
    bytes.clear();
    uint8_t chunk[65536];
    size_t got = 0;
    // Stops once the limit is passed, at most one chunk over; exactly max_bytes is accepted.
    while (bytes.size() <= max_bytes && (got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    // fread returns 0 at the end and on errors alike; ferror tells them apart.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        *error = "cannot read the file";
        return false;
    }
    if (bytes.size() > max_bytes) {
        *error = "file too large";
        return false;
    }
    return true;
}
