// Asset generator, maps group: renders the six texture-map pairs and the film
// clip offline and writes them into the output folder.
#include <string>

#include "assets/gen/common/gen_common.h"
#include "assets/gen/maps/scenes.h"

namespace {
void write_pair(const std::string& dir, const std::string& name, const map_pair& pair) {
    write_item(dir, name + "_coords", pair.coords);
    write_item(dir, name + "_shade", pair.shade);
}
}  // namespace

int main(int argc, char** argv) {
    const std::string dir = output_dir_from_args(argc, argv, "ombrolux-gen-maps");
    for (int pair = 1; pair <= 2; ++pair) {
        const std::string n = std::to_string(pair);
        write_pair(dir, "skull_map_" + n, render_skull_map(pair));
        write_pair(dir, "gargoyle_map_" + n, render_gargoyle_map(pair));
        write_pair(dir, "cathedral_map_" + n, render_cathedral_map(pair));
    }
    write_item(dir, "film_clip", render_film_clip());
    return 0;
}
