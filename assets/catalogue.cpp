#include "assets/catalogue.h"

namespace {
// Multi-frame items (film, text lines, overlays) show as one tall image, frames
// stacked top to bottom.
#define ITEM(name, expected, kind, width, height)                                                   \
    asset_item {                                                                                  \
        #name, asset_##name, size_t(asset_##name##_end - asset_##name), expected, asset_kind::kind, \
            int(width), int(height)                                                               \
    }

// clang-format off
const asset_item items[] = {
    ITEM(title_picture, PICTURE_ITEM_BYTES, grey_image, PICTURE_ITEM_WIDTH, PICTURE_ITEM_HEIGHT),
    ITEM(rose_picture, PICTURE_ITEM_BYTES, grey_image, PICTURE_ITEM_WIDTH, PICTURE_ITEM_HEIGHT),
    ITEM(portrait_1, PICTURE_ITEM_BYTES, grey_image, PICTURE_ITEM_WIDTH, PICTURE_ITEM_HEIGHT),
    ITEM(portrait_2, PICTURE_ITEM_BYTES, grey_image, PICTURE_ITEM_WIDTH, PICTURE_ITEM_HEIGHT),
    ITEM(portrait_3, PICTURE_ITEM_BYTES, grey_image, PICTURE_ITEM_WIDTH, PICTURE_ITEM_HEIGHT),
    ITEM(strip_1, STRIP_BYTES, grey_image, STRIP_WIDTH, STRIP_HEIGHT),
    ITEM(strip_2, STRIP_BYTES, grey_image, STRIP_WIDTH, STRIP_HEIGHT),
    ITEM(strip_3, STRIP_BYTES, grey_image, STRIP_WIDTH, STRIP_HEIGHT),
    ITEM(wide_background, WIDE_BACKGROUND_BYTES, grey_image, WIDE_WIDTH, WIDE_HEIGHT),
    ITEM(tree_mask, TREE_MASK_BYTES, grey_image, WIDE_WIDTH, WIDE_HEIGHT),
    ITEM(rose_frame, PICTURE_ITEM_BYTES, grey_image, PICTURE_ITEM_WIDTH, PICTURE_ITEM_HEIGHT),
    ITEM(skull_map_1_coords, COORD_MAP_BYTES, coordinate_map, PICTURE_ITEM_WIDTH, PICTURE_ITEM_HEIGHT),
    ITEM(skull_map_1_shade, SHADE_MAP_BYTES, grey_image, PICTURE_ITEM_WIDTH, PICTURE_ITEM_HEIGHT),
    ITEM(skull_map_2_coords, COORD_MAP_BYTES, coordinate_map, PICTURE_ITEM_WIDTH, PICTURE_ITEM_HEIGHT),
    ITEM(skull_map_2_shade, SHADE_MAP_BYTES, grey_image, PICTURE_ITEM_WIDTH, PICTURE_ITEM_HEIGHT),
    ITEM(gargoyle_map_1_coords, COORD_MAP_BYTES, coordinate_map, PICTURE_ITEM_WIDTH, PICTURE_ITEM_HEIGHT),
    ITEM(gargoyle_map_1_shade, SHADE_MAP_BYTES, grey_image, PICTURE_ITEM_WIDTH, PICTURE_ITEM_HEIGHT),
    ITEM(gargoyle_map_2_coords, COORD_MAP_BYTES, coordinate_map, PICTURE_ITEM_WIDTH, PICTURE_ITEM_HEIGHT),
    ITEM(gargoyle_map_2_shade, SHADE_MAP_BYTES, grey_image, PICTURE_ITEM_WIDTH, PICTURE_ITEM_HEIGHT),
    ITEM(cathedral_map_1_coords, COORD_MAP_BYTES, coordinate_map, PICTURE_ITEM_WIDTH, PICTURE_ITEM_HEIGHT),
    ITEM(cathedral_map_1_shade, SHADE_MAP_BYTES, grey_image, PICTURE_ITEM_WIDTH, PICTURE_ITEM_HEIGHT),
    ITEM(cathedral_map_2_coords, COORD_MAP_BYTES, coordinate_map, PICTURE_ITEM_WIDTH, PICTURE_ITEM_HEIGHT),
    ITEM(cathedral_map_2_shade, SHADE_MAP_BYTES, grey_image, PICTURE_ITEM_WIDTH, PICTURE_ITEM_HEIGHT),
    ITEM(ornament_texture, TEXTURE_BYTES, grey_image, TEXTURE_SIDE, TEXTURE_SIDE),
    ITEM(film_clip, FILM_CLIP_BYTES, grey_image, TEXTURE_SIDE, FILM_FRAMES * TEXTURE_SIDE),
    ITEM(lettering_strip, LETTERING_STRIP_BYTES, grey_image, TEXTURE_SIDE, LETTERING_ROWS),
    ITEM(spiked_ball, SPIKED_BALL_WORDS * 4, mesh_big_endian, 0, 0),
    ITEM(letter_1, LETTER_1_WORDS * 4, mesh, 0, 0),
    ITEM(letter_2, LETTER_2_WORDS * 4, mesh, 0, 0),
    ITEM(letter_3, LETTER_3_WORDS * 4, mesh, 0, 0),
    ITEM(letter_4, LETTER_4_WORDS * 4, mesh, 0, 0),
    ITEM(palette_grey, PALETTE_ITEM_BYTES, palette, 0, 0),
    ITEM(palette_blue, PALETTE_ITEM_BYTES, palette, 0, 0),
    ITEM(palette_bright, PALETTE_ITEM_BYTES, palette, 0, 0),
    ITEM(palette_green, PALETTE_ITEM_BYTES, palette, 0, 0),
    ITEM(palette_red, PALETTE_ITEM_BYTES, palette, 0, 0),
    ITEM(palette_white, PALETTE_ITEM_BYTES, palette, 0, 0),
    ITEM(palette_sepia, PALETTE_ITEM_BYTES, palette, 0, 0),
    ITEM(text_lines, TEXT_LINES_BYTES, grey_image, TEXT_LINE_WIDTH, TEXT_LINE_COUNT * TEXT_LINE_HEIGHT),
    ITEM(credit_overlays, CREDIT_OVERLAYS_BYTES, grey_image, OVERLAY_WIDTH, OVERLAY_COUNT * OVERLAY_HEIGHT),
    ITEM(display_font, DISPLAY_FONT_BYTES, grey_image, DISPLAY_FONT_WIDTH, DISPLAY_FONT_CELL_HEIGHT),
    ITEM(disc_shape, DISC_SHAPE_BYTES, vector_shape, 0, 0),
    ITEM(legged_shape, LEGGED_SHAPE_BYTES, vector_shape, 0, 0),
    ITEM(module, MODULE_BYTES, module, 0, 0),
};
// clang-format on
#undef ITEM
}  // namespace

// The count is written unconditionally, so `count` must point to a real size_t. The returned rows
// have static storage: callers must not free them, and the pointers stay valid while the program
// runs. Width times height need not equal an item's size: text_lines is 320 × 624, or 199680
// pixels, yet holds 200960 bytes because of its trailing zeros.
const asset_item* asset_catalogue(size_t* count) {
    *count = sizeof items / sizeof items[0];
    return items;
}

// Compares whole names, case included, so "skull_map_1" does not find "skull_map_1_coords", and an
// empty name matches no row. The view's length is used, so `name` needs no terminating zero.
const asset_item* find_asset(std::string_view name) {
    // The loop variable must stay a reference: the address returned below has to be that of the
    // table row, and a copy would be gone after the return.
    for (const asset_item& item : items)
        if (name == item.name) return &item;
    // An unknown name is an ordinary result, not an error, so callers must test for it before
    // using the pointer.
    return nullptr;
}
