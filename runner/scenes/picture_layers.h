// The simple picture layers the scenes stack under and over their effects:
// strips, whole pictures, the forest's wide background and tree mask, and the
// rose frame. All keep the pictures' palette indices as they are.
#pragma once
#include <cstdint>

constexpr int STRIP_PICTURE_WIDTH = 512;
constexpr int STRIP_PICTURE_HEIGHT = 80;
constexpr int STRIP_TOP_ROW = 80;          // a strip covers rows 80..159
constexpr int WIDE_PICTURE_WIDTH = 800;
constexpr int WIDE_PICTURE_HEIGHT = 200;
constexpr int WIDE_ROWS_DRAWN = 199;       // rows 0..198; row 199 is left alone
constexpr uint8_t MASK_KEEP = 255;         // tree mask: leave the pixel
constexpr uint8_t FRAME_SEE_THROUGH = 255; // rose frame: keep what is below

// A 512×80 strip into rows 80..159 of the work buffer, scrolled left by
// offset (0..511) with wrap-around.
void draw_strip(const uint8_t* strip, int offset);
// The same over a black picture: rows above and below the strip cleared.
void draw_strip_on_black(const uint8_t* strip, int offset);

// A 320×200 picture over the whole of dest.
void copy_picture(uint8_t* dest, const uint8_t* picture);

// Rows 0..198 of dest from an 800-wide picture starting at column offset
// (0..799). There is no wrap inside a picture row: past column 799 the copy
// runs on into the next picture row.
void draw_wide_background(uint8_t* dest, const uint8_t* background, int offset);
// The built-in wide background into the work buffer (from a copy whose rows
// start on a word, once prepare_forest_layers has made them).
void draw_wide_background(int offset);

// Darkens rows 0..198 of dest through an 800-wide mask read like the wide
// background: 255 keeps, 0 clears, m in between gives (p · m) / 256.
void apply_tree_mask(uint8_t* dest, const uint8_t* mask, int offset);
// The built-in tree mask over the work buffer (by its runs once
// prepare_forest_layers has found them).
void apply_tree_mask(int offset);

// A mask's runs of bytes that clear (0) or scale (neither 0 nor 255), found
// once, along the whole mask as its rows are read (each runs on into the
// next); the bytes between runs keep. Masking by them skips what is kept
// unread, clears a run a word at a time and multiplies only where the mask
// scales.
struct mask_runs {
    static constexpr int BYTES = WIDE_PICTURE_WIDTH * WIDE_PICTURE_HEIGHT;
    static constexpr int MOST = 8192;      // a mask with more is applied pixel by pixel
    static constexpr int BLOCK_SHIFT = 5;  // the index below: a run per 32 mask bytes
    static constexpr int BLOCKS = BYTES >> BLOCK_SHIFT;
    static constexpr int FIRST_SHIFT = 1;
    static constexpr uint32_t CLEARS = 1;
    struct run {
        uint32_t first;  // the index of its first byte << FIRST_SHIFT, | CLEARS where it clears
        uint32_t end;    // the index past its last byte
    };
    int count = -1;  // -1: not found, or too many
    run runs[MOST];  // the last one past the end of the mask, to stop at
    uint16_t next[BLOCKS];  // the first run that ends past each block's first byte
};
void find_mask_runs(mask_runs& found, const uint8_t* mask);
// As apply_tree_mask, for the 800×200 mask `runs` were found in.
void apply_tree_mask(uint8_t* dest, const uint8_t* mask, const mask_runs& runs, int offset);
// Where there are no unaligned word loads (the handheld), finds the built-in
// tree mask's runs and copies the wide background shifted by one, two and
// three bytes; once, before any frame.
void prepare_forest_layers();

// Copies every frame pixel that is not see-through (255) over dest.
void lay_frame(uint8_t* dest, const uint8_t* frame);

// A frame's four-pixel words that are not wholly see-through, found once:
// runs of wholly opaque words, and runs of words of both kinds. Where there
// are no vectors, laying a frame by these skips its see-through part unread.
struct frame_runs {
    static constexpr int MOST = 4096;  // a frame with more is laid word by word
    struct run {
        uint16_t first_word, words;
        bool mixed;
    };
    int count = -1;  // -1: not found, or too many
    run runs[MOST];
};
void find_frame_runs(frame_runs& found, const uint8_t* frame);
// As lay_frame, for the frame `runs` were found in.
void lay_frame(uint8_t* dest, const uint8_t* frame, const frame_runs& runs);
