/* The built-in data, linked in as bytes from the asset generator's output
   (the build passes its folder to the assembler as an include path).
   Comments are C-style: `#` and `@` start a comment only on some processors. */

#if defined(__wasm__)
/* The WebAssembly object format keeps every data symbol in a section of its
   own, with a type and a size; the section flags string is the format's own. */
.macro ASSET name, section
    .section \section\().asset_\name,"",@
    .p2align 4
    .globl asset_\name
    .type asset_\name,@object
asset_\name:
    .incbin "\name\().bin"
.Lend_\name:
    .size asset_\name, .Lend_\name - asset_\name
    .globl asset_\name\()_end
    .type asset_\name\()_end,@object
asset_\name\()_end:
    .byte 0     /* keeps the end label inside the section */
    .size asset_\name\()_end, 1
.endm
#else
.macro ASSET name, section
    .section \section
    .balign 16
    .global asset_\name
    .global asset_\name\()_end
asset_\name:
    .incbin "\name\().bin"
asset_\name\()_end:
    .byte 0     /* keeps the end label inside the section */
.endm
#endif

    ASSET title_picture, .rodata
    ASSET rose_picture, .rodata
    ASSET portrait_1, .rodata
    ASSET portrait_2, .rodata
    ASSET portrait_3, .rodata
    ASSET strip_1, .rodata
    ASSET strip_2, .rodata
    ASSET strip_3, .rodata
    ASSET wide_background, .rodata
    ASSET tree_mask, .rodata
    ASSET rose_frame, .rodata
    ASSET skull_map_1_coords, .rodata
    ASSET skull_map_1_shade, .rodata
    ASSET skull_map_2_coords, .rodata
    ASSET skull_map_2_shade, .rodata
    ASSET gargoyle_map_1_coords, .rodata
    ASSET gargoyle_map_1_shade, .rodata
    ASSET gargoyle_map_2_coords, .rodata
    ASSET gargoyle_map_2_shade, .rodata
    ASSET cathedral_map_1_coords, .rodata
    ASSET cathedral_map_1_shade, .rodata
    ASSET cathedral_map_2_coords, .rodata
    ASSET cathedral_map_2_shade, .rodata
    ASSET ornament_texture, .rodata
    ASSET film_clip, .rodata
    ASSET lettering_strip, .rodata
    ASSET spiked_ball, .data
    ASSET letter_1, .rodata
    ASSET letter_2, .rodata
    ASSET letter_3, .rodata
    ASSET letter_4, .rodata
    ASSET palette_grey, .rodata
    ASSET palette_blue, .rodata
    ASSET palette_bright, .rodata
    ASSET palette_green, .rodata
    ASSET palette_red, .rodata
    ASSET palette_white, .rodata
    ASSET palette_sepia, .rodata
    ASSET text_lines, .rodata
    ASSET credit_overlays, .rodata
    ASSET display_font, .rodata
    ASSET disc_shape, .rodata
    ASSET legged_shape, .rodata
    ASSET module, .data

#if !defined(__wasm__)
    .section .note.GNU-stack,"",%progbits
#endif
