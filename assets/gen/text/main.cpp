// Asset generator, text group (stand-in until the asset generator issue lands):
// blank text lines and credit overlays of the right sizes.
#include "assets/gen/common/gen_common.h"

int main(int argc, char** argv) {
    const std::string dir = output_dir_from_args(argc, argv, "ombrolux-gen-text");
    write_item(dir, "text_lines", bytes(26 * 320 * 24 + 1280));
    write_item(dir, "credit_overlays", bytes(3 * 196 * 120));
    return 0;
}
