#pragma once
#include <string>
#include <utility>
#include <vector>

#include "assets/gen/common/gen_common.h"

// spiked_ball (big-endian) and letter_1..letter_4 (native order).
std::vector<std::pair<std::string, bytes>> build_meshes();
