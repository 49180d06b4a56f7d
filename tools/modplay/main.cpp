// ombrolux-modplay: plays a module through SDL audio (with keys and a live
// line on a terminal), renders it to a WAV or FLAC file, lists the rows it
// plays or describes it, with the demo's own loader, replayer and mixer.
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
#include "core/shared_rand.h"
#include "output/stop_signals.h"
#include "sound/loader.h"
#include "sound/pt_driver.h"
#include "sound/replayer.h"
#include "tools/modplay/live.h"
#include "tools/modplay/module_forms.h"
#include "tools/modplay/render.h"
#include "tools/modplay/sound_file.h"

namespace {

constexpr const char* TOOL = "ombrolux-modplay";
constexpr int EXIT_BAD_INPUT = 1;
constexpr int EXIT_USAGE = 2;
constexpr int DEFAULT_TICKS = 50;    // tempo 125, where every module starts
constexpr int MAX_TICKS = 1000;
constexpr long MAX_MODULE_BYTES = 16L << 20;  // far above the largest module the format can describe
// 48 dB is a factor of about 251, or some 16.5 million in the 16.16 form parse makes of it, which
// still fits the int32_t.
constexpr double MAX_GAIN_DB = 48;
constexpr const char* BUILTIN_NAME = "(built-in module)";
// A song whose jumps and loops never bring it back to a row it entered still stops.
constexpr double LONGEST_SONG_SECONDS = 3600;

// The limit keeps the longest run at 1000 x 3600 seconds, about 159 billion frames at 44100 Hz,
// which is why frame counts are 64-bit. The error text in parse spells the number out, so change
// both together.
constexpr int MAX_LOOPS = 1000;

// The command line after parse has checked it. The fields are consistent with each other by then,
// so the rest of the program reads them without testing the combinations again.
struct options {
    std::string file;
    std::string wav;             // the output file (-o or --wav), empty when playing
    sound_format format = sound_format::unknown;
    unsigned loops = 1;          // --loop N; 0 = for ever
    // In seconds; 0 means no fade, since the option itself refuses 0.
    double fade = 0;             // --fade S
    bool verbose = false;
    render_settings play;
    // Kept apart from the number itself because giving --ticks also switches tracker timing off
    // and stops the default rate from being filled in.
    bool ticks_given = false;
    // While parsing, 0 means that --seconds was not given. Afterwards it is above 0: either the
    // asked length or the time limit for a song that does not end by itself.
    double seconds = 0;
    bool until_song_end = true;  // false when --seconds says how long to play
    bool info = false;
    bool rows = false;
    bool builtin = false;
};

// The signal that stops live play, 0 until one comes.
volatile sig_atomic_t interrupted = 0;

void usage(FILE* to) {
    std::fprintf(to,
                 "Usage: %s [OPTIONS] FILE.mod\n"
                 "       %s [OPTIONS] --builtin\n"
                 "Plays a four-channel tracker module (and its 2-32 channel relatives) through\n"
                 "SDL audio, or renders it, with the Ombrolux sound system.\n"
                 "\n"
                 "  -o FILE         render to FILE instead of playing, as fast as possible, in\n"
                 "                  the format its extension names: .wav, or .flac\n"
                 "                  (%s)\n"
                 "  --wav FILE      the same as -o FILE, always WAV\n"
                 "  --rate HZ       output rate: 44100 (signed 16-bit, default) or 22050 (8-bit)\n"
                 "  --stereo        the module's panning: channels left, right, right, left\n"
                 "                  (default for files)\n"
                 "  --mono          one channel, as the demo plays (default with --builtin)\n"
                 "  --interpolate   linear interpolation between sample points (default: nearest)\n"
                 "  --gain DB       output gain in dB, -48 to 48 (default 0); samples beyond the\n"
                 "                  range are clipped, counted and reported\n"
                 "  --demo-timing   the demo's timing rules: a fixed tick rate, tempo commands\n"
                 "                  (F20-FFF) ignored, F00 halts the song (default with --builtin)\n"
                 "  --ticks N       a fixed tick rate, N per second (implies --demo-timing;\n"
                 "                  default 50, 54 with --builtin). Otherwise tempo commands set\n"
                 "                  the tick length to 2.5 / tempo seconds, as trackers do,\n"
                 "                  starting from tempo 125\n"
                 "  --seconds S     play exactly S seconds, going round the song as often as it\n"
                 "                  takes (default: stop when the song ends)\n"
                 "  --loop N        play the song N times (default 1); --loop 0 plays it for\n"
                 "                  ever (only when playing, not with -o or --rows)\n"
                 "  --fade S        fade the last S seconds out (of --seconds, or of the song)\n"
                 "  --verbose       while playing, one line per channel with its level and the\n"
                 "                  sample it plays\n"
                 "  --rows          print a header '# sample order row speed', then one line\n"
                 "                  per row played: the output sample its first tick starts at,\n"
                 "                  order, row, speed (renders without playing unless -o is\n"
                 "                  given too)\n"
                 "  --info          print the title, signature, duration, song and sample table,\n"
                 "                  then exit\n"
                 "  --builtin       use the demo's own module instead of a file; renders exactly\n"
                 "                  what the demo plays\n"
                 "  --help          show this help and exit\n"
                 "  --version       show the version and exit\n"
                 "\n"
                 "Without --demo-timing, rows also run as trackers play them: F00 is ignored,\n"
                 "Bxx clears the break row of a Dxy to its left, and the rightmost EEy of a row\n"
                 "sets its delay. Reads the signatures M.K., M!K!, FLT4, FLT8, TDZn, nCHN, nnCH,\n"
                 "CD61 and CD81 (Octalyser, 6 and 8 channels), and M.K. files whose size shows\n"
                 "8-channel patterns; 15-sample modules are refused. Without a sound device,\n"
                 "render with -o.\n"
                 "The song ends when it enters an order position at a row it has already\n"
                 "played (a wrap or a jump back), when it halts (F00 with --demo-timing), or\n"
                 "after an hour; --loop N lets it go on from there N - 1 more times.\n"
                 "\n"
                 "While playing on a terminal, a live line shows elapsed / total time, the\n"
                 "order position (order / orders), pattern, row, speed and tempo, and a level\n"
                 "bar per channel (the peak of its last block, falling back smoothly). When\n"
                 "standard error is not a terminal, only the final summary line is written.\n"
                 "Keys (when standard input is a terminal):\n"
                 "  space           pause / resume\n"
                 "  left / right    seek 10 seconds back / on (exact: the sound is the one a\n"
                 "                  render from the start gives at that moment)\n"
                 "  up / down, [ ]  previous / next order position\n"
                 "  + / -           volume up / down by 1 dB\n"
                 "  l               loop the whole song on / off\n"
                 "  q, Escape       quit (the terminal is left as it was, also after Ctrl-C,\n"
                 "                  SIGTERM or a failure of the sound device)\n"
                 "\n"
                 "Exit status: 0 success, 1 bad input or failure, 2 usage error, 128 + N ended\n"
                 "by signal N (130 for Ctrl-C); no partial output file is left.\n",
                 TOOL, TOOL, flac_available() ? "through libFLAC" : "not in this build");
}

// `format` must hold exactly one %s, which takes `arg`. Messages that need no argument are passed
// as the argument of a bare "%s". Since this does not return, parse can go on after a failed check
// as if the value were good.
[[noreturn]] void usage_error(const char* format, const char* arg) {
    std::fprintf(stderr, "%s: ", TOOL);
    std::fprintf(stderr, format, arg);
    std::fprintf(stderr, "\nTry '%s --help' for more information.\n", TOOL);
    std::exit(EXIT_USAGE);
}

// Accepts a whole decimal number from 0 to 1000000, so the result fits an int. Empty text, "12x"
// and "-1" end the program with a usage error that names `option`; tighter ranges are up to the
// caller.
int parse_int(const char* text, const char* option) {
    char* end = nullptr;
    // strtol reports overflow through errno but leaves it alone on success, so an old value would
    // make a good number look bad.
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != 0 || v < 0 || v > 1000000) usage_error("%s: not a valid number", option);
    return int(v);
}

// Like parse_int, but signs, fractions and exponents are allowed, as --gain needs negative values.
// strtod also reads "nan" and "inf" without an error, hence the isfinite test; without it a NaN
// would slip through the range test of --gain.
double parse_double(const char* text, const char* option) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != 0 || !std::isfinite(v)) usage_error("%s: not a valid number", option);
    return v;
}

options parse(int argc, char** argv) {
    enum {
        OPT_WAV = 1, OPT_RATE, OPT_TICKS, OPT_SECONDS, OPT_INFO, OPT_ROWS, OPT_BUILTIN, OPT_HELP, OPT_VERSION,
        OPT_STEREO, OPT_MONO, OPT_INTERPOLATE, OPT_GAIN, OPT_DEMO_TIMING, OPT_LOOP, OPT_FADE, OPT_VERBOSE,
    };
    const option long_options[] = {
        {"wav", required_argument, nullptr, OPT_WAV},       {"rate", required_argument, nullptr, OPT_RATE},
        {"ticks", required_argument, nullptr, OPT_TICKS},   {"seconds", required_argument, nullptr, OPT_SECONDS},
        {"info", no_argument, nullptr, OPT_INFO},           {"rows", no_argument, nullptr, OPT_ROWS},
        {"builtin", no_argument, nullptr, OPT_BUILTIN},     {"help", no_argument, nullptr, OPT_HELP},
        {"version", no_argument, nullptr, OPT_VERSION},     {"stereo", no_argument, nullptr, OPT_STEREO},
        {"mono", no_argument, nullptr, OPT_MONO},           {"interpolate", no_argument, nullptr, OPT_INTERPOLATE},
        {"gain", required_argument, nullptr, OPT_GAIN},     {"demo-timing", no_argument, nullptr, OPT_DEMO_TIMING},
        {"loop", required_argument, nullptr, OPT_LOOP},     {"fade", required_argument, nullptr, OPT_FADE},
        {"verbose", no_argument, nullptr, OPT_VERBOSE},     {nullptr, 0, nullptr, 0},
    };
    options o;
    int stereo = -1;  // not chosen
    bool loop_given = false;
    bool demo_timing = false;
    double gain_db = 0;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, "o:", long_options, nullptr)) != -1) {
        switch (c) {
            case 'o':
                o.wav = optarg;
                o.format = format_of(o.wav);
                if (o.format == sound_format::unknown)
                    usage_error("-o: cannot tell the format of '%s': name it .wav or .flac", optarg);
                break;
            case OPT_WAV:
                o.wav = optarg;
                o.format = sound_format::wav;
                break;
            case OPT_LOOP: {
                const int n = parse_int(optarg, "--loop");
                if (n > MAX_LOOPS) usage_error("--loop: %s is more than 1000 times", optarg);
                o.loops = unsigned(n);
                loop_given = true;
                break;
            }
            case OPT_FADE:
                o.fade = parse_double(optarg, "--fade");
                if (!(o.fade > 0) || o.fade > 1e6) usage_error("--fade: '%s' is not a positive number of seconds", optarg);
                break;
            case OPT_VERBOSE: o.verbose = true; break;
            case OPT_RATE: o.play.rate = parse_int(optarg, "--rate"); break;
            case OPT_TICKS:
                o.play.ticks_per_second = parse_int(optarg, "--ticks");
                o.ticks_given = true;
                break;
            case OPT_SECONDS:
                o.seconds = parse_double(optarg, "--seconds");
                if (!(o.seconds > 0) || o.seconds > 1e6)
                    usage_error("--seconds: '%s' is not a positive number of seconds", optarg);
                break;
            case OPT_INFO: o.info = true; break;
            case OPT_ROWS: o.rows = true; break;
            case OPT_BUILTIN: o.builtin = true; break;
            case OPT_STEREO: stereo = 1; break;
            case OPT_MONO: stereo = 0; break;
            case OPT_INTERPOLATE: o.play.interpolate = true; break;
            case OPT_GAIN:
                gain_db = parse_double(optarg, "--gain");
                if (std::fabs(gain_db) > MAX_GAIN_DB) usage_error("--gain: %s dB is outside -48 to 48", optarg);
                break;
            case OPT_DEMO_TIMING: demo_timing = true; break;
            case OPT_HELP: usage(stdout); std::exit(0);
            case OPT_VERSION: std::printf("%s %s\n", TOOL, OMBROLUX_VERSION); std::exit(0);
            default: usage_error("unknown or incomplete option '%s'", argv[optind - 1]);
        }
    }
    if (o.builtin && optind != argc) usage_error("--builtin takes no FILE ('%s' given)", argv[optind]);
    if (!o.builtin && optind + 1 != argc) usage_error("%s", optind == argc ? "no FILE given" : "more than one FILE given");
    if (!o.builtin) o.file = argv[optind];
    const int rate = o.play.rate;
    if (rate != OUTPUT_RATE_16_BIT && rate != OUTPUT_RATE_8_BIT)
        usage_error("--rate: %s is not 44100 or 22050", std::to_string(rate).c_str());
    // The built-in module is rendered as the demo plays it.
    // A fixed tick rate is the demo's timing.
    o.play.tracker_timing = !(demo_timing || o.builtin || o.ticks_given);
    o.play.stereo = stereo == -1 ? !o.builtin : stereo == 1;
    o.play.gain_q16 = int32_t(std::lround(std::pow(10.0, gain_db / 20) * (1 << 16)));
    if (!o.ticks_given) o.play.ticks_per_second = o.builtin ? MODULE_TICK_RATE : DEFAULT_TICKS;
    // One tick must fit in a device buffer, and the silent timer counts whole milliseconds.
    const int fewest_ticks = rate / (AUDIO_BUFFER_SAMPLES + 1) + 1;
    const int ticks = o.play.ticks_per_second;
    if (ticks < fewest_ticks || ticks > MAX_TICKS) {
        const std::string text = std::to_string(ticks) + " is outside " + std::to_string(fewest_ticks) + "-" +
                                 std::to_string(MAX_TICKS) + " at " + std::to_string(rate) + " Hz";
        usage_error("--ticks: %s", text.c_str());
    }
    if (loop_given && o.seconds > 0) usage_error("%s", "--loop and --seconds: choose one");
    if (o.loops == 0 && (!o.wav.empty() || o.rows || o.info))
        usage_error("%s", "--loop 0 plays for ever: only when playing, not with -o, --rows or --info");
    if (o.fade > 0 && o.seconds > 0 && o.fade > o.seconds)
        usage_error("%s", "--fade: longer than --seconds");
    if (o.fade > 0 && o.loops == 0) usage_error("%s", "--fade needs an end: not with --loop 0");
    o.until_song_end = o.seconds == 0;
    if (!o.until_song_end && std::llround(o.seconds * rate) == 0) {
        const std::string text = std::to_string(o.seconds) + " is less than one sample at " + std::to_string(rate) + " Hz";
        usage_error("--seconds: %s", text.c_str());
    }
    if (o.until_song_end) o.seconds = LONGEST_SONG_SECONDS * std::max(1u, o.loops);
    return o;
}

// std::exit does not unwind the stack, so destructors of the callers' locals do not run. Whoever
// has something to undo must do it before calling this, as the interrupted render does with
// sound_abandon.
[[noreturn]] void fail(const std::string& name, const std::string& reason) {
    std::fprintf(stderr, "%s: %s: %s\n", TOOL, name.c_str(), reason.c_str());
    std::exit(EXIT_BAD_INPUT);
}

// Reads block by block to the end without asking for the size first, so a pipe works as well as a
// file. Failures end the program through fail; an empty file gives an empty vector, which the
// later checks have to cope with.
std::vector<uint8_t> read_module(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) fail(path, std::strerror(errno));
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    for (;;) {
        const size_t n = std::fread(block, 1, sizeof block, f);
        bytes.insert(bytes.end(), block, block + n);
        // Tested after each block, so an endless input stops once it has passed the limit by at
        // most one block.
        if (long(bytes.size()) > MAX_MODULE_BYTES) fail(path, "file too large for a module");
        // fread returns less than asked both at the end and on an error; ferror tells them apart
        // below.
        if (n < sizeof block) break;
    }
    const bool failed = std::ferror(f) != 0;
    // Saved before fclose, which may change errno.
    const int saved = errno;
    std::fclose(f);
    if (failed) fail(path, std::strerror(saved));
    return bytes;
}

// The loader's reasons name its own routine; a user wants to hear about the file.
std::string load_failure(const std::vector<uint8_t>& bytes) {
    std::string reason = load_error;
    // Both this prefix and the message compared below are the loader's exact words. If they change
    // there, the user sees the loader's raw text instead.
    const std::string prefix = "pt_takemod error: ";
    if (reason.compare(0, prefix.size(), prefix) == 0) reason.erase(0, prefix.size());
    if (reason == "unknown module type!") {
        std::string signature;
        // Shows the last four header bytes, fewer if the file is shorter. Unprintable ones are
        // written in hex, so that they cannot disturb the terminal: 4D 2E 4B 00 becomes M.K\x00.
        for (size_t k = MODULE_HEADER_BYTES - 4; k < MODULE_HEADER_BYTES && k < bytes.size(); ++k) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", bytes[k]);
            signature += bytes[k] >= ' ' && bytes[k] <= '~' ? std::string(1, char(bytes[k])) : std::string(hex);
        }
        reason = "not a module this player knows: signature '" + signature + "' at byte 1080";
    }
    return reason;
}

// Loads a fresh copy of the module (the loader converts its buffer in place)
// with the driver and the random stream as a fresh process has them.
void load_fresh(std::vector<uint8_t>& copy, const options& o, const std::string& name) {
    pt_offlinedriver(o.play.rate);
    reset_shared_rand();
    const bool loaded = o.builtin ? pt_loadmod(copy.data()) != 0 : pt_loadmodchecked(copy.data(), copy.size()) != 0;
    if (!loaded) fail(name, load_failure(copy));
}

std::string clock_text(uint64_t frames, int rate, bool millis) {
    // Minutes are not split into hours: 3600 seconds print as 60:00.0. The widths in the formats
    // count the point and decimals, so the seconds keep two digits: 65.5 s gives 1:05.5, or
    // 1:05.500 with `millis`.
    const double t = double(frames) / rate;
    char text[32];
    if (millis)
        std::snprintf(text, sizeof text, "%d:%06.3f", int(t) / 60, std::fmod(t, 60.0));
    else
        std::snprintf(text, sizeof text, "%d:%04.1f", int(t) / 60, std::fmod(t, 60.0));
    return text;
}

// Runs the song through its ticks alone (nothing mixed) to find how long it
// lasts and where each order position starts. A song that never comes round
// plays each of its passes to the cap, so its first pass tells the whole
// length: n passes are n times the cap, found without replaying them.
song_map map_song(const std::vector<uint8_t>& module, const options& o, const std::string& name) {
    std::vector<uint8_t> copy = module;
    load_fresh(copy, o, name);
    render_engine e;
    e.stop_at_song_end = o.until_song_end;
    e.repeats = std::max(1u, o.loops);
    if (!render_start(e, o.play)) fail(name, "the tick source refuses this tick rate");
    const uint64_t limit = uint64_t(std::llround(o.seconds * o.play.rate));
    if (o.until_song_end && e.repeats > 1) {
        const uint64_t cap = uint64_t(std::llround(LONGEST_SONG_SECONDS * o.play.rate));
        e.repeats = 1;
        song_map first = render_map(e, cap);
        if (!e.ended) {
            first.frames = cap * std::max(1u, o.loops);
            return first;
        }
        e.repeats = o.loops;
    }
    return render_map(e, limit);
}

// Takes the texts and signature from `module`, the bytes as read, and the numbers from
// loaded_song, so a load must have succeeded first. The signature is thus the file's own, such as
// FLT8, and not the one written by the conversion.
void print_info(const uint8_t* module, const std::string& name, module_form form, uint64_t frames, int rate) {
    char title[TITLE_BYTES + 1];
    pt_readtitle(module, title);
    const pt_song& s = loaded_song;
    std::printf("file:        %s\n", name.c_str());
    std::printf("title:       %s\n", title);
    // The signature has no terminating zero; the precision of 4 stops printf from reading on into
    // the patterns.
    std::printf("signature:   %.4s%s\n", module + MODULE_HEADER_BYTES - 4,
                form == module_form::eight_channel_mk ? " (8-channel patterns, told by the file size)"
                : form == module_form::split_eight                ? " (8 channels, each pattern stored in two halves)"
                                                                  : "");
    // The loaded song already has the added channel: a 5-channel file is loaded as 6 and shown as
    // 5.
    if (form == module_form::odd_channels)
        std::printf("channels:    %d (played as %d, the last one empty)\n", s.channels - 1, s.channels);
    else
        std::printf("channels:    %d\n", s.channels);
    std::printf("duration:    %s\n", clock_text(frames, rate, true).c_str());
    std::printf("song length: %d positions (restart at %d)\n", s.songlength, s.restart);
    std::printf("patterns:    %d\n", s.maxpattern + 1);
    std::printf("orders:     ");
    for (int k = 0; k < s.songlength; ++k) std::printf(" %d", s.orders[k]);
    std::printf("\n\n  #  name                    length  loop start  loop length  finetune  volume\n");
    for (int k = 1; k <= LAST_SAMPLE; ++k) {
        const pt_sampleinfo& info = s.samples[k];
        char sample_name[SAMPLE_NAME_BYTES + 1];
        pt_readsamplename(module, k, sample_name);
        // Sample names often carry the author's messages, so a slot without data is still listed
        // when it has a name.
        if (info.length == 0 && sample_name[0] == 0) continue;
        // The format keeps finetune as a signed four-bit number: 0 to 7 stand for themselves and 8
        // to 15 for -8 to -1, so 15 prints as -1.
        const int finetune = info.finetune < 8 ? info.finetune : info.finetune - 16;
        std::printf(" %2d  %-22s  %6u  %10u  %11u  %8d  %6d\n", k, sample_name, info.length, info.loopstart,
                    info.looplength, finetune, info.volume);
    }
}

// Prints what the last render_fill queued and empties the queue. Call it after each block, or the
// list keeps growing.
void print_rows(render_engine& e) {
    for (const row_event& r : e.pending_rows)
        std::printf("%llu\t%d\t%d\t%d\n", static_cast<unsigned long long>(r.sample), r.order, r.row, r.speed);
    e.pending_rows.clear();
}

// The carriage return puts each update over the last one. No newline is written, so the caller
// ends the line before anything else goes to standard error.
void show_progress(const render_engine& e, uint64_t total) {
    std::fprintf(stderr, "\rrendering: order %3d/%d  row %2d  %s / %s ", song_state.playing_order,
                 loaded_song.songlength, song_state.playing_row, clock_text(e.samples_out, e.rate, false).c_str(),
                 clock_text(total, e.rate, false).c_str());
}

// The fade ends where the run ends: after --seconds, or at the song's end.
void set_fade(uint64_t& fade_end, uint64_t& fade_frames, const options& o, uint64_t total) {
    // Without a fade both values stay as the caller's struct has them. For a fade at the song's
    // end `total` must come from map_song, which main runs in that case.
    if (o.fade <= 0) return;
    fade_end = o.until_song_end ? total : uint64_t(std::llround(o.seconds * o.play.rate));
    // A fade longer than the run is cut to it: 10 seconds on a 4-second song fade from the very
    // start.
    fade_frames = std::min(fade_end, uint64_t(std::llround(o.fade * o.play.rate)));
}

void report_clipping(const render_engine& e, const std::string& name) {
    if (e.clipped == 0) return;
    // samples_out counts frames, while clipping is compared per channel: one second of stereo at
    // 44100 Hz is 88200 samples.
    const uint64_t total = e.samples_out * uint64_t(e.channels);
    std::fprintf(stderr, "%s: %s: warning: %llu of %llu samples clipped (%.3f%%); try a lower --gain\n", TOOL,
                 name.c_str(), static_cast<unsigned long long>(e.clipped), static_cast<unsigned long long>(total),
                 total ? 100.0 * double(e.clipped) / double(total) : 0.0);
}

// Renders the whole song: to the output file when one is named, else only for the rows.
int render(const options& o, const std::string& name, uint64_t total) {
    render_engine e;
    e.sample_limit = uint64_t(std::llround(o.seconds * o.play.rate));
    e.stop_at_song_end = o.until_song_end;
    e.repeats = o.loops;
    set_fade(e.fade_end, e.fade_frames, o, total);
    if (!render_start(e, o.play)) fail(name, "the tick source refuses this tick rate");
    sound_file w;
    std::string error;
    if (!o.wav.empty() && !sound_open(w, o.wav, o.format, o.play.rate, e.bytes_per_sample, e.channels, error))
        fail(o.wav, error);
    const bool progress = isatty(STDERR_FILENO) && !o.wav.empty();
    std::vector<uint8_t> block(size_t(AUDIO_BUFFER_SAMPLES) * e.frame_bytes());
    int shown_second = -1;
    if (o.rows) std::printf("# sample\torder\trow\tspeed\n");
    for (;;) {
        const size_t n = render_fill(e, block.data(), AUDIO_BUFFER_SAMPLES);
        if (!o.wav.empty() && n > 0 && !sound_write(w, block.data(), n, error)) fail(o.wav, error);
        if (o.rows) print_rows(e);
        if (progress && int(e.samples_out / e.rate) != shown_second) {
            shown_second = int(e.samples_out / e.rate);
            show_progress(e, total);
        }
        if (n < size_t(AUDIO_BUFFER_SAMPLES)) break;
    }
    if (progress) std::fputc('\n', stderr);
    if (!o.wav.empty() && !sound_finish(w, error)) fail(o.wav, error);
    if (std::fflush(stdout) != 0) fail("standard output", std::strerror(errno));
    if (!o.wav.empty()) report_clipping(e, o.wav);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const options o = parse(argc, argv);
    const std::string name = o.builtin ? BUILTIN_NAME : o.file;
    std::vector<uint8_t> module = o.builtin ? std::vector<uint8_t>(asset_module, asset_module_end) : read_module(o.file);
    const module_form form = o.builtin ? module_form::plain : recognise_form(module);
    if (form == module_form::fifteen_samples) fail(name, "a 15-sample module: not supported");
    // The untouched bytes for the header texts; the copies below are converted by loading.
    const std::vector<uint8_t> original = module;
    if (form == module_form::eight_channel_mk) mark_eight_channels(module);
    if (form == module_form::split_eight && !join_split_patterns(module)) fail(name, "truncated: the file ends inside its patterns");
    if (form == module_form::odd_channels && !pad_odd_channels(module)) fail(name, "truncated: the file ends inside its patterns");

    // A signal ends a render or a pass over the song at once (no partial
    // file is left); live play stops its own way, below.
    stop_signals_catch();

    const bool live = o.wav.empty() && !o.rows && !o.info;
    const bool progress = live || (!o.wav.empty() && isatty(STDERR_FILENO));
    // The length is needed to show progress and to fade out at the song's end.
    song_map map;
    std::fill(std::begin(map.order_start), std::end(map.order_start), -1);
    if (o.info || progress || (o.fade > 0 && o.until_song_end)) map = map_song(module, o, name);
    const uint64_t total = map.frames;
    load_fresh(module, o, name);
    if (loaded_song.shortened_samples > 0)
        std::fprintf(stderr, "%s: %s: warning: sample data cut short: %d sample%s %u bytes\n", TOOL,
                     name.c_str(), loaded_song.shortened_samples, loaded_song.shortened_samples == 1 ? " loses" : "s lose",
                     loaded_song.missing_bytes);
    if (o.info) {
        print_info(original.data(), name, form, total, o.play.rate);
        return 0;
    }
    if (!live) return render(o, name, total);

    char title[TITLE_BYTES + 1];
    pt_readtitle(original.data(), title);
    live_options live_o;
    live_o.settings = o.play;
    live_o.sample_limit = o.loops == 0 ? 0 : uint64_t(std::llround(o.seconds * o.play.rate));
    live_o.until_song_end = o.until_song_end;
    live_o.repeats = o.loops;
    live_o.verbose = o.verbose;
    live_o.map = &map;
    live_o.module = original.data();
    set_fade(live_o.fade_end, live_o.fade_frames, o, total);
    // Live play closes its device, gives the terminal back and says what it
    // played before the signal ends it.
    stop_signals_defer(&interrupted);
    const int status = play_live(live_o, title, name, interrupted);
    if (interrupted) stop_signals_exit(interrupted);
    return status;
}
