// Asset generator, exact group: palettes, meshes and the crawler's shapes.
#include "assets/gen/exact/meshes.h"
#include "assets/gen/exact/palettes.h"
#include "assets/gen/exact/shapes.h"

int main(int argc, char** argv) {
    const std::string dir = output_dir_from_args(argc, argv, "ombrolux-gen-exact");
    for (const auto& [name, data] : build_palettes()) write_item(dir, name, data);
    for (const auto& [name, data] : build_meshes()) write_item(dir, name, data);
    for (const auto& [name, data] : build_shapes()) write_item(dir, name, data);
    return 0;
}
