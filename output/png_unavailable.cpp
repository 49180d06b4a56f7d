// The browser build has no PNG library: the PNG writers say so instead of
// writing a file (the frame log, the WAV file and the picture are unaffected).
#include "output/png_image.h"

namespace {
constexpr const char* NO_PNG = "PNG output is not part of this build";
}

bool write_png(const std::string&, const uint8_t*, int, int, const uint8_t*, std::string* error) {
    if (error) *error = NO_PNG;
    return false;
}

bool write_screen_png(const std::string&, const uint8_t*, const uint8_t*, std::string* error) {
    if (error) *error = NO_PNG;
    return false;
}
