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
#include "platform/output_file.h"
#include "platform/png_image.h"

namespace {

constexpr const char* PROGRAM = "ombrolux-assets";
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

const char USAGE[] =
    "usage: ombrolux-assets --list\n"
    "       ombrolux-assets --raw NAME OUT\n"
    "       ombrolux-assets --png NAME OUT.png\n";

const char HELP[] =
    "\n"
    "Shows the data built into the demo.\n"
    "\n"
    "  --list              one line per item: name, size in bytes, SHA-256\n"
    "  --raw NAME OUT      write the item's exact bytes to OUT\n"
    "  --png NAME OUT.png  write a picture, map, texture, film clip, the text\n"
    "                      lines or the credit overlays as a greyscale PNG\n"
    "                      (frames stacked; a coordinate map shows its texel\n"
    "                      columns, its texel rows and the object's outline)\n"
    "  --help              show this help\n"
    "  --version           show the version\n"
    "\n"
    "Exit status: 0 done, 1 no such item or the output failed, 2 bad usage.\n";

int usage_error(const char* what) {
    std::fprintf(stderr, "%s: %s (try --help)\n", PROGRAM, what);
    return EXIT_USAGE;
}

int fail(const std::string& subject, const std::string& reason) {
    std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, subject.c_str(), reason.c_str());
    return EXIT_FAILED;
}

int list_items() {
    size_t count = 0;
    const asset_item* items = asset_catalogue(&count);
    for (size_t i = 0; i < count; ++i)
        std::printf("%s\t%zu\t%s\n", items[i].name, items[i].size, sha256_hex(items[i].data, items[i].size).c_str());
    return std::fflush(stdout) == 0 ? EXIT_OK : fail("standard output", std::strerror(errno));
}

int write_item_file(const char* name, const std::string& out, bool as_png) {
    const asset_item* item = find_asset(name);
    if (!item) return fail(name, "no such item (see --list)");
    std::string reason;
    if (!as_png) {
        if (!output_write_whole(out, item->data, item->size, reason)) return fail(out, reason);
        return EXIT_OK;
    }
    export_image image;
    if (!item_image(*item, image, reason)) return fail(name, reason);
    if (!write_png(out, image.pixels.data(), image.width, image.height, nullptr, &reason)) return fail(out, reason);
    return EXIT_OK;
}

}  // namespace

int main(int argc, char** argv) {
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
    if ((command == "--raw" || command == "--png") && argc == 4)
        return write_item_file(argv[2], argv[3], command == "--png");
    if (command == "--help" || command == "--version" || command == "--list" || command == "--raw" ||
        command == "--png")
        return usage_error(("wrong number of arguments for " + command).c_str());
    return usage_error(("unknown option " + command).c_str());
}
