// ombrolux-shape: draws a CGM clear-text drawing or a packed vector object
// into a PNG through the demo's own rasteriser, and says what it read.
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/read_file.h"
#include "core/screen.h"
#include "output/png_image.h"
#include "output/stop_signals.h"
#include "tools/shape/shape_draw.h"
#include "vector/cgm.h"

namespace {

// Runs one conversion from command line to PNG. main parses the options, loads the whole input
// from a file or standard input, and picks the drawing or packed-object reader by the first bytes.
// The resulting object is drawn into a picture, given a palette and written out. Messages go to
// stderr; bad usage ends the program at once through usage_error, while failures in reading,
// drawing or writing return EXIT_FAILED from main.
constexpr const char* PROGRAM = "ombrolux-shape";
constexpr int MAX_SIDE = 8192;
// 16 MiB, applied to files and standard input alike; an input of exactly this size is still
// accepted from standard input.
constexpr size_t MAX_INPUT_BYTES = 16 << 20;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// The stream is a parameter so that --help can print to stdout. The text goes through fprintf, so
// a literal percent sign has to be doubled.
void usage(FILE* out) {
    std::fprintf(out,
                 "usage: %s IN -o OUT.png [--size WxH] [--scale PIXELS] [--angle DEGREES]\n"
                 "                      [--background RRGGBB]\n"
                 "Draws IN (a CGM clear-text drawing, or a packed vector object; - reads\n"
                 "standard input) into OUT.png through the demo's rasteriser, centred, in the\n"
                 "object's own colours, and tells on stderr what it read from a drawing.\n"
                 "  --size WxH           picture size (default 320x200), each 1..8192\n"
                 "  --scale PIXELS       the object's radius in pixels (default: 45%% of the smaller side)\n"
                 "  --angle DEGREES      rotation, counter-clockwise (default 0)\n"
                 "  --background RRGGBB  the colour behind the object (default: the drawing's\n"
                 "                       backcolr, or grey for a packed object that draws only in\n"
                 "                       black, as the demo's own shapes do)\n"
                 "  --help, --version\n"
                 "\n"
                 "The drawing's dialect: lower-case element names (colrtable, fillcolr, linecolr,\n"
                 "linewidth, edgewidth, intstyle, edgevis, backcolr, polygon, line, rect),\n"
                 "upper-case values (SOLID, EMPTY, ON, OFF), widths in 1/15 pixel; everything\n"
                 "before the first colrtable is skipped. Anything else is ignored and listed.\n"
                 "Exit status: 0 drawn, 1 unreadable input, nothing to draw or output failed,\n"
                 "2 bad usage.\n",
                 PROGRAM);
}

// Never returns, so the option parsing can use a value right after its check without another
// branch.
[[noreturn]] void usage_error(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", PROGRAM, message.c_str());
    std::fprintf(stderr, "Try '%s --help' for more information.\n", PROGRAM);
    std::exit(EXIT_USAGE);
}

// A whole decimal number filling all of `text`.
bool parse_whole(const char* text, long low, long high, int& value) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    // strtol skips leading blanks and takes a sign, so the last test demands a digit first: " 5",
    // "+5" and "-5" all fail. "12x" fails because `end` stops at the x, and a number too big for
    // long fails through errno, which is why it is cleared beforehand. `value` is left alone on
    // failure.
    if (end == text || *end || errno || v < low || v > high || !(*text >= '0' && *text <= '9')) return false;
    value = int(v);
    return true;
}

// "WxH", each side 1..MAX_SIDE, nothing before or after.
bool parse_size(const std::string& text, int& width, int& height) {
    // Splits at the first x, so "320x200x1" leaves "200x1" for the height, which parse_whole
    // refuses. A bad height can leave `width` already changed.
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    return parse_whole(text.substr(0, x).c_str(), 1, MAX_SIDE, width) &&
           parse_whole(text.substr(x + 1).c_str(), 1, MAX_SIDE, height);
}

// Takes exactly six hex digits in either case, without a leading #. "FF8000" builds up to 255
// after two digits, 65408 after four and 16744448 at the end; the largest value, FFFFFF, fits
// easily in 32 bits.
bool parse_colour(const std::string& text, int32_t& rgb) {
    if (text.size() != 6) return false;
    int32_t v = 0;
    for (char ch : text) {
        const int digit = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                          : ch >= 'A' && ch <= 'F'  ? ch - 'A' + 10 : -1;
        if (digit < 0) return false;
        v = v * 16 + digit;
    }
    rgb = v;
    return true;
}

// Collects blocks until end of input, since a pipe may deliver fewer bytes per read than asked
// for. Empty input counts as success and leaves `bytes` empty.
bool read_stdin(std::vector<uint8_t>& bytes, const char** error) {
    uint8_t block[65536];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, block, sizeof block);
        // A signal interrupted the read before any data came; nothing is lost by trying again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = "cannot read standard input";
            return false;
        }
        if (n == 0) return true;
        bytes.insert(bytes.end(), block, block + n);
        // Tested after appending, so `bytes` can pass the limit by up to one block before the read
        // is given up.
        if (bytes.size() > MAX_INPUT_BYTES) {
            *error = "input too large";
            return false;
        }
    }
}

// The match is exact and at the very first byte: a drawing that starts with a blank line or a
// lower-case "begmf" is taken for a packed object.
bool is_cgm(const std::vector<uint8_t>& bytes) { return bytes.size() >= 5 && std::memcmp(bytes.data(), "BEGMF", 5) == 0; }

// What the reader made of a drawing, on stderr.
void tell(const char* in, const cgm_summary& s) {
    std::fprintf(stderr, "%s: %s: %d primitive%s read\n", PROGRAM, in, s.primitives, s.primitives == 1 ? "" : "s");
    // Without a colour table the skipped count is not printed, as this message already covers the
    // whole drawing.
    if (!s.colour_table) std::fprintf(stderr, "%s: %s: no colrtable, so nothing after it was read\n", PROGRAM, in);
    else if (s.before_colour_table)
        std::fprintf(stderr, "%s: %s: %d element%s before the first colrtable skipped\n", PROGRAM, in,
                     s.before_colour_table, s.before_colour_table == 1 ? "" : "s");
    if (!s.ignored.empty()) {
        std::string list;
        // Builds one comma-separated line, with a count just for names met more than once: a name
        // seen three times gets ×3, a single one stands bare.
        for (const auto& [name, count] : s.ignored)
            list += (list.empty() ? "" : ", ") + name + (count > 1 ? " ×" + std::to_string(count) : "");
        std::fprintf(stderr, "%s: %s: elements ignored (names are lower case): %s\n", PROGRAM, in, list.c_str());
    }
    if (!s.not_understood.empty()) {
        std::string list;
        for (const std::string& v : s.not_understood) list += (list.empty() ? "" : ", ") + v;
        std::fprintf(stderr, "%s: %s: values not understood (values are upper case): %s\n", PROGRAM, in,
                     list.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    stop_signals_catch();  // an interrupted run leaves no partial PNG
    const char* in = nullptr;
    const char* out = nullptr;
    int width = PICTURE_WIDTH, height = PICTURE_HEIGHT, scale = -1;
    bool has_background = false;
    int32_t background = 0;
    double angle = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) usage_error("option " + arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help") {
            usage(stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("%s %s\n", PROGRAM, OMBROLUX_VERSION);
            return 0;
        } else if (arg == "-o" || arg == "--output") {
            out = value();
        } else if (arg == "--size") {
            if (!parse_size(value(), width, height)) usage_error("--size wants WxH, each 1..8192");
        } else if (arg == "--scale") {
            if (!parse_whole(value(), 0, 1000000, scale)) usage_error("--scale wants a whole number of pixels");
        } else if (arg == "--angle") {
            char* end = nullptr;
            const char* v = value();
            angle = std::strtod(v, &end);
            if (end == v || *end || !std::isfinite(angle)) usage_error("--angle wants a number of degrees");
        } else if (arg == "--background") {
            if (!parse_colour(value(), background)) usage_error("--background wants RRGGBB, six hex digits");
            has_background = true;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            usage_error("unknown option " + arg);
        } else if (!in) {
            in = argv[i];
        } else {
            usage_error("only one input file");
        }
    }
    if (!in || !out) usage_error("needs an input file and -o OUT.png");

    const char* error = nullptr;
    std::vector<uint8_t> bytes;
    const bool from_stdin = std::strcmp(in, "-") == 0;
    const char* name = from_stdin ? "standard input" : in;
    if (!(from_stdin ? read_stdin(bytes, &error) : read_whole_file(in, MAX_INPUT_BYTES, bytes, &error))) {
        std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, name, error);
        return EXIT_FAILED;
    }
    const bool cgm = is_cgm(bytes);
    cgm_summary summary;
    const vector_object* object = cgm ? vobj_from_cgm_bytes(bytes.data(), bytes.size(), &error, &summary)
                                      : vobj_from_bytes(bytes.data(), bytes.size(), &error);
    if (!object && !cgm) {
        // Without BEGMF the bytes were tried as a packed object only: a PNG or
        // any other file is neither, which says more than the packed reason alone.
        std::fprintf(stderr, "%s: %s: neither a packed vector object (%s) nor a CGM clear-text drawing (no BEGMF)\n",
                     PROGRAM, name, error ? error : "unreadable");
        return EXIT_FAILED;
    }
    if (!object) {
        std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, name, error ? error : "cannot read it");
        return EXIT_FAILED;
    }
    if (cgm) tell(name, summary);
    if (!object->prims) {
        std::fprintf(stderr, "%s: %s: nothing to draw\n", PROGRAM, name);
        return EXIT_FAILED;
    }

    if (!has_background) background = !cgm && drawn_colours_black(object) ? NEUTRAL_GREY : object->background;
    shape_picture picture;
    draw_shape(object, width, height, scale, angle, picture);
    shape_palette(object, background, picture);
    std::string write_error;
    if (!write_png(out, picture.pixels.data(), width, height, picture.palette, &write_error)) {
        std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, out, write_error.c_str());
        return EXIT_FAILED;
    }
    return 0;
}
