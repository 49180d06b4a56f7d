// Asset generator, pictures group: the greyscale artwork (pictures, strips,
// trees, frame, ornament texture, lettering strip) written as OUTDIR/NAME.bin.
#include <string>

#include "assets/gen/common/gen_common.h"
#include "assets/gen/pictures/pictures.h"

int main(int argc, char** argv) {
    const std::string dir = output_dir_from_args(argc, argv, "ombrolux-gen-pictures");
    write_item(dir, "title_picture", make_title_picture());
    write_item(dir, "rose_picture", make_rose_picture());
    for (int n = 1; n <= 3; ++n) write_item(dir, "portrait_" + std::to_string(n), make_portrait(n));
    for (int n = 1; n <= 3; ++n) write_item(dir, "strip_" + std::to_string(n), make_strip(n));
    write_item(dir, "wide_background", make_wide_background());
    write_item(dir, "tree_mask", make_tree_mask());
    write_item(dir, "rose_frame", make_rose_frame());
    write_item(dir, "ornament_texture", make_ornament_texture());
    write_item(dir, "lettering_strip", make_lettering_strip());
    return 0;
}
