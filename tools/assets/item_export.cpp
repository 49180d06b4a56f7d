#include "tools/assets/item_export.h"

namespace {

constexpr uint8_t OBJECT = 255;
constexpr uint8_t BACKGROUND = 0;
constexpr int MAP_PANELS = 3;  // column, row, object mask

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
