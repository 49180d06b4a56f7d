#include "platform/png_image.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/present.h"
#include "core/screen.h"

namespace {

// The libpng calls; libpng reports errors by longjmp back here.
bool encode(png_structp png, png_infop info, FILE* f, const uint8_t* pixels, int width, int height,
            const png_color* colours) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 colours ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colours) png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, pixels + size_t(y) * width);
    png_write_end(png, info);
    return true;
}

}  // namespace

bool write_png(const std::string& path, const uint8_t* pixels, int width, int height, const uint8_t* palette,
               std::string* error) {
    const std::string temp = path + ".part";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        *error = std::strerror(errno);
        return false;
    }
    std::vector<png_color> colours(256);
    if (palette)
        for (int i = 0; i < 256; ++i) colours[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && encode(png, info, f, pixels, width, height, palette ? colours.data() : nullptr);
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (std::fclose(f) != 0) ok = false;
    if (!ok) {
        *error = "cannot write the PNG file";
        std::remove(temp.c_str());
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        *error = ec.message();
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool write_screen_png(const std::string& path, const uint8_t* picture, const uint8_t* palette, std::string* error) {
    std::vector<uint8_t> screen(SCREEN_BYTES, 0);
    copy_frame_to_surface(screen.data(), SCREEN_WIDTH, picture);
    return write_png(path, screen.data(), SCREEN_WIDTH, SCREEN_HEIGHT, palette, error);
}
