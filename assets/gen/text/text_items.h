// The text group's items and the fonts they are set in.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "assets/gen/common/gen_common.h"
#include "assets/gen/text/typeset.h"

// The faces every text item is set in: EB Garamond for running text, a
// blackletter for headings, and a bitmap face made for screens (Terminus)
// for the on-screen display.
struct text_faces {
    typeface_ptr roman;
    typeface_ptr italic;
    typeface_ptr blackletter;
    typeface_ptr display;
};

// The 26 glowing text lines, 320×24 each, followed by 1280 zero bytes.
bytes build_text_lines(const text_faces& faces);

// The three credit overlays (code, pictures, music), 196×120 each.
bytes build_credit_overlays(const text_faces& faces);

// The on-screen display's font: printable ASCII in fixed cells, one strip.
bytes build_display_font(const text_faces& faces);
