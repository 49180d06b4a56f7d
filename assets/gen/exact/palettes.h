#pragma once
#include <string>
#include <utility>
#include <vector>

#include "assets/gen/common/gen_common.h"

// The seven stored palettes, by catalogue name.
std::vector<std::pair<std::string, bytes>> build_palettes();
