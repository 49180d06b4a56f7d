// Every vector object, primitive and coordinate array of the program is owned
// here, allocated once and kept until the program ends.
#include "vector/vector_object.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

#include "core/read_file.h"

namespace {

// Deques keep element addresses stable as they grow.
struct vector_storage {
    std::deque<vector_object> objects;
    std::deque<vector_prim> prims;
    // Callers get raw pointers into these arrays; the unique_ptr here stays the only owner, so
    // nothing else may delete them.
    std::deque<std::unique_ptr<int32_t[]>> arrays;
    std::deque<std::unique_ptr<uint16_t[]>> corner_indexes;
};

vector_storage& storage() {
    // Built on the first call, so objects can be made even while other files' statics are being
    // initialised.
    static vector_storage kept;  // never freed: objects live as long as the program
    return kept;
}

constexpr uint8_t END_MARKER = 255;
// 16384 stands for 1.0, so a 16-bit coordinate covers -2.0 to just under 2.0: 0x4000 becomes 65536
// and 0x8000 becomes -131072.
constexpr int COORD_TO_FX16 = 4;  // stored 1/16384 units -> 16.16
constexpr size_t MAX_FILE_BYTES = size_t(64) << 20;

// Reads bytes of a block whose size may or may not be known.
struct byte_reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // Stays set once a read fails, and at no longer advances, so a caller may make several reads
    // and test this once afterwards.
    bool short_read = false;

    int byte() {
        if (at >= size) {
            short_read = true;
            return -1;
        }
        return data[at++];
    }
    int32_t coordinate() {
        // High byte first. Separate declarators fix the order of the two reads, which operands of
        // one expression would not. Bytes FF 00 give -256, returned as -1024.
        const int hi = byte(), lo = byte();
        if (short_read) return 0;
        return int32_t(int16_t(uint16_t(hi << 8 | lo))) * COORD_TO_FX16;
    }
};

struct parsed_prim {
    int32_t fill_colour;
    std::vector<int32_t> tris;
};

// Parsing fills this temporary first; only commit touches the permanent storage, so a refused
// object leaves nothing there.
struct parsed_object {
    int32_t colours[VOBJ_COLOUR_TABLE] = {};
    int32_t colour_count = 0;
    std::vector<parsed_prim> prims;
};

enum class colour_overflow { cut, refuse };

// Parses the packed format; nullptr-free: returns false with a reason.
bool parse_packed(byte_reader& in, colour_overflow overflow, parsed_object& out, const char** error) {
    const int n = in.byte();
    if (in.short_read) {
        *error = "empty data";
        return false;
    }
    if (n > VOBJ_MAX_COLOURS && overflow == colour_overflow::refuse) {
        *error = "more than 199 colours";
        return false;
    }
    // Starting at 1 leaves entry 0 black. All n triples are read even when only 199 are kept, or
    // the primitives would be read from the wrong offset: n = 210 consumes 630 bytes.
    for (int k = 1; k <= n; ++k) {
        const int r = in.byte(), g = in.byte(), b = in.byte();
        // Leaves only this loop; the next read fails as well and leads to the error return below.
        if (in.short_read) break;
        if (k <= VOBJ_MAX_COLOURS) out.colours[k] = r << 16 | g << 8 | b;
    }
    out.colour_count = n > VOBJ_MAX_COLOURS ? VOBJ_MAX_COLOURS : n;
    for (;;) {
        const int c = in.byte();
        if (in.short_read) break;
        // The marker sits where a fill colour would, so no packed primitive can use colour 255.
        if (c == END_MARKER) return true;
        const int t = in.byte();
        if (in.short_read) break;
        parsed_prim prim{c, {}};
        // t may be 0, giving a primitive without triangles that vobj_draw skips, and is at most
        // 255, giving 1530 coordinates.
        prim.tris.resize(size_t(6) * t);
        for (int32_t& v : prim.tris) v = in.coordinate();
        if (in.short_read) break;
        out.prims.push_back(std::move(prim));
    }
    *error = "data ends before the end marker";
    return false;
}

vector_object* commit(const parsed_object& parsed) {
    vector_object* object = vobj_new_object();
    for (int k = 0; k < VOBJ_COLOUR_TABLE; ++k) object->colours[k] = parsed.colours[k];
    object->colour_count = parsed.colour_count;
    for (const parsed_prim& p : parsed.prims) {
        vector_prim* prim = vobj_new_prim();
        prim->flags = PRIM_FILLED;
        prim->fill_colour = p.fill_colour;
        prim->tri_count = int32_t(p.tris.size() / 6);
        prim->tris = vobj_new_array(p.tris.size());
        for (size_t i = 0; i < p.tris.size(); ++i) prim->tris[i] = p.tris[i];
        // Must follow the copy above, since the table is built from the values in tris.
        vobj_index_corners(prim);
        vobj_append_prim(object, prim);
    }
    return object;
}

}  // namespace

// The new record is value-initialised, so every field starts at zero; vobj_append_prim relies on
// prims being null in an empty object.
vector_object* vobj_new_object() { return &storage().objects.emplace_back(); }

vector_prim* vobj_new_prim() { return &storage().prims.emplace_back(); }

int32_t* vobj_new_array(size_t count) {
    return storage().arrays.emplace_back(std::make_unique<int32_t[]>(count ? count : 1)).get();
}

void vobj_index_corners(vector_prim* prim) {
    // Cleared first, so that each early return leaves the primitive without a table. Indexing
    // again allocates new arrays, and the old ones stay in storage.
    prim->corner_count = 0;
    prim->corners = nullptr;
    prim->tri_corners = nullptr;
    const int32_t n = 3 * std::max(prim->tri_count, 0);
    if (n == 0 || !prim->tris) return;
    std::vector<int32_t> corners;
    std::vector<uint16_t> index(size_t(n), 0);
    for (int32_t k = 0; k < n; ++k) {
        const int32_t x = prim->tris[2 * k], y = prim->tris[2 * k + 1];
        // Linear search over x, y pairs for an exact match. Two triangles sharing an edge have six
        // corners but four distinct ones, for example indexes 0 1 2 0 2 3.
        size_t at = 0;
        while (at < corners.size() && (corners[at] != x || corners[at + 1] != y)) at += 2;
        if (at == corners.size()) {
            // Tested only when a new corner is needed, so exactly 765 distinct corners still get a
            // table. Nothing has been allocated in storage yet.
            if (at / 2 == size_t(VOBJ_MAX_CORNERS)) return;  // too many: the triangles draw from tris
            corners.push_back(x);
            corners.push_back(y);
        }
        index[size_t(k)] = uint16_t(at / 2);
    }
    prim->corners = vobj_new_array(corners.size());
    std::copy(corners.begin(), corners.end(), prim->corners);
    storage().corner_indexes.emplace_back(std::make_unique<uint16_t[]>(index.size()));
    prim->tri_corners = storage().corner_indexes.back().get();
    std::copy(index.begin(), index.end(), prim->tri_corners);
    prim->corner_count = int32_t(corners.size() / 2);
}

void vobj_release_all() { storage() = vector_storage{}; }

void vobj_append_prim(vector_object* object, vector_prim* prim) {
    prim->next = nullptr;
    // From the tail kept last time: walking the list each time made loading
    // n primitives cost n * n / 2 steps. The walk from there only moves for a
    // list linked by hand.
    vector_prim** tail = object->last_prim ? &object->last_prim->next : &object->prims;
    while (*tail) tail = &(*tail)->next;
    *tail = prim;
    object->last_prim = prim;
}

vector_object* vobj_from_memory(const uint8_t* data) {
    // With this size the bounds check never triggers; only the end marker stops the parse.
    byte_reader in{data, SIZE_MAX};
    parsed_object parsed;
    const char* error = nullptr;
    parse_packed(in, colour_overflow::cut, parsed, &error);  // well-formed data always ends
    return commit(parsed);
}

vector_object* vobj_from_bytes(const uint8_t* data, size_t size, const char** error) {
    byte_reader in{data, size};
    parsed_object parsed;
    const char* reason = nullptr;
    if (!parse_packed(in, colour_overflow::refuse, parsed, &reason)) {
        if (error) *error = reason;
        return nullptr;
    }
    return commit(parsed);
}

vector_object* vobj_from_file(const char* path, const char** error) {
    const char* unused = nullptr;
    if (!error) error = &unused;
    std::vector<uint8_t> bytes;
    if (!read_whole_file(path, MAX_FILE_BYTES, bytes, error)) return nullptr;
    // The parsed object holds copies, so bytes can be freed on return.
    return vobj_from_bytes(bytes.data(), bytes.size(), error);
}
