#pragma once
#include <string>
#include <utility>
#include <vector>

#include "assets/gen/common/gen_common.h"

// The crawler's packed objects: disc_shape (172 bytes) and legged_shape (222 bytes).
std::vector<std::pair<std::string, bytes>> build_shapes();
