// Reads vector objects from drawings in the clear-text encoding of the
// Computer Graphics Metafile: a small subset in lower-case element names.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vector/vector_object.h"

constexpr int CGM_MAX_POINTS = 500;        // points of one element
constexpr int CGM_COLOUR_INDICES = 100;    // CGM colour indices 0..99
constexpr int CGM_MAX_TOKEN = 99;          // characters of one token

struct cgm_point {
    int32_t x, y;
};
// The points of the element being read.
extern cgm_point cgm_points[CGM_MAX_POINTS];
// CGM colour index -> object colour-table entry; kept from one read to the next.
extern int32_t cgm_colour_map[CGM_COLOUR_INDICES];

// What a read made of the drawing, for a tool to tell its user: the reader
// takes lower-case element names and upper-case values, skips everything
// before the first colour table, and ignores the rest silently.
struct cgm_summary {
    int primitives = 0;
    bool colour_table = false;                 // a first colour table was found
    int before_colour_table = 0;               // elements skipped before it
    std::map<std::string, int> ignored;        // element name -> times met
    std::vector<std::string> not_understood;   // "intstyle solid": a value the reader does not take
};

// nullptr when the file cannot be opened or read, is too large, or does not
// begin with "BEGMF" (reason in *error when error is not null).
vector_object* vobj_from_cgm(const char* path, const char** error = nullptr, cgm_summary* summary = nullptr);

// The same from bytes in memory (never reads past `size`).
vector_object* vobj_from_cgm_bytes(const uint8_t* data, size_t size, const char** error = nullptr,
                                   cgm_summary* summary = nullptr);
