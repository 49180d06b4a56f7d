// The CGM clear-text reader: tokens, the colour tables, the element loop,
// point lists, ear clipping, and the final centring and scaling. Files come
// from outside, so every read is bounded by the bytes actually there.
#include "vector/cgm.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/read_file.h"

cgm_point cgm_points[CGM_MAX_POINTS];
int32_t cgm_colour_map[CGM_COLOUR_INDICES];

namespace {

constexpr size_t MAX_FILE_BYTES = size_t(64) << 20;
// Coordinates are cut to this magnitude, so that every cross product of the
// triangulation fits in 64 bits.
constexpr int64_t COORD_LIMIT = (int64_t(1) << 29) - 1;
constexpr int64_t BOX_START = 10000;  // the bounding box starts at min 10000, max -10000
constexpr int WIDTH_UNITS_PER_PIXEL = 15;

// A cursor over the file's bytes; reads past the end fail instead of waiting.
struct cgm_input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool at_end() const { return at >= size; }
    int next_char() { return at < size ? data[at++] : EOF; }

    // One white-space-delimited token; longer than 99 characters is cut (the
    // rest of it is skipped). False, with an empty token, at the end of the data.
    bool token(char (&out)[CGM_MAX_TOKEN + 1]) {
        out[0] = 0;
        while (at < size && std::isspace(data[at])) ++at;
        if (at >= size) return false;
        size_t n = 0;
        while (at < size && !std::isspace(data[at])) {
            if (n < CGM_MAX_TOKEN) out[n++] = char(data[at]);
            ++at;
        }
        out[n] = 0;
        return true;
    }

    // A decimal integer after optional white space; false (value untouched) when none.
    bool integer(int64_t& value) {
        while (at < size && std::isspace(data[at])) ++at;
        size_t p = at;
        bool negative = false;
        if (p < size && (data[p] == '-' || data[p] == '+')) negative = data[p++] == '-';
        if (p >= size || !std::isdigit(data[p])) return false;
        int64_t v = 0;
        while (p < size && std::isdigit(data[p])) {
            v = std::min<int64_t>(v * 10 + (data[p] - '0'), COORD_LIMIT);  // cut, never overflow
            ++p;
        }
        at = p;
        value = negative ? -v : v;
        return true;
    }
};

// The leading decimal integer of a token (its digits, after an optional sign).
bool leading_integer(const char* token, int64_t& value) {
    cgm_input in{reinterpret_cast<const uint8_t*>(token), std::strlen(token)};
    return in.integer(value);
}

struct bounding_box {
    int64_t min_x = BOX_START, min_y = BOX_START, max_x = -BOX_START, max_y = -BOX_START;
    void widen(int64_t x, int64_t y) {
        min_x = std::min(min_x, x), max_x = std::max(max_x, x);
        min_y = std::min(min_y, y), max_y = std::max(max_y, y);
    }
};

struct reader_state {
    vector_object* object;
    int32_t fill_colour = 1;
    int32_t line_colour = 1;
    int32_t line_width = 1;
    bool interior_filled = true;
    bool edges_visible = true;
    int32_t next_entry = 1;
    bounding_box box;
};

int64_t rgb(int64_t r, int64_t g, int64_t b) { return ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF); }

bool valid_index(int64_t i) { return i >= 0 && i < CGM_COLOUR_INDICES; }

// The first colour table: triples until a b token ending in ';'.
bool read_first_colour_table(cgm_input& in, reader_state& s) {
    char token[CGM_MAX_TOKEN + 1];
    if (!in.token(token)) return false;  // the start index, ignored
    for (;;) {
        int64_t r = 0, g = 0, b = 0;
        const bool have_r = in.integer(r), have_g = in.integer(g);
        if (!in.token(token)) return false;
        leading_integer(token, b);
        if (have_r && have_g && s.next_entry <= VOBJ_MAX_COLOURS) {  // beyond 199 colours: cut
            s.object->colours[s.next_entry] = int32_t(rgb(r, g, b));
            if (valid_index(s.next_entry)) cgm_colour_map[s.next_entry] = s.next_entry;
            ++s.next_entry;
        }
        if (token[0] && token[std::strlen(token) - 1] == ';') return true;
        if (!have_r || !have_g) {
            // Not a number where a colour should be: skip one token so the
            // table still moves on towards its ';'.
            continue;
        }
    }
}

// A later colrtable element: one entry, merged with an equal colour already there.
void read_colour_entry(cgm_input& in, reader_state& s) {
    int64_t index = -1, r = 0, g = 0, b = 0;
    if (!in.integer(index) || !in.integer(r) || !in.integer(g) || !in.integer(b)) return;
    const int32_t c = int32_t(rgb(r, g, b));
    if (!valid_index(index)) return;  // outside 0..99: refused
    for (int32_t k = s.next_entry - 1; k >= 1; --k)
        if (s.object->colours[k] == c) {
            cgm_colour_map[index] = k;
            return;
        }
    if (s.next_entry > VOBJ_MAX_COLOURS) return;  // table full: refused
    s.object->colours[s.next_entry] = c;
    cgm_colour_map[index] = s.next_entry++;
}

// A point list "(x,y) (x,y) ... ;" into cgm_points. Returns the count; points
// past 500 are read and dropped. *complete is false when the data ran out.
int read_points(cgm_input& in, reader_state& s, bool* complete) {
    int n = 0;
    *complete = false;
    for (;;) {
        int c;
        while ((c = in.next_char()) != '(')
            if (c == EOF) return n;
        int64_t x = 0, y = 0;
        in.integer(x);
        if (in.next_char() == EOF) return n;  // the separator
        in.integer(y);
        if (in.next_char() == EOF) return n;  // the closing ')'
        if (n < CGM_MAX_POINTS) {
            cgm_points[n++] = {int32_t(x), int32_t(y)};
            s.box.widen(x, y);
        }
        c = in.next_char();
        if (c == ';') {
            *complete = true;
            return n;
        }
        if (c == EOF) return n;
    }
}

int64_t cross(const cgm_point& o, const cgm_point& a, const cgm_point& b) {
    return (int64_t(a.x) - o.x) * (int64_t(b.y) - o.y) - (int64_t(a.y) - o.y) * (int64_t(b.x) - o.x);
}

// Q strictly left of S -> T.
bool left_of(const cgm_point& s, const cgm_point& t, const cgm_point& q) {
    return (int64_t(t.x) - s.x) * (int64_t(q.y) - s.y) - (int64_t(q.x) - s.x) * (int64_t(t.y) - s.y) > 0;
}

// Ear clipping of the n points in cgm_points into prim->tris.
void triangulate(vector_prim* prim, int n) {
    int m = n;
    if (m > 1 && cgm_points[m - 1].x == cgm_points[0].x && cgm_points[m - 1].y == cgm_points[0].y) --m;
    prim->tri_count = 0;
    if (m < 3) {
        prim->tris = vobj_new_array(0);
        return;
    }
    prim->tris = vobj_new_array(size_t(6) * (m - 2));

    // Orientation: counter-clockwise in upward-y coordinates.
    int p = 0;
    for (int k = 1; k < m; ++k)
        if (cgm_points[k].y < cgm_points[p].y) p = k;
    const cgm_point& P = cgm_points[p];
    const cgm_point& N = cgm_points[(p + 1) % m];
    const cgm_point& R = cgm_points[(p + m - 1) % m];
    if ((int64_t(N.x) - P.x) * (int64_t(R.y) - P.y) - (int64_t(N.y) - P.y) * (int64_t(R.x) - P.x) < 0)
        std::reverse(cgm_points, cgm_points + m);

    int c = m, i = 0, progress = 0, cut = 0;
    while (c > 2) {
        const int iv = (i + 1) % c, iw = (i + 2) % c;
        const cgm_point U = cgm_points[i], V = cgm_points[iv], W = cgm_points[iw];
        bool ear = cross(U, V, W) > 0;
        for (int k = 0; ear && k < c; ++k) {
            if (k == i || k == iv || k == iw) continue;
            const cgm_point& Q = cgm_points[k];
            if (left_of(U, V, Q) && left_of(V, W, Q) && left_of(W, U, Q)) ear = false;
        }
        if (ear) {
            int32_t* t = prim->tris + 6 * cut++;
            t[0] = U.x, t[1] = U.y, t[2] = V.x, t[3] = V.y, t[4] = W.x, t[5] = W.y;
            std::memmove(cgm_points + iv, cgm_points + iv + 1, sizeof(cgm_point) * size_t(c - iv - 1));
            --c;
            ++progress;
        }
        ++i;
        if (i >= c) {
            i = 0;
            if (--progress < 0) {
                cut = 0;  // gives up: the outline stays, the fill goes
                break;
            }
        }
    }
    prim->tri_count = cut;
}

enum class element_kind { polygon, line, rect };

void read_element(cgm_input& in, reader_state& s, element_kind kind) {
    bool complete = false;
    int n = read_points(in, s, &complete);
    if (!complete) return;  // the data ended inside the list
    if (kind == element_kind::rect) {
        if (n < 2) return;
        const cgm_point a = cgm_points[0], b = cgm_points[1];
        cgm_points[0] = {a.x, a.y};
        cgm_points[1] = {a.x, b.y};
        cgm_points[2] = {b.x, b.y};
        cgm_points[3] = {b.x, a.y};
        cgm_points[4] = {a.x, a.y};
        n = 5;
        kind = element_kind::polygon;
    }
    vector_prim* prim = vobj_new_prim();
    prim->point_count = n;
    prim->points = vobj_new_array(size_t(2) * n);
    for (int k = 0; k < n; ++k) {
        prim->points[2 * k] = cgm_points[k].x;
        prim->points[2 * k + 1] = cgm_points[k].y;
    }
    prim->line_width = s.line_width;
    prim->fill_colour = s.fill_colour;
    prim->line_colour = s.line_colour;
    if (kind == element_kind::line) {
        prim->flags = PRIM_OUTLINE;
    } else {
        prim->flags = (s.edges_visible && s.line_width != 0) ? PRIM_OUTLINE : 0;
        if (s.interior_filled) prim->flags |= PRIM_FILLED;
    }
    vobj_append_prim(s.object, prim);
    if (prim->flags & PRIM_FILLED) triangulate(prim, n);
}

int32_t scaled(int64_t v, int64_t centre, int64_t half) { return int32_t((v - centre) * 65536 / half); }

void centre_and_scale(reader_state& s) {
    const bounding_box& b = s.box;
    const int64_t cx = (b.min_x + b.max_x) / 2, cy = (b.min_y + b.max_y) / 2;
    int64_t half = std::max(b.max_x - b.min_x, b.max_y - b.min_y) / 2;
    if (half <= 0) half = 1;  // a drawing smaller than 2 units: centred, not scaled
    for (vector_prim* prim = s.object->prims; prim; prim = prim->next) {
        for (int k = 0; k < prim->point_count; ++k) {
            prim->points[2 * k] = scaled(prim->points[2 * k], cx, half);
            prim->points[2 * k + 1] = scaled(prim->points[2 * k + 1], cy, half);
        }
        if (prim->flags & PRIM_FILLED)
            for (int k = 0; k < prim->tri_count * 3; ++k) {
                prim->tris[2 * k] = scaled(prim->tris[2 * k], cx, half);
                prim->tris[2 * k + 1] = scaled(prim->tris[2 * k + 1], cy, half);
            }
    }
}

}  // namespace

namespace {

const char* const ELEMENTS_READ[] = {"colrtable", "fillcolr", "backcolr", "linecolr", "linewidth", "edgewidth",
                                     "intstyle",  "edgevis",  "polygon",  "line",     "rect"};

bool ends_element(const char* token) { return token[0] && token[std::strlen(token) - 1] == ';'; }

// The element name a token starts, or "" when it is not a name (an argument).
std::string element_name(const char* token) {
    if (!std::isalpha(static_cast<unsigned char>(token[0]))) return "";
    std::string name = token;
    if (name.back() == ';') name.pop_back();
    return name;
}

bool is_read(const std::string& name) {
    for (const char* e : ELEMENTS_READ)
        if (name == e) return true;
    return false;
}

void not_understood(cgm_summary* summary, const char* element, const char* value) {
    std::string text = std::string(element) + " " + value;
    if (text.back() == ';') text.pop_back();
    summary->not_understood.push_back(text);
}

}  // namespace

vector_object* vobj_from_cgm_bytes(const uint8_t* data, size_t size, const char** error, cgm_summary* summary) {
    cgm_summary unused_summary;
    if (!summary) summary = &unused_summary;
    *summary = cgm_summary{};
    const char* unused = nullptr;
    if (!error) error = &unused;
    cgm_input in{data, size};
    char token[CGM_MAX_TOKEN + 1];
    if (!in.token(token) || std::strcmp(token, "BEGMF") != 0) {
        *error = "not a clear-text CGM drawing (no BEGMF)";
        return nullptr;
    }
    reader_state s;
    s.object = vobj_new_object();

    // Everything before the first colour table is ignored.
    // An element starts after a token that ends one with ';'.
    bool more = true, element_start = ends_element(token);
    while ((more = in.token(token)) && std::strcmp(token, "colrtable") != 0) {
        if (element_start && !element_name(token).empty()) ++summary->before_colour_table;
        element_start = ends_element(token);
    }
    summary->colour_table = more;
    if (more && read_first_colour_table(in, s)) {
        element_start = true;
        while (in.token(token)) {
            int64_t value = 0;
            if (element_start) {
                const std::string name = element_name(token);
                if (!name.empty() && !is_read(name)) ++summary->ignored[name];
            }
            // Compared in this order; a handler's argument lands in `token`
            // and goes through the remaining comparisons.
            if (std::strcmp(token, "fillcolr") == 0 && in.token(token)) {
                if (leading_integer(token, value) && valid_index(value)) s.fill_colour = cgm_colour_map[value];
                else not_understood(summary, "fillcolr", token);
            }
            if (std::strcmp(token, "colrtable") == 0) {
                read_colour_entry(in, s);
                token[0] = 0;
            }
            if (std::strcmp(token, "backcolr") == 0) {
                int64_t r = 0, g = 0, b = 0;
                if (in.integer(r) && in.integer(g) && in.integer(b)) s.object->background = int32_t(rgb(r, g, b));
                token[0] = 0;
            }
            if (std::strcmp(token, "linecolr") == 0 && in.token(token)) {
                if (leading_integer(token, value) && valid_index(value)) s.line_colour = cgm_colour_map[value];
                else not_understood(summary, "linecolr", token);
            }
            if ((std::strcmp(token, "linewidth") == 0 || std::strcmp(token, "edgewidth") == 0) && in.token(token) &&
                leading_integer(token, value))
                s.line_width = int32_t(std::clamp<int64_t>(value / WIDTH_UNITS_PER_PIXEL, 0, 255));
            if (std::strcmp(token, "intstyle") == 0 && in.token(token)) {
                if (token[0] == 'E') s.interior_filled = false;
                if (token[0] == 'S') s.interior_filled = true;
                if (token[0] != 'E' && token[0] != 'S') not_understood(summary, "intstyle", token);
            }
            if (std::strcmp(token, "edgevis") == 0 && in.token(token) && token[0]) {
                if (token[1] == 'N') s.edges_visible = true;
                if (token[1] == 'F') s.edges_visible = false;
                if (token[1] != 'N' && token[1] != 'F') not_understood(summary, "edgevis", token);
            }
            element_start = ends_element(token);
            if (std::strcmp(token, "polygon") == 0) read_element(in, s, element_kind::polygon);
            else if (std::strcmp(token, "line") == 0) read_element(in, s, element_kind::line);
            else if (std::strcmp(token, "rect") == 0) read_element(in, s, element_kind::rect);
            else continue;
            element_start = true;
            if (in.at_end()) break;
        }
    }
    centre_and_scale(s);
    s.object->colour_count = s.next_entry - 1;
    for (const vector_prim* prim = s.object->prims; prim; prim = prim->next) ++summary->primitives;
    return s.object;
}

vector_object* vobj_from_cgm(const char* path, const char** error, cgm_summary* summary) {
    const char* unused = nullptr;
    if (!error) error = &unused;
    std::vector<uint8_t> bytes;
    if (!read_whole_file(path, MAX_FILE_BYTES, bytes, error)) return nullptr;
    return vobj_from_cgm_bytes(bytes.data(), bytes.size(), error, summary);
}
