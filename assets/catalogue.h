// The built-in data: every picture, map, texture, mesh, palette, text bitmap,
// shape and the module, generated at build time by the asset generator and
// linked into the program as bytes. Nothing is read from files at run time.
//
// Each item `x` is the byte array asset_x; its size is the constant below and
// asset_x_end marks its end (the catalogue test checks that the two agree).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// Sizes in bytes, from the layouts of the built-in data.
constexpr int PICTURE_ITEM_WIDTH = 320;                     // pictures, maps and the rose frame
constexpr int PICTURE_ITEM_HEIGHT = 200;
constexpr size_t PICTURE_ITEM_BYTES = PICTURE_ITEM_WIDTH * PICTURE_ITEM_HEIGHT;  // one byte per pixel
constexpr size_t STRIP_WIDTH = 512;
constexpr size_t STRIP_HEIGHT = 80;
constexpr size_t STRIP_BYTES = STRIP_WIDTH * STRIP_HEIGHT;  // 40960
constexpr size_t WIDE_WIDTH = 800;
constexpr size_t WIDE_HEIGHT = 200;
constexpr size_t WIDE_BACKGROUND_BYTES = WIDE_WIDTH * WIDE_HEIGHT + 2;  // two zero bytes follow
constexpr size_t TREE_MASK_BYTES = WIDE_WIDTH * WIDE_HEIGHT;
constexpr size_t COORD_MAP_BYTES = PICTURE_ITEM_BYTES * 2;           // little-endian uint16 per pixel
constexpr size_t SHADE_MAP_BYTES = PICTURE_ITEM_BYTES;
constexpr uint16_t COORD_BACKGROUND = 0xFFFF;
constexpr size_t TEXTURE_SIDE = 256;
constexpr size_t TEXTURE_BYTES = TEXTURE_SIDE * TEXTURE_SIDE;   // 65536
constexpr size_t FILM_FRAMES = 29;
constexpr size_t FILM_CLIP_BYTES = FILM_FRAMES * TEXTURE_BYTES; // 1900544
constexpr size_t LETTERING_ROWS = 1256;
constexpr size_t LETTERING_STRIP_BYTES = TEXTURE_SIDE * LETTERING_ROWS;  // 321536
constexpr size_t SPIKED_BALL_WORDS = 1718;
constexpr size_t LETTER_1_WORDS = 920;
constexpr size_t LETTER_2_WORDS = 620;
constexpr size_t LETTER_3_WORDS = 206;
constexpr size_t LETTER_4_WORDS = 530;
constexpr size_t PALETTE_ITEM_BYTES = 768;
constexpr size_t TEXT_LINE_COUNT = 26;
constexpr size_t TEXT_LINE_WIDTH = 320;
constexpr size_t TEXT_LINE_HEIGHT = 24;
constexpr size_t TEXT_LINE_BYTES = TEXT_LINE_WIDTH * TEXT_LINE_HEIGHT;
constexpr size_t TEXT_LINES_TRAILING_ZEROS = 1280;
constexpr size_t TEXT_LINES_BYTES = TEXT_LINE_COUNT * TEXT_LINE_BYTES + TEXT_LINES_TRAILING_ZEROS;
constexpr size_t OVERLAY_COUNT = 3;
constexpr size_t OVERLAY_WIDTH = 196;
constexpr size_t OVERLAY_HEIGHT = 120;
constexpr size_t OVERLAY_BYTES = OVERLAY_WIDTH * OVERLAY_HEIGHT;
// The on-screen display's font: printable ASCII (32..126) in fixed cells side
// by side, full ink (255) or none, baseline on row DISPLAY_FONT_BASELINE.
constexpr size_t DISPLAY_FONT_FIRST = 32;
constexpr size_t DISPLAY_FONT_GLYPHS = 95;
constexpr size_t DISPLAY_FONT_CELL_WIDTH = 6;
constexpr size_t DISPLAY_FONT_CELL_HEIGHT = 12;
constexpr size_t DISPLAY_FONT_BASELINE = 10;
constexpr size_t DISPLAY_FONT_WIDTH = DISPLAY_FONT_GLYPHS * DISPLAY_FONT_CELL_WIDTH;
constexpr size_t DISPLAY_FONT_BYTES = DISPLAY_FONT_WIDTH * DISPLAY_FONT_CELL_HEIGHT;
constexpr size_t CREDIT_OVERLAYS_BYTES = OVERLAY_COUNT * OVERLAY_BYTES;
constexpr size_t DISC_SHAPE_BYTES = 172;
constexpr size_t LEGGED_SHAPE_BYTES = 222;
constexpr size_t MODULE_BYTES = 704624;
// The built-in module is written for 54 ticks a second (not the trackers' 50).
constexpr int MODULE_TICK_RATE = 54;

extern "C" {
// Pictures (greyscale intensity, 320×200 unless said).
extern const uint8_t asset_title_picture[], asset_title_picture_end[];
extern const uint8_t asset_rose_picture[], asset_rose_picture_end[];
extern const uint8_t asset_portrait_1[], asset_portrait_1_end[];
extern const uint8_t asset_portrait_2[], asset_portrait_2_end[];
extern const uint8_t asset_portrait_3[], asset_portrait_3_end[];
extern const uint8_t asset_strip_1[], asset_strip_1_end[];  // 512×80, wraps at column 512
extern const uint8_t asset_strip_2[], asset_strip_2_end[];
extern const uint8_t asset_strip_3[], asset_strip_3_end[];
extern const uint8_t asset_wide_background[], asset_wide_background_end[];  // 800×200 + 2
extern const uint8_t asset_tree_mask[], asset_tree_mask_end[];              // 800×200, 255 = keep
extern const uint8_t asset_rose_frame[], asset_rose_frame_end[];            // 255 = see-through

// Texture-map pairs: coordinates (uint16 LE, low byte column, high byte row,
// 0xFFFF background) and shade (0 dark .. 255 bright).
extern const uint8_t asset_skull_map_1_coords[], asset_skull_map_1_coords_end[];
extern const uint8_t asset_skull_map_1_shade[], asset_skull_map_1_shade_end[];
extern const uint8_t asset_skull_map_2_coords[], asset_skull_map_2_coords_end[];
extern const uint8_t asset_skull_map_2_shade[], asset_skull_map_2_shade_end[];
extern const uint8_t asset_gargoyle_map_1_coords[], asset_gargoyle_map_1_coords_end[];
extern const uint8_t asset_gargoyle_map_1_shade[], asset_gargoyle_map_1_shade_end[];
extern const uint8_t asset_gargoyle_map_2_coords[], asset_gargoyle_map_2_coords_end[];
extern const uint8_t asset_gargoyle_map_2_shade[], asset_gargoyle_map_2_shade_end[];
extern const uint8_t asset_cathedral_map_1_coords[], asset_cathedral_map_1_coords_end[];
extern const uint8_t asset_cathedral_map_1_shade[], asset_cathedral_map_1_shade_end[];
extern const uint8_t asset_cathedral_map_2_coords[], asset_cathedral_map_2_coords_end[];
extern const uint8_t asset_cathedral_map_2_shade[], asset_cathedral_map_2_shade_end[];

// Textures.
extern const uint8_t asset_ornament_texture[], asset_ornament_texture_end[];  // 256×256, tiles
extern const uint8_t asset_film_clip[], asset_film_clip_end[];                // 29 × 256×256
extern const uint8_t asset_lettering_strip[], asset_lettering_strip_end[];    // 256×1256

// Meshes. The spiked ball is stored big-endian and turned to native order in place once at
// start-up, so it is writable; the letters are little-endian.
extern uint8_t asset_spiked_ball[], asset_spiked_ball_end[];
extern const uint8_t asset_letter_1[], asset_letter_1_end[];
extern const uint8_t asset_letter_2[], asset_letter_2_end[];
extern const uint8_t asset_letter_3[], asset_letter_3_end[];
extern const uint8_t asset_letter_4[], asset_letter_4_end[];

// Palettes (768 bytes each; black is all zero and not stored).
extern const uint8_t asset_palette_grey[], asset_palette_grey_end[];
extern const uint8_t asset_palette_blue[], asset_palette_blue_end[];
extern const uint8_t asset_palette_bright[], asset_palette_bright_end[];
extern const uint8_t asset_palette_green[], asset_palette_green_end[];
extern const uint8_t asset_palette_red[], asset_palette_red_end[];
extern const uint8_t asset_palette_white[], asset_palette_white_end[];
extern const uint8_t asset_palette_sepia[], asset_palette_sepia_end[];

// Text lines (26 × 320×24, then 1280 zero bytes) and the credit overlays (3 × 196×120).
extern const uint8_t asset_text_lines[], asset_text_lines_end[];
extern const uint8_t asset_credit_overlays[], asset_credit_overlays_end[];
extern const uint8_t asset_display_font[], asset_display_font_end[];

// The crawler's packed vector objects.
extern const uint8_t asset_disc_shape[], asset_disc_shape_end[];
extern const uint8_t asset_legged_shape[], asset_legged_shape_end[];

// The module, writable: the loader converts its pattern cells in place.
extern uint8_t asset_module[], asset_module_end[];
}

// What an item holds, so that tools can show it.
enum class asset_kind {
    grey_image,      // one byte per pixel, rows of `width` bytes (extra trailing bytes follow some)
    coordinate_map,  // uint16 LE per pixel, `width` × `height`
    mesh,            // 32-bit words, little-endian
    mesh_big_endian, // 32-bit words, big-endian until start-up swaps them
    palette,         // 256 × r, g, b
    vector_shape,    // the crawler's packed objects
    module,          // the four-channel module
};

// One entry of the catalogue, for tools and tests.
struct asset_item {
    const char* name;          // lower case with underscores, e.g. "skull_map_1_coords"
    const uint8_t* data;
    size_t size;               // bytes actually embedded
    size_t expected_size;      // bytes the layout requires
    asset_kind kind;
    int width, height;         // of the image or map, pixels; 0 for other kinds
};

// All items, in catalogue order; count through *count.
const asset_item* asset_catalogue(size_t* count);
// The item of that name, or nullptr.
const asset_item* find_asset(std::string_view name);
