// Stand-in until the vector objects issue lands: zero bytes of the right sizes.
#include "assets/gen/exact/shapes.h"

std::vector<std::pair<std::string, bytes>> build_shapes() {
    return {{"disc_shape", bytes(172)}, {"legged_shape", bytes(222)}};
}
