#include "assets/catalogue.h"

namespace {
// clang-format off
const asset_item items[] = {
    {"title_picture", asset_title_picture, size_t(asset_title_picture_end - asset_title_picture), PICTURE_ITEM_BYTES},
    {"rose_picture", asset_rose_picture, size_t(asset_rose_picture_end - asset_rose_picture), PICTURE_ITEM_BYTES},
    {"portrait_1", asset_portrait_1, size_t(asset_portrait_1_end - asset_portrait_1), PICTURE_ITEM_BYTES},
    {"portrait_2", asset_portrait_2, size_t(asset_portrait_2_end - asset_portrait_2), PICTURE_ITEM_BYTES},
    {"portrait_3", asset_portrait_3, size_t(asset_portrait_3_end - asset_portrait_3), PICTURE_ITEM_BYTES},
    {"strip_1", asset_strip_1, size_t(asset_strip_1_end - asset_strip_1), STRIP_BYTES},
    {"strip_2", asset_strip_2, size_t(asset_strip_2_end - asset_strip_2), STRIP_BYTES},
    {"strip_3", asset_strip_3, size_t(asset_strip_3_end - asset_strip_3), STRIP_BYTES},
    {"wide_background", asset_wide_background, size_t(asset_wide_background_end - asset_wide_background), WIDE_BACKGROUND_BYTES},
    {"tree_mask", asset_tree_mask, size_t(asset_tree_mask_end - asset_tree_mask), TREE_MASK_BYTES},
    {"rose_frame", asset_rose_frame, size_t(asset_rose_frame_end - asset_rose_frame), PICTURE_ITEM_BYTES},
    {"skull_map_1_coords", asset_skull_map_1_coords, size_t(asset_skull_map_1_coords_end - asset_skull_map_1_coords), COORD_MAP_BYTES},
    {"skull_map_1_shade", asset_skull_map_1_shade, size_t(asset_skull_map_1_shade_end - asset_skull_map_1_shade), SHADE_MAP_BYTES},
    {"skull_map_2_coords", asset_skull_map_2_coords, size_t(asset_skull_map_2_coords_end - asset_skull_map_2_coords), COORD_MAP_BYTES},
    {"skull_map_2_shade", asset_skull_map_2_shade, size_t(asset_skull_map_2_shade_end - asset_skull_map_2_shade), SHADE_MAP_BYTES},
    {"gargoyle_map_1_coords", asset_gargoyle_map_1_coords, size_t(asset_gargoyle_map_1_coords_end - asset_gargoyle_map_1_coords), COORD_MAP_BYTES},
    {"gargoyle_map_1_shade", asset_gargoyle_map_1_shade, size_t(asset_gargoyle_map_1_shade_end - asset_gargoyle_map_1_shade), SHADE_MAP_BYTES},
    {"gargoyle_map_2_coords", asset_gargoyle_map_2_coords, size_t(asset_gargoyle_map_2_coords_end - asset_gargoyle_map_2_coords), COORD_MAP_BYTES},
    {"gargoyle_map_2_shade", asset_gargoyle_map_2_shade, size_t(asset_gargoyle_map_2_shade_end - asset_gargoyle_map_2_shade), SHADE_MAP_BYTES},
    {"cathedral_map_1_coords", asset_cathedral_map_1_coords, size_t(asset_cathedral_map_1_coords_end - asset_cathedral_map_1_coords), COORD_MAP_BYTES},
    {"cathedral_map_1_shade", asset_cathedral_map_1_shade, size_t(asset_cathedral_map_1_shade_end - asset_cathedral_map_1_shade), SHADE_MAP_BYTES},
    {"cathedral_map_2_coords", asset_cathedral_map_2_coords, size_t(asset_cathedral_map_2_coords_end - asset_cathedral_map_2_coords), COORD_MAP_BYTES},
    {"cathedral_map_2_shade", asset_cathedral_map_2_shade, size_t(asset_cathedral_map_2_shade_end - asset_cathedral_map_2_shade), SHADE_MAP_BYTES},
    {"ornament_texture", asset_ornament_texture, size_t(asset_ornament_texture_end - asset_ornament_texture), TEXTURE_BYTES},
    {"film_clip", asset_film_clip, size_t(asset_film_clip_end - asset_film_clip), FILM_CLIP_BYTES},
    {"lettering_strip", asset_lettering_strip, size_t(asset_lettering_strip_end - asset_lettering_strip), LETTERING_STRIP_BYTES},
    {"spiked_ball", asset_spiked_ball, size_t(asset_spiked_ball_end - asset_spiked_ball), SPIKED_BALL_WORDS * 4},
    {"letter_1", asset_letter_1, size_t(asset_letter_1_end - asset_letter_1), LETTER_1_WORDS * 4},
    {"letter_2", asset_letter_2, size_t(asset_letter_2_end - asset_letter_2), LETTER_2_WORDS * 4},
    {"letter_3", asset_letter_3, size_t(asset_letter_3_end - asset_letter_3), LETTER_3_WORDS * 4},
    {"letter_4", asset_letter_4, size_t(asset_letter_4_end - asset_letter_4), LETTER_4_WORDS * 4},
    {"palette_grey", asset_palette_grey, size_t(asset_palette_grey_end - asset_palette_grey), PALETTE_ITEM_BYTES},
    {"palette_blue", asset_palette_blue, size_t(asset_palette_blue_end - asset_palette_blue), PALETTE_ITEM_BYTES},
    {"palette_bright", asset_palette_bright, size_t(asset_palette_bright_end - asset_palette_bright), PALETTE_ITEM_BYTES},
    {"palette_green", asset_palette_green, size_t(asset_palette_green_end - asset_palette_green), PALETTE_ITEM_BYTES},
    {"palette_red", asset_palette_red, size_t(asset_palette_red_end - asset_palette_red), PALETTE_ITEM_BYTES},
    {"palette_white", asset_palette_white, size_t(asset_palette_white_end - asset_palette_white), PALETTE_ITEM_BYTES},
    {"palette_sepia", asset_palette_sepia, size_t(asset_palette_sepia_end - asset_palette_sepia), PALETTE_ITEM_BYTES},
    {"text_lines", asset_text_lines, size_t(asset_text_lines_end - asset_text_lines), TEXT_LINES_BYTES},
    {"credit_overlays", asset_credit_overlays, size_t(asset_credit_overlays_end - asset_credit_overlays), CREDIT_OVERLAYS_BYTES},
    {"disc_shape", asset_disc_shape, size_t(asset_disc_shape_end - asset_disc_shape), DISC_SHAPE_BYTES},
    {"legged_shape", asset_legged_shape, size_t(asset_legged_shape_end - asset_legged_shape), LEGGED_SHAPE_BYTES},
    {"module", asset_module, size_t(asset_module_end - asset_module), MODULE_BYTES},
};
// clang-format on
}  // namespace

const asset_item* asset_catalogue(size_t* count) {
    *count = sizeof items / sizeof items[0];
    return items;
}

const asset_item* find_asset(std::string_view name) {
    for (const asset_item& item : items)
        if (name == item.name) return &item;
    return nullptr;
}
