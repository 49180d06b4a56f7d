// Flat-coloured 2D shapes: a colour table and an ordered list of primitives,
// each a set of filled triangles, an outline polyline, or both. Coordinates
// are 16.16 object units, y up. Every object lives until the program ends.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int VOBJ_MAX_COLOURS = 199;            // table entries 1..199; entry 0 is always 0
constexpr int VOBJ_COLOUR_TABLE = VOBJ_MAX_COLOURS + 1;
constexpr int PRIM_OUTLINE = 1;
constexpr int PRIM_FILLED = 2;
// Distinct triangle corners a primitive may list in its corner table: every
// corner of the 255 triangles a packed primitive holds at most.
constexpr int VOBJ_MAX_CORNERS = 3 * 255;

struct vector_prim {
    int32_t flags;        // PRIM_FILLED and/or PRIM_OUTLINE
    int32_t line_width;   // outline thickness in whole pixels
    int32_t fill_colour;  // colour-table index of the triangles
    int32_t line_colour;  // colour-table index of the outline
    int32_t tri_count;
    int32_t point_count;
    int32_t* points;      // 2 × point_count: x, y pairs (16.16), an open polyline
    int32_t* tris;        // 6 × tri_count: x0, y0, x1, y1, x2, y2 (16.16)
    vector_prim* next;
    // The triangles' distinct corners, so that drawing transforms each once:
    // corners holds corner_count x, y pairs and tri_corners three indexes into
    // it per triangle. Made by vobj_index_corners from tris; corner_count 0
    // (no table) draws from tris. Whoever changes tris afterwards indexes again.
    int32_t corner_count;
    int32_t* corners;
    uint16_t* tri_corners;
};

struct vector_object {
    int32_t colours[VOBJ_COLOUR_TABLE];  // 0xRRGGBB; colours[0] = 0
    int32_t colour_count;
    int32_t background;                  // 0xRRGGBB
    vector_prim* prims;                  // in source order; nullptr when empty
    vector_prim* last_prim;              // the list's tail, where vobj_append_prim adds
};

// A packed object from memory, taken to be well formed (the built-in shapes).
// More than 199 colours are cut to 199.
vector_object* vobj_from_memory(const uint8_t* data);

// A packed object from `size` bytes that come from outside: never reads past
// them. Refuses (nullptr, reason in *error) more than 199 colours or data that
// ends before its end marker; a refused object keeps nothing.
vector_object* vobj_from_bytes(const uint8_t* data, size_t size, const char** error);

// A packed object from a file; nullptr when it cannot be opened or is refused
// as above (reason in *error when error is not null).
vector_object* vobj_from_file(const char* path, const char** error = nullptr);

// Storage for objects: records, primitives and arrays live for the whole run.
// (The loaders use it; the CGM reader does too.)
vector_object* vobj_new_object();
vector_prim* vobj_new_prim();
int32_t* vobj_new_array(size_t count);
// Builds the primitive's corner table from its triangles (none when the
// distinct corners exceed VOBJ_MAX_CORNERS).
void vobj_index_corners(vector_prim* prim);
// Appends a primitive at the tail of the object's list, in constant time.
void vobj_append_prim(vector_object* object, vector_prim* prim);
// Frees every object, primitive and array made so far, leaving any pointer to
// them dangling. Only for harnesses that load objects by the million (the
// fuzz targets); the demo never calls it.
void vobj_release_all();
