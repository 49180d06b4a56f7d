#include "assets/gen/common/gen_common.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

void write_item(const std::string& dir, const std::string& name, const bytes& data) {
    const std::string path = dir + "/" + name + ".bin";
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f && std::fwrite(data.data(), 1, data.size(), f) == data.size();
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "asset generator: %s: cannot write\n", temp.c_str());
        std::remove(temp.c_str());
        std::exit(1);
    }
    std::filesystem::rename(temp, path);
}

std::string output_dir_from_args(int argc, char** argv, const char* program) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", program);
        std::exit(2);
    }
    std::filesystem::create_directories(argv[1]);
    return argv[1];
}

void put_u32_le(bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void put_u32_be(bytes& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}
