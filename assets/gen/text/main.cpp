// Asset generator, text group: the glowing text lines, the credit overlays and
// the on-screen display's font,
// set with FreeType in fonts the build located (see assets/CMakeLists.txt).
#include "assets/gen/text/text_items.h"

int main(int argc, char** argv) {
    const std::string dir = output_dir_from_args(argc, argv, "ombrolux-gen-text");
    const text_faces faces{open_typeface(OMBROLUX_FONT_ROMAN), open_typeface(OMBROLUX_FONT_ITALIC),
                           open_typeface(OMBROLUX_FONT_BLACKLETTER), open_typeface(OMBROLUX_FONT_DISPLAY)};
    write_item(dir, "text_lines", build_text_lines(faces));
    write_item(dir, "credit_overlays", build_credit_overlays(faces));
    write_item(dir, "display_font", build_display_font(faces));
    return 0;
}
