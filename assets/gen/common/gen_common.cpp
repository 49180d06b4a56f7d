/*
 * Gives the generator programs their file output and byte packing. A program gets its folder from
 * output_dir_from_args first, then passes each finished buffer to write_item. Failures end the
 * process, with status 2 for wrong usage and 1 for file trouble.
 */
#include "assets/gen/common/gen_common.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {
[[noreturn]] void fail(const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "asset generator: %s: %s\n", path.c_str(), reason.c_str());
    std::exit(1);
}
}  // namespace

void write_item(const std::string& dir, const std::string& name, const bytes& data) {
    const std::string path = dir + "/" + name + ".bin";
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) fail(temp, std::strerror(errno));
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // Saved before fclose, which may overwrite errno.
    const int write_errno = errno;
    if (std::fclose(f) != 0) ok = false;
    if (!ok) {
        std::remove(temp.c_str());
        fail(temp, std::strerror(write_errno ? write_errno : errno));
    }
    // Both names share one folder, so the rename puts the finished file in place in one step.
    std::error_code error;
    std::filesystem::rename(temp, path, error);
    if (error) {
        std::remove(temp.c_str());
        fail(path, error.message());
    }
}

std::string output_dir_from_args(int argc, char** argv, const char* program) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", program);
        std::exit(2);
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    if (error) fail(argv[1], error.message());
    return argv[1];
}

void put_u32_le(bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Counting down emits the top byte first: 0x01020304 becomes 01 02 03 04.
void put_u32_be(bytes& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}
