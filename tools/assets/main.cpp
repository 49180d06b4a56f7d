// ombrolux-assets: lists the demo's built-in data and writes any item out, so
// anyone can look at what the program carries.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assets/catalogue.h"
#include "tools/assets/item_export.h"
#include "tools/assets/sha256.h"
#include "output/output_file.h"
#include "output/stop_signals.h"
#include "output/png_image.h"

namespace {

constexpr const char* PROGRAM = "ombrolux-assets";
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

const char USAGE[] =
    "usage: ombrolux-assets --list\n"
    "       ombrolux-assets --raw NAME OUT\n"
    "       ombrolux-assets --png NAME OUT.png [--palette PALETTE]\n";

const char HELP[] =
    "\n"
    "Shows the data built into the demo.\n"
    "\n"
    "  --list              one line per item: name, kind and shape (picture\n"
    "                      320x200, map, texture, text, palette, mesh, shape,\n"
    "                      module), size in bytes, SHA-256\n"
    "  --raw NAME OUT      write the item's exact bytes to OUT (- for stdout)\n"
    "  --png NAME OUT.png  write the item as a picture: pictures, maps, textures,\n"
    "                      the film clip, text lines and overlays in grey (frames\n"
    "                      stacked; a coordinate map shows its texel columns, its\n"
    "                      texel rows and the object's outline); a palette as\n"
    "                      16x16 swatches; a mesh as one frame of the demo's mesh\n"
    "                      renderer, turned a little; a shape as ombrolux-shape\n"
    "                      draws it. The module has no picture.\n"
    "  --palette PALETTE   with --png: show the indices through one of the demo's\n"
    "                      eight palettes: black, grey, blue, bright, green, red,\n"
    "                      white, sepia\n"
    "  --help              show this help\n"
    "  --version           show the version\n"
    "\n"
    "Exit status: 0 done, 1 no such item or the output failed, 2 bad usage.\n";

// Returns the status instead of exiting, so a caller ends with `return usage_error(...)`. Both
// lines go to stderr, which keeps stdout clean when it carries an item or the listing.
int usage_error(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", PROGRAM, what.c_str());
    std::fprintf(stderr, "Try '%s --help' for more information.\n", PROGRAM);
    return EXIT_USAGE;
}

// Like usage_error but for status 1. `subject` is whatever the reason is about: the item's name,
// the output path or standard output.
int fail(const std::string& subject, const std::string& reason) {
    std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, subject.c_str(), reason.c_str());
    return EXIT_FAILED;
}

// Prints one line per item with tabs between name, description, size and digest. The digest covers
// the same data and size that --raw hands to the output, so the two can be compared.
int list_items() {
    size_t count = 0;
    const asset_item* items = asset_catalogue(&count);
    for (size_t i = 0; i < count; ++i)
        std::printf("%s\t%s\t%zu\t%s\n", items[i].name, item_description(items[i]).c_str(), items[i].size,
                    sha256_hex(items[i].data, items[i].size).c_str());
    // Flushing here, not at exit, lets a write error that shows up in the flush still become
    // status 1.
    return std::fflush(stdout) == 0 ? EXIT_OK : fail("standard output", std::strerror(errno));
}

// Writes one item and returns the exit status. `palette` matters only with `as_png`; the raw
// branch returns before looking at it.
int write_item_file(const char* name, const std::string& out, bool as_png, const uint8_t* palette) {
    const asset_item* item = find_asset(name);
    // The lookup comes before any output call, so an unknown name leaves an existing file at `out`
    // untouched.
    if (!item) return fail(name, "no such item (see --list)");
    std::string reason;
    if (!as_png) {
        if (!output_write_whole(out, item->data, item->size, reason)) return fail(out, reason);
        return EXIT_OK;
    }
    export_image image;
    if (!item_image(*item, image, reason)) return fail(name, reason);
    // A palette asked for on the command line wins over the image's own; with neither, nullptr
    // leaves the picture grey. The pointer may lead into `image`, which therefore has to live
    // until write_png returns.
    const uint8_t* colours = palette ? palette : image.palette.empty() ? nullptr : image.palette.data();
    if (!write_png(out, image.pixels.data(), image.width, image.height, colours, &reason)) return fail(out, reason);
    return EXIT_OK;
}

// The length is compared first because the subtraction is unsigned and would wrap for a short
// text. For "a.png" it gives 5 - 4 = 1, and the four characters from there match. Case counts:
// "a.PNG" does not pass.
bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    stop_signals_catch();  // an interrupted run leaves no partial file
    if (argc < 2) return usage_error("no command given");
    const std::string command = argv[1];
    if (command == "--help" && argc == 2) {
        std::printf("%s%s", USAGE, HELP);
        return EXIT_OK;
    }
    if (command == "--version" && argc == 2) {
        std::printf("%s %s\n", PROGRAM, OMBROLUX_VERSION);
        return EXIT_OK;
    }
    if (command == "--list" && argc == 2) return list_items();
    if (command == "--raw" && argc == 4) return write_item_file(argv[2], argv[3], false, nullptr);
    if (command == "--png" && (argc == 4 || argc == 6)) {
        const std::string out = argv[3];
        if (!ends_with(out, ".png") && out != "-") return usage_error("the output of --png must end in .png: " + out);
        const uint8_t* palette = nullptr;
        if (argc == 6) {
            if (std::string(argv[4]) != "--palette") return usage_error(std::string("unknown option ") + argv[4]);
            palette = builtin_palette(argv[5]);
            if (!palette)
                return usage_error(std::string("no palette ") + argv[5] + "; the palettes are " +
                                   builtin_palette_names());
        }
        return write_item_file(argv[2], out, true, palette);
    }
    if (command == "--help" || command == "--version" || command == "--list" || command == "--raw" ||
        command == "--png")
        return usage_error("wrong number of arguments for " + command);
    return usage_error("unknown option " + command);
}
