// Shared helpers of the asset generator programs: each program writes one group
// of items into the output folder given on its command line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using bytes = std::vector<uint8_t>;

// Writes `data` as DIR/NAME.bin; replaces the file only once it is complete.
// Exits with status 1 and one error line if it cannot.
void write_item(const std::string& dir, const std::string& name, const bytes& data);

// The output folder from argv (the only argument); exits with status 2 on misuse.
std::string output_dir_from_args(int argc, char** argv, const char* program);

// Appends a 32-bit word in little-endian or big-endian byte order.
void put_u32_le(bytes& out, uint32_t v);
void put_u32_be(bytes& out, uint32_t v);
