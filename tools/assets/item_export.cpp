#include "tools/assets/item_export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t OBJECT = 255;
constexpr uint8_t BACKGROUND = 0;
constexpr int MAP_PANELS = 3;  // column, row, object mask
constexpr mode_t DEFAULT_FILE_MODE = 0666;

export_image coordinate_image(const asset_item& item) {
    export_image image{MAP_PANELS * item.width, item.height, {}};
    image.pixels.assign(size_t(image.width) * image.height, 0);
    for (int y = 0; y < item.height; ++y)
        for (int x = 0; x < item.width; ++x) {
            const size_t at = 2 * (size_t(y) * item.width + x);
            const uint16_t texel = uint16_t(item.data[at] | item.data[at + 1] << 8);
            uint8_t* column = &image.pixels[size_t(y) * image.width + x];
            uint8_t* row = column + item.width;
            uint8_t* mask = row + item.width;
            if (texel == COORD_BACKGROUND) {
                *mask = BACKGROUND;
                continue;
            }
            *column = uint8_t(texel & 0xFF);
            *row = uint8_t(texel >> 8);
            *mask = OBJECT;
        }
    return image;
}

const char* kind_name(asset_kind kind) {
    switch (kind) {
    case asset_kind::grey_image: return "image";
    case asset_kind::coordinate_map: return "coordinate map";
    case asset_kind::mesh:
    case asset_kind::mesh_big_endian: return "mesh";
    case asset_kind::palette: return "palette";
    case asset_kind::vector_shape: return "vector shape";
    case asset_kind::module: return "module";
    }
    return "item";
}

}  // namespace

bool item_image(const asset_item& item, export_image& image, std::string& reason) {
    if (item.size != item.expected_size) {
        reason = "embedded with the wrong size";
        return false;
    }
    switch (item.kind) {
    case asset_kind::grey_image:
        // Trailing bytes (the wide background's two, the text lines' 1280) are not pixels.
        image = {item.width, item.height, {item.data, item.data + size_t(item.width) * item.height}};
        return true;
    case asset_kind::coordinate_map:
        image = coordinate_image(item);
        return true;
    default:
        reason = std::string("a ") + kind_name(item.kind) + " has no picture form";
        return false;
    }
}

bool write_file_whole(const std::string& path, const uint8_t* data, size_t size, std::string& reason) {
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; give it the mode a plainly created file gets.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, DEFAULT_FILE_MODE & ~mask);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    const int write_error = done == size ? 0 : errno ? errno : EIO;
    const bool closed = close(fd) == 0;
    if (write_error || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
        reason = std::strerror(write_error ? write_error : errno);
        unlink(temp.c_str());
        return false;
    }
    return true;
}
