#include "output/png_image.h"

#include <png.h>

#include <vector>

#include "core/present.h"
#include "core/screen.h"
#include "output/output_file.h"

namespace {

struct png_sink {
    output_file* out;
    std::string error;
};

void sink_write(png_structp png, png_bytep data, png_size_t size) {
    png_sink* sink = static_cast<png_sink*>(png_get_io_ptr(png));
    if (!output_write(*sink->out, data, size, sink->error)) png_error(png, "write failed");
}

void sink_flush(png_structp) {}

// Errors come back as a status, not as text on stderr.
[[noreturn]] void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_warning(png_structp, png_const_charp) {}

// The libpng calls; libpng reports errors by longjmp back here.
bool encode(png_structp png, png_infop info, png_sink& sink, const uint8_t* pixels, int width, int height,
            const png_color* colours) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &sink, sink_write, sink_flush);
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
    output_file out;
    if (!output_open(out, path, *error)) return false;
    std::vector<png_color> colours(256);
    if (palette)
        for (int i = 0; i < 256; ++i) colours[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
    png_sink sink{&out, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool ok = png && info && encode(png, info, sink, pixels, width, height, palette ? colours.data() : nullptr);
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (!ok) {
        *error = sink.error.empty() ? "cannot encode the PNG file" : sink.error;
        output_abandon(out);
        return false;
    }
    return output_commit(out, *error);
}

bool write_screen_png(const std::string& path, const uint8_t* picture, const uint8_t* palette, std::string* error) {
    std::vector<uint8_t> screen(SCREEN_BYTES, 0);
    copy_frame_to_surface(screen.data(), SCREEN_WIDTH, picture);
    return write_png(path, screen.data(), SCREEN_WIDTH, SCREEN_HEIGHT, palette, error);
}
