#include "tools/assets/item_export.h"

#include <cstring>
#include <span>

#include "core/byte_order.h"
#include "core/screen.h"
#include "effects/mesh.h"
#include "runner/script/palettes.h"
#include "tools/shape/shape_draw.h"
#include "vector/vector_object.h"

namespace {

constexpr uint8_t OBJECT = 255;
constexpr uint8_t BACKGROUND = 0;
constexpr int MAP_PANELS = 3;  // column, row, object mask
constexpr int SWATCH_CELLS = 16;  // a palette as 16 × 16 cells
constexpr int SWATCH_CELL_PIXELS = 16;
constexpr int DEPTH_COLOURS = 256;
constexpr int32_t FIXED_ONE = 65536;  // mesh coordinates are 16.16
// The moment of the turn a mesh is shown at, and how far back the camera
// stands, in mesh radii.
constexpr float MESH_TURN_Y = 0.6f, MESH_TURN_X = 0.35f;
constexpr float CAMERA_RADII = 6.0f;

struct named_palette {
    const char* name;
    palette_id id;
};
constexpr named_palette PALETTES[] = {{"black", PALETTE_BLACK}, {"grey", PALETTE_GREY},   {"blue", PALETTE_BLUE},
                                      {"bright", PALETTE_BRIGHT}, {"green", PALETTE_GREEN}, {"red", PALETTE_RED},
                                      {"white", PALETTE_WHITE}, {"sepia", PALETTE_SEPIA}};

// Splits each 16-bit texel into three grey panels side by side, so the result is three times as
// wide as the map. The low byte is stored first: bytes 0x34, 0x12 give texel 0x1234, hence column
// 52 and row 18.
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
            // Column and row keep the 0 they were filled with. Since 0 is also a valid coordinate,
            // only the mask tells background from object.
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

// The mesh's words in native order, read in the order each is stored in (the
// spiked ball big-endian, the letters little-endian) on any processor. This
// tool never runs the demo's start-up, so the ball is still as stored.
std::vector<int32_t> native_words(const asset_item& item) {
    std::vector<int32_t> words(item.size / 4);
    const bool big = item.kind == asset_kind::mesh_big_endian;
    for (size_t i = 0; i < words.size(); ++i) {
        const uint8_t* at = item.data + 4 * i;
        words[i] = int32_t(big ? read_be32(at) : read_le32(at));
    }
    return words;
}

// One frame of the mesh renderer: the mesh a little turned, filling the
// picture, nearer surfaces brighter.
export_image mesh_image(const asset_item& item) {
    const std::vector<int32_t> words = native_words(item);
    const int n = words.empty() ? 0 : words[0];
    // The radius is the largest absolute coordinate, not a true distance, and never less than one
    // unit. A largest coordinate of 131072 gives 2.0, which puts the camera 12 units back.
    int64_t radius = FIXED_ONE;
    // Word 0 is the vertex count and three words follow per vertex. The second condition stops
    // before a vertex whose last word, 3 + 3k, would lie past the data. Widening before abs keeps
    // the most negative 32-bit value from overflowing.
    for (int k = 0; k < n && 3 + 3 * k < int(words.size()); ++k)
        for (int c = 0; c < 3; ++c) radius = std::max<int64_t>(radius, std::abs(int64_t(words[1 + 3 * k + c])));
    std::vector<uint8_t> table(DEPTH_COLOURS);
    // Runs from 255 down to 128, so even the farthest entry stays distinct from the background's
    // 0.
    for (int i = 0; i < DEPTH_COLOURS; ++i) table[i] = uint8_t(255 - i / 2);
    export_image image{PICTURE_WIDTH, PICTURE_HEIGHT, std::vector<uint8_t>(PICTURE_BYTES, 0), {}};
    clear_zbuffer();
    // Each matrix call builds on the one before, and moving and turning do not commute, so keep
    // this order.
    matrix_identity();
    matrix_translate(0.0f, 0.0f, -CAMERA_RADII * float(radius) / FIXED_ONE);
    matrix_rotate_y(MESH_TURN_Y);
    matrix_rotate_x(MESH_TURN_X);
    draw_mesh(std::span<const int32_t>(words), image.pixels.data(), table.data());
    return image;
}

export_image shape_image(const asset_item& item) {
    // The loader is given no length; it reads up to the end marker, which the data must therefore
    // contain.
    const vector_object* object = vobj_from_memory(item.data);
    shape_picture picture;
    draw_shape(object, PICTURE_WIDTH, PICTURE_HEIGHT, -1, 0, picture);
    shape_palette(object, drawn_colours_black(object) ? NEUTRAL_GREY : object->background, picture);
    return {picture.width, picture.height, picture.pixels, {picture.palette, picture.palette + PALETTE_BYTES}};
}

export_image palette_image(const asset_item& item) {
    const int side = SWATCH_CELLS * SWATCH_CELL_PIXELS;
    export_image image{side, side, std::vector<uint8_t>(size_t(side) * side), {item.data, item.data + PALETTE_BYTES}};
    // Every pixel holds the palette index of its cell. The division truncates before the
    // multiplication, so x = 40, y = 20 gives 1 * 16 + 2 = 18.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.pixels[size_t(y) * side + x] = uint8_t(y / SWATCH_CELL_PIXELS * SWATCH_CELLS + x / SWATCH_CELL_PIXELS);
    return image;
}

bool name_has(const asset_item& item, const char* part) { return std::strstr(item.name, part) != nullptr; }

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

// On failure reason is set and image is left as it was; on success reason is not touched. The size
// check must come first, because the builders index the data by the item's dimensions without
// checking its length.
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
    case asset_kind::mesh:
    case asset_kind::mesh_big_endian:
        image = mesh_image(item);
        return true;
    case asset_kind::vector_shape:
        image = shape_image(item);
        return true;
    case asset_kind::palette:
        image = palette_image(item);
        return true;
    default:
        reason = std::string("a ") + kind_name(item.kind) + " has no picture form";
        return false;
    }
}

std::string item_description(const asset_item& item) {
    const std::string size = std::to_string(item.width) + "x" + std::to_string(item.height);
    switch (item.kind) {
    case asset_kind::grey_image:
        if (name_has(item, "_shade")) return "map " + size;
        // This test has to precede the one for "text", which also matches every name containing
        // "texture".
        if (name_has(item, "texture") || name_has(item, "film") || name_has(item, "lettering"))
            return "texture " + size;
        if (name_has(item, "text") || name_has(item, "overlays")) return "text " + size;
        return "picture " + size;
    case asset_kind::coordinate_map: return "map " + size;
    case asset_kind::mesh:
    case asset_kind::mesh_big_endian: {
        const std::vector<int32_t> words = native_words(item);
        const int n = words.empty() ? 0 : words[0];
        // The triangle count follows the vertices: with 8 of them it is word 25. Data ending
        // before that word reports 0 triangles.
        const size_t faces_at = 1 + 3 * size_t(n);
        const int f = faces_at < words.size() ? words[faces_at] : 0;
        return "mesh " + std::to_string(n) + " vertices, " + std::to_string(f) + " triangles";
    }
    case asset_kind::palette: return "palette 256 colours";
    case asset_kind::vector_shape: {
        int count = 0;
        // Primitives without triangles are in the list too, so they count.
        for (const vector_prim* p = vobj_from_memory(item.data)->prims; p; p = p->next) ++count;
        return "shape " + std::to_string(count) + " primitives";
    }
    case asset_kind::module: return "module";
    }
    return kind_name(item.kind);
}

// The match is exact, including case; an unknown name gives null, which the caller must handle.
const uint8_t* builtin_palette(const std::string& name) {
    for (const named_palette& p : PALETTES)
        if (name == p.name) return palette_bytes(p.id);
    return nullptr;
}

// Written out by hand, so a change to PALETTES needs the same change here.
const char* builtin_palette_names() { return "black, grey, blue, bright, green, red, white, sepia"; }
