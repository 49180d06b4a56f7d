#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Reads a whole file into `bytes`, refusing one larger than max_bytes. False
// with a reason ("cannot open the file", "cannot read the file", "file too large").
bool read_whole_file(const char* path, size_t max_bytes, std::vector<uint8_t>& bytes, const char** error);
