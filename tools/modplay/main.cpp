// ombrolux-modplay: plays a module through SDL audio, renders it to a WAV
// file, lists the rows it plays or describes it, with the demo's own loader,
// replayer and mixer.
#include <getopt.h>
#include <signal.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/catalogue.h"
#include "sound/loader.h"
#include "sound/pt_driver.h"
#include "sound/replayer.h"
#include "tools/modplay/live.h"
#include "tools/modplay/render.h"
#include "platform/wav_writer.h"

namespace {

constexpr const char* TOOL = "ombrolux-modplay";
constexpr int EXIT_BAD_INPUT = 1;
constexpr int EXIT_USAGE = 2;
constexpr int DEFAULT_RATE = 44100;
constexpr int LOW_RATE = 22050;
constexpr int DEFAULT_TICKS = 50;    // the usual rate of such modules (tempo 125)
constexpr int DEMO_TICKS = 54;       // the rate the demo plays its own module at
constexpr int MAX_TICKS = 1000;
constexpr long MAX_MODULE_BYTES = 16L << 20;  // far above the largest module the format can describe
constexpr int RENDER_BLOCK = 2048;
constexpr const char* BUILTIN_NAME = "(built-in module)";
// A song whose jumps and loops never bring it back to a row it entered still stops.
constexpr double LONGEST_SONG_SECONDS = 3600;

struct options {
    std::string file;
    std::string wav;
    int rate = DEFAULT_RATE;
    int ticks = 0;  // 0 = the default for the module
    double seconds = 0;
    bool until_song_end = true;  // false when --seconds says how long to play
    bool info = false;
    bool rows = false;
    bool builtin = false;
};

volatile sig_atomic_t interrupted = 0;

void on_interrupt(int) { interrupted = 1; }

void usage(FILE* to) {
    std::fprintf(to,
                 "Usage: %s [OPTIONS] FILE.mod\n"
                 "       %s [OPTIONS] --builtin\n"
                 "Plays a four-channel tracker module (and its 2-32 channel relatives) through\n"
                 "SDL audio, or renders it, with the Ombrolux sound system.\n"
                 "\n"
                 "  --wav OUT.wav   render to a mono WAV file instead of playing, as fast as possible\n"
                 "  --rate HZ       output rate: 44100 (signed 16-bit, default) or 22050 (8-bit)\n"
                 "  --ticks N       ticks per second (default 50; 54 with --builtin)\n"
                 "  --seconds S     play exactly S seconds, going round the song as often as it\n"
                 "                  takes (default: stop when the song ends)\n"
                 "  --rows          print one line per row played: sample, order, row, speed\n"
                 "                  (renders without playing unless --wav is given too)\n"
                 "  --info          print the title, signature, song and sample table, then exit\n"
                 "  --builtin       use the demo's own module instead of a file\n"
                 "  --help          show this help and exit\n"
                 "  --version       show the version and exit\n"
                 "\n"
                 "The song ends when it enters an order position again at a row where it\n"
                 "entered it before (a wrap or a jump back), when it halts (F00), or after an hour.\n"
                 "Exit status: 0 success, 1 bad input or failure, 2 usage error.\n",
                 TOOL, TOOL);
}

[[noreturn]] void usage_error(const char* format, const char* arg) {
    std::fprintf(stderr, "%s: ", TOOL);
    std::fprintf(stderr, format, arg);
    std::fprintf(stderr, "\nTry '%s --help' for more information.\n", TOOL);
    std::exit(EXIT_USAGE);
}

int parse_int(const char* text, const char* option) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != 0 || v < 0 || v > 1000000) usage_error("%s: not a valid number", option);
    return int(v);
}

options parse(int argc, char** argv) {
    enum { OPT_WAV = 1, OPT_RATE, OPT_TICKS, OPT_SECONDS, OPT_INFO, OPT_ROWS, OPT_BUILTIN, OPT_HELP, OPT_VERSION };
    const option long_options[] = {
        {"wav", required_argument, nullptr, OPT_WAV},     {"rate", required_argument, nullptr, OPT_RATE},
        {"ticks", required_argument, nullptr, OPT_TICKS}, {"seconds", required_argument, nullptr, OPT_SECONDS},
        {"info", no_argument, nullptr, OPT_INFO},         {"rows", no_argument, nullptr, OPT_ROWS},
        {"builtin", no_argument, nullptr, OPT_BUILTIN},   {"help", no_argument, nullptr, OPT_HELP},
        {"version", no_argument, nullptr, OPT_VERSION},   {nullptr, 0, nullptr, 0},
    };
    options o;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, "", long_options, nullptr)) != -1) {
        switch (c) {
            case OPT_WAV: o.wav = optarg; break;
            case OPT_RATE: o.rate = parse_int(optarg, "--rate"); break;
            case OPT_TICKS: o.ticks = parse_int(optarg, "--ticks"); break;
            case OPT_SECONDS: {
                char* end = nullptr;
                o.seconds = std::strtod(optarg, &end);
                if (end == optarg || *end != 0 || !(o.seconds > 0) || o.seconds > 1e6)
                    usage_error("--seconds: '%s' is not a positive number of seconds", optarg);
                break;
            }
            case OPT_INFO: o.info = true; break;
            case OPT_ROWS: o.rows = true; break;
            case OPT_BUILTIN: o.builtin = true; break;
            case OPT_HELP: usage(stdout); std::exit(0);
            case OPT_VERSION: std::printf("%s %s\n", TOOL, OMBROLUX_VERSION); std::exit(0);
            default: usage_error("unknown or incomplete option '%s'", argv[optind - 1]);
        }
    }
    if (o.builtin && optind != argc) usage_error("--builtin takes no FILE ('%s' given)", argv[optind]);
    if (!o.builtin && optind + 1 != argc) usage_error("%s", optind == argc ? "no FILE given" : "more than one FILE given");
    if (!o.builtin) o.file = argv[optind];
    if (o.rate != DEFAULT_RATE && o.rate != LOW_RATE)
        usage_error("--rate: %s is not 44100 or 22050", std::to_string(o.rate).c_str());
    if (o.ticks == 0) o.ticks = o.builtin ? DEMO_TICKS : DEFAULT_TICKS;
    o.until_song_end = o.seconds == 0;
    if (o.until_song_end) o.seconds = LONGEST_SONG_SECONDS;
    if (o.rate / o.ticks > MAX_TICK_SAMPLES || o.ticks > MAX_TICKS)
        usage_error("--ticks: %s is outside the range the audio callback handles", std::to_string(o.ticks).c_str());
    return o;
}

[[noreturn]] void fail(const std::string& name, const std::string& reason) {
    std::fprintf(stderr, "%s: %s: %s\n", TOOL, name.c_str(), reason.c_str());
    std::exit(EXIT_BAD_INPUT);
}

std::vector<uint8_t> read_module(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) fail(path, std::strerror(errno));
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    for (;;) {
        const size_t n = std::fread(block, 1, sizeof block, f);
        bytes.insert(bytes.end(), block, block + n);
        if (long(bytes.size()) > MAX_MODULE_BYTES) fail(path, "file too large for a module");
        if (n < sizeof block) break;
    }
    const bool failed = std::ferror(f) != 0;
    const int saved = errno;
    std::fclose(f);
    if (failed) fail(path, std::strerror(saved));
    return bytes;
}

void print_info(const uint8_t* module, const std::string& name) {
    char title[TITLE_BYTES + 1];
    pt_readtitle(module, title);
    const pt_song& s = loaded_song;
    std::printf("file:        %s\n", name.c_str());
    std::printf("title:       %s\n", title);
    std::printf("signature:   %.4s\n", s.signature);
    std::printf("channels:    %d\n", s.channels);
    std::printf("song length: %d positions (restart at %d)\n", s.songlength, s.restart);
    std::printf("patterns:    %d\n", s.maxpattern + 1);
    std::printf("orders:     ");
    for (int k = 0; k < s.songlength; ++k) std::printf(" %d", s.orders[k]);
    std::printf("\n\n  #  name                    length  loop start  loop length  finetune  volume\n");
    for (int k = 1; k <= LAST_SAMPLE; ++k) {
        const pt_sampleinfo& info = s.samples[k];
        char sample_name[SAMPLE_NAME_BYTES + 1];
        pt_readsamplename(module, k, sample_name);
        if (info.length == 0 && sample_name[0] == 0) continue;
        const int finetune = info.finetune < 8 ? info.finetune : info.finetune - 16;
        std::printf(" %2d  %-22s  %6u  %10u  %11u  %8d  %6d\n", k, sample_name, info.length, info.loopstart,
                    info.looplength, finetune, info.volume);
    }
}

void print_rows(render_engine& e) {
    for (const row_event& r : e.pending_rows)
        std::printf("%llu\t%d\t%d\t%d\n", static_cast<unsigned long long>(r.sample), r.order, r.row, r.speed);
    e.pending_rows.clear();
}

void show_progress(const render_engine& e, const char* verb) {
    const double t = double(e.samples_out) / e.rate;
    std::fprintf(stderr, "\r%s: order %3d/%d  row %2d  %d:%04.1f ", verb, song_state.playing_order,
                 loaded_song.songlength, song_state.playing_row, int(t) / 60, std::fmod(t, 60.0));
}

// Renders the whole song: to the WAV file when one is named, else only for the rows.
int render(const options& o, const std::string& name) {
    render_engine e;
    e.sample_limit = uint64_t(std::llround(o.seconds * o.rate));
    e.stop_at_song_end = o.until_song_end;
    if (!render_start(e, o.rate, o.ticks)) fail(name, "the tick source refuses this tick rate");
    wav_writer w;
    std::string error;
    if (!o.wav.empty() && !wav_open(w, o.wav, o.rate, e.bytes_per_sample, error)) fail(o.wav, error);
    const bool progress = isatty(STDERR_FILENO) && !o.wav.empty();
    std::vector<uint8_t> block(size_t(RENDER_BLOCK) * e.bytes_per_sample);
    int shown_second = -1;
    for (;;) {
        const size_t n = render_fill(e, block.data(), RENDER_BLOCK);
        if (e.bytes_per_sample == 2 && std::endian::native == std::endian::big)
            for (size_t k = 0; k < n; ++k) std::swap(block[2 * k], block[2 * k + 1]);
        if (!o.wav.empty() && n > 0 && !wav_write(w, block.data(), n, error)) fail(o.wav, error);
        if (o.rows) print_rows(e);
        if (interrupted) {
            wav_abandon(w);
            if (progress) std::fputc('\n', stderr);
            fail(o.wav.empty() ? name : o.wav, "interrupted");
        }
        if (progress && int(e.samples_out / e.rate) != shown_second) {
            shown_second = int(e.samples_out / e.rate);
            show_progress(e, "rendering");
        }
        if (n < size_t(RENDER_BLOCK)) break;
    }
    if (progress) std::fputc('\n', stderr);
    if (!o.wav.empty() && !wav_finish(w, error)) fail(o.wav, error);
    if (std::fflush(stdout) != 0) fail("standard output", std::strerror(errno));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const options o = parse(argc, argv);
    const std::string name = o.builtin ? BUILTIN_NAME : o.file;
    std::vector<uint8_t> module;
    if (!o.builtin) module = read_module(o.file);

    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);
    // Voices, samples and master volume 64 exactly as the demo's driver choice sets them.
    pt_offlinedriver(o.rate);

    if (o.builtin) {
        // The demo's own call: the built-in module is trusted as it stands.
        if (!pt_loadmod(asset_module)) fail(name, load_error);
    } else if (!pt_loadmodchecked(module.data(), module.size())) {
        fail(name, load_error);
    }
    if (loaded_song.shortened_samples > 0)
        std::fprintf(stderr, "%s: %s: warning: sample data cut short: %d sample%s %u bytes\n", TOOL,
                     name.c_str(), loaded_song.shortened_samples, loaded_song.shortened_samples == 1 ? " loses" : "s lose",
                     loaded_song.missing_bytes);
    if (o.info) {
        print_info(o.builtin ? asset_module : module.data(), name);
        return 0;
    }
    if (!o.wav.empty() || o.rows) return render(o, name);

    char title[TITLE_BYTES + 1];
    pt_readtitle(o.builtin ? asset_module : module.data(), title);
    return play_live(o.rate, o.ticks, o.seconds, o.until_song_end, title, name, interrupted);
}
