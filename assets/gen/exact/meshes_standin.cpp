// Stand-in until the mesh issue lands: empty meshes of the right sizes.
#include "assets/gen/exact/meshes.h"

std::vector<std::pair<std::string, bytes>> build_meshes() {
    return {{"spiked_ball", bytes(1718 * 4)},
            {"letter_1", bytes(920 * 4)},
            {"letter_2", bytes(620 * 4)},
            {"letter_3", bytes(206 * 4)},
            {"letter_4", bytes(530 * 4)}};
}
