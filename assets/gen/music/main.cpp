// Asset generator, music group: renders the instruments, writes out the score
// and lays both out as the demo's four-channel module.
#include "assets/gen/common/gen_common.h"
#include "assets/gen/music/instruments.h"
#include "assets/gen/music/module_format.h"
#include "assets/gen/music/score.h"

int main(int argc, char** argv) {
    const std::string dir = output_dir_from_args(argc, argv, "ombrolux-gen-music");
    const Song song = compose_song();
    const auto samples = build_samples();
    write_item(dir, "module", write_module("ombrolux", samples, song.orders, song.patterns));
    return 0;
}
