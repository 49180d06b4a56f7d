// ombrolux-capture: renders the whole demo offline, at an exact frame rate and
// with sample-exact sound, to a video, a WAV file, PNG stills and a frame log.
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/fnv.h"
#include "core/palette.h"
#include "core/present.h"
#include "core/screen.h"
#include "core/time_units.h"
#include "output/output_file.h"
#include "output/png_image.h"
#include "output/stop_signals.h"
#include "output/wav_writer.h"
#include "runner/frame.h"
#include "runner/offline_demo.h"
#include "runner/script/schedule.h"
#include "runner/time/seek.h"
#include "runner/time/song_map.h"
#include "sound/loader.h"
#include "sound/pt_driver.h"
#include "runner/time/moment.h"
#include "tools/capture/video_pipe.h"

namespace {

constexpr const char* PROGRAM = "ombrolux-capture";
constexpr int MAX_FPS = 1000;
constexpr int MAX_SCALE = 8;
constexpr int MAX_CRF = 63;  // VP9's range; x264's ends at 51
constexpr int MAX_X264_CRF = 51;
// A song that has not reached its end (or --until) after this long never will.
constexpr int MAX_RUN_MS = 30 * 60 * MS_PER_SECOND;
constexpr int EXIT_USAGE = 2;
constexpr size_t LOG_BUFFER_BYTES = 1 << 16;

// The command line after parsing. An empty path means that output was not asked for, and a
// negative quality.crf or empty quality.preset means the encoder's default applies.
struct options {
    int fps = 60;
    bool has_until = false;
    moment until;  // default: the demo's own end
    bool has_from = false;
    moment from;
    int scale = 3;
    video_quality quality;
    std::string video, wav, stills, log;
    std::vector<moment> at;
    bool list_scenes = false;
};

void usage(FILE* out) {
    std::fprintf(out,
                 "usage: %s [--fps N] [--from WHEN] [--until WHEN]\n"
                 "       %s --scenes\n"
                 "                        [--video OUT.mkv|.mp4|.webm [--scale N] [--crf N] [--preset NAME]]\n"
                 "                        [--wav OUT.wav] [--stills DIR --at WHEN,WHEN,...] [--log OUT.tsv]\n"
                 "Renders the demo offline with a virtual clock: frame k shows elapsed time\n"
                 "k*1000/fps ms, with the sound produced up to sample k*44100/fps. At least one\n"
                 "output (--video, --wav, --stills, --log) is needed.\n"
                 "\n"
                 "WHEN is a song position, a time since the start or a scene:\n"
                 "  POSITION         order * 100 + row, as the log's position column shows it:\n"
                 "                   232 is order 2, row 32 (rows run 0..63 in each order)\n"
                 "  TIME             minutes:seconds (1:30, 1:02.5), hours:minutes:seconds,\n"
                 "                   or seconds with an s (95.5s)\n"
                 "  SCENE            a scene's name: the position it starts at (--scenes lists them)\n"
                 "\n"
                 "  --fps N          frames per second (default 60)\n"
                 "  --from WHEN      start at the first frame at or after WHEN: every output\n"
                 "                   begins there, the song and the scenes standing as if\n"
                 "                   played from the start (nothing before it is drawn)\n"
                 "  --until WHEN     stop at the first frame at or after WHEN\n"
                 "                   (default: the demo's end, the first frame above position 2999)\n"
                 "  --video OUT      the 320x240 screen scaled by --scale (default 3), with sound,\n"
                 "                   through ffmpeg; the container follows the extension\n"
                 "  --crf N          ffmpeg's quality, lower is better and larger: 0..51 for .mkv\n"
                 "                   and .mp4 (x264, default 18), 0..63 for .webm (VP9, default 30)\n"
                 "  --preset NAME    x264's speed against size, ultrafast .. veryslow\n"
                 "                   (default veryfast; .mkv and .mp4 only)\n"
                 "  --wav OUT.wav    the sound alone (mono, 16-bit, 44100 Hz); - for stdout\n"
                 "  --stills DIR     for each WHEN of --at, the first frame at or after it as\n"
                 "                   DIR/232.png or DIR/95.5s.png (320x240, palette applied);\n"
                 "                   stills alone end the run with the last of them\n"
                 "  --log OUT.tsv    one line per frame: frame, elapsed_ms, position,\n"
                 "                   frame_hash, palette_hash, luma; - for stdout\n"
                 "  --scenes         list the scenes with the position and time each starts at\n"
                 "  --help, --version\n"
                 "\n"
                 "A failed or interrupted run leaves no output file behind.\n"
                 "Exit status: 0 done, 1 failed, 2 bad usage, 128 + N ended by signal N\n"
                 "(130 for Ctrl-C, 143 for SIGTERM).\n",
                 PROGRAM, PROGRAM);
}

[[noreturn]] void usage_error(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", PROGRAM, message.c_str());
    std::fprintf(stderr, "Try '%s --help' for more information.\n", PROGRAM);
    std::exit(EXIT_USAGE);
}

// The video being encoded, stopped by fail() and by the signal handler.
video_pipe* running_video = nullptr;

// Partial outputs are removed at exit (output/output_file.h); ffmpeg is stopped first.
[[noreturn]] void fail(const std::string& message) {
    // Null until the encoder has started and again once video_finish takes over, so video_abort
    // runs just in the time between.
    if (running_video) video_abort(*running_video);
    std::fprintf(stderr, "%s: %s\n", PROGRAM, message.c_str());
    // std::exit and not _exit, because the removal of partial outputs runs as an exit handler.
    std::exit(1);
}

// A signal ends the run: ffmpeg's output is about to be removed, so nothing of
// it is worth a clean end.
void kill_ffmpeg() {
    const int pid = video_running_pid;
    if (pid > 0) {
        kill(pid, SIGKILL);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

int parse_int(const std::string& option, const char* text, int low, int high) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    // `end == text` catches text without digits, `*end` catches leftovers as in "60x", and errno
    // catches a number too large for long. The range test comes before the cast, so the conversion
    // to int loses nothing.
    if (end == text || *end || errno || v < low || v > high)
        usage_error(option + " wants a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    return int(v);
}

moment parse_when(const std::string& option, const std::string& text) {
    moment m;
    std::string reason;
    if (!parse_moment(text, m, reason)) usage_error(option + ": " + reason);
    return m;
}

// Works in two passes: the loop takes options in any order and checks each value alone, then the
// tests below it check combinations. A repeated option replaces its earlier value, except --at,
// which adds to the list. Errors do not return, so the caller receives a consistent set.
options parse(int argc, char** argv) {
    options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves `i` past the value it returns, so a branch must call it exactly once.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) usage_error("option " + arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help") {
            usage(stdout);
            std::exit(0);
        } else if (arg == "--version") {
            std::printf("%s %s\n", PROGRAM, OMBROLUX_VERSION);
            std::exit(0);
        } else if (arg == "--fps") {
            o.fps = parse_int(arg, value(), 1, MAX_FPS);
        } else if (arg == "--until") {
            o.until = parse_when(arg, value());
            o.has_until = true;
        } else if (arg == "--from") {
            o.from = parse_when(arg, value());
            o.has_from = true;
        } else if (arg == "--scale") {
            o.scale = parse_int(arg, value(), 1, MAX_SCALE);
        } else if (arg == "--crf") {
            o.quality.crf = parse_int(arg, value(), 0, MAX_CRF);
        } else if (arg == "--preset") {
            o.quality.preset = value();
            if (!is_x264_preset(o.quality.preset))
                usage_error("--preset wants one of ultrafast, superfast, veryfast, faster, fast, medium, slow, "
                            "slower, veryslow, placebo");
        } else if (arg == "--video") {
            o.video = value();
            if (video_container(o.video).empty()) usage_error("--video wants a .mkv, .mp4 or .webm file");
        } else if (arg == "--wav") {
            o.wav = value();
        } else if (arg == "--stills") {
            o.stills = value();
        } else if (arg == "--log") {
            o.log = value();
        } else if (arg == "--scenes") {
            o.list_scenes = true;
        } else if (arg == "--at") {
            std::string list = value();
            size_t start = 0;
            for (;;) {
                // Cuts the list at its commas. For "232,95.5s" the first comma is at 3, giving
                // "232"; `start` becomes 4, no further comma is found, and the rest, "95.5s", is
                // the last piece.
                const size_t end = list.find(',', start);
                o.at.push_back(parse_when("--at", list.substr(start, end == std::string::npos ? end : end - start)));
                if (end == std::string::npos) break;
                start = end + 1;
            }
        } else {
            usage_error("unknown argument " + arg);
        }
    }
    if (o.list_scenes) {
        // Two arguments are the program name and --scenes itself, so anything beside it is
        // refused.
        if (argc != 2) usage_error("--scenes goes alone");
        return o;
    }
    // The two sides differ exactly when one of the pair is given without the other.
    if (o.stills.empty() != o.at.empty()) usage_error("--stills and --at go together");
    if (o.video.empty() && o.wav.empty() && o.stills.empty() && o.log.empty())
        usage_error("no output: give --video, --wav, --stills or --log");
    // Samples and text lines mixed in one stream would be of no use to either reader.
    if (o.wav == "-" && o.log == "-") usage_error("only one of --wav and --log can be standard output");
    if (o.video == "-") usage_error("--video cannot be standard output");
    const std::string container = o.video.empty() ? "" : video_container(o.video);
    if ((o.quality.crf >= 0 || !o.quality.preset.empty()) && o.video.empty())
        usage_error("--crf and --preset go with --video");
    if (!o.quality.preset.empty() && container == "webm") usage_error("--preset is for .mkv and .mp4 (x264)");
    // Needs the container, so it cannot be done in the loop: a --crf of 55 passes for .webm and is
    // refused here for .mkv.
    if (o.quality.crf > MAX_X264_CRF && container != "webm")
        usage_error("--crf wants 0 to " + std::to_string(MAX_X264_CRF) + " for .mkv and .mp4");
    return o;
}

// Mean luminance (Rec. 601) of the picture through the palette, 0..255.
double mean_luma(const uint8_t* picture, const uint8_t* palette) {
    double luma_of[PALETTE_ENTRIES];
    for (int i = 0; i < PALETTE_ENTRIES; ++i)
        luma_of[i] = 0.299 * palette[3 * i] + 0.587 * palette[3 * i + 1] + 0.114 * palette[3 * i + 2];
    uint64_t histogram[PALETTE_ENTRIES] = {};
    for (int i = 0; i < PICTURE_BYTES; ++i) ++histogram[picture[i]];
    double sum = 0;
    for (int i = 0; i < PALETTE_ENTRIES; ++i) sum += luma_of[i] * double(histogram[i]);
    return sum / PICTURE_BYTES;
}

// The screen scaled by whole pixels, as RGB.
void screen_rgb(const uint8_t* picture, const uint8_t* palette, int scale, std::vector<uint8_t>& out) {
    static uint8_t screen[SCREEN_BYTES];
    // Any part of the screen that the copy does not cover has to be index 0, not what an earlier
    // call left there.
    std::memset(screen, 0, sizeof screen);
    copy_frame_to_surface(screen, SCREEN_WIDTH, picture);
    const int w = SCREEN_WIDTH * scale;
    // Three bytes a pixel: at scale 3 a 320x240 screen becomes 960x720, or 2,073,600 bytes.
    // video_write sends exactly this size as one frame.
    out.resize(size_t(w) * SCREEN_HEIGHT * scale * 3);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        uint8_t* row = out.data() + size_t(y) * scale * w * 3;
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const uint8_t* c = palette + 3 * screen[y * SCREEN_WIDTH + x];
            // Repeats the colour `scale` times along the row: at scale 3, screen pixel 5 fills
            // output pixels 15, 16 and 17.
            for (int s = 0; s < scale; ++s) std::memcpy(row + (size_t(x) * scale + s) * 3, c, 3);
        }
        // The finished row is copied to the scale - 1 rows below it; at scale 1 the loop does
        // nothing.
        for (int s = 1; s < scale; ++s) std::memcpy(row + size_t(s) * w * 3, row, size_t(w) * 3);
    }
}

// Emscripten's isatty says yes for every standard stream under Node; Node
// itself knows.
bool stderr_is_terminal() {
#if defined(__EMSCRIPTEN__)
    return EM_ASM_INT({ return process.stderr.isTTY ? 1 : 0; }) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

// The bar runs from 0 to 100 % over the frames the run is to draw: from
// --from (or the start) to --until, the demo's end, or a stills-only run's
// last still.
struct progress {
    bool on = stderr_is_terminal();
    int64_t first = 0, count = 0;  // frames of the range; count 0 while unknown
    int last_percent = -1;
    void show(int64_t frame, int position) {
        if (!on || count <= 0) return;
        const int percent = int(std::clamp<int64_t>((frame - first) * 100 / std::max<int64_t>(count - 1, 1), 0, 100));
        if (percent == last_percent) return;
        last_percent = percent;
        std::fprintf(stderr, "\r[%-50s] %3d%%  frame %lld, position %d", std::string(size_t(percent / 2), '#').c_str(),
                     percent, static_cast<long long>(frame), position);
        std::fflush(stderr);
    }
    void done() {
        if (on && last_percent >= 0) std::fprintf(stderr, "\r%*s\r", 100, "");
    }
};

// The frame log, buffered into its output file.
struct frame_log {
    output_file out;
    std::string buffer;
    bool put(const char* line, std::string& error) {
        buffer += line;
        if (buffer.size() < LOG_BUFFER_BYTES) return true;
        return flush(error);
    }
    bool flush(std::string& error) {
        const bool ok = output_write(out, buffer.data(), buffer.size(), error);
        buffer.clear();
        return ok;
    }
};

// The sound as a mono 16-bit WAV file (opened already); with --from it
// starts at the first frame's sample, where the seek left the song.
bool save_wav(wav_writer& w, const std::vector<int16_t>& samples, std::string* error) {
    std::vector<uint8_t> bytes(samples.size() * 2);
    // Splits each sample low byte first, as WAV wants, whatever the byte order of the machine. A
    // sample of -2 is 0xFFFE and becomes FE FF.
    for (size_t i = 0; i < samples.size(); ++i) {
        bytes[2 * i] = uint8_t(samples[i]);
        bytes[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
    }
    // wav_write is given the number of samples, not of bytes, and the file is finished only if the
    // write succeeded.
    return wav_write(w, bytes.data(), samples.size(), *error) && wav_finish(w, *error);
}

// A folder the stills can go into: made if missing, and writable.
void prepare_stills(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) fail(dir + ": " + ec.message());
    if (!std::filesystem::is_directory(dir)) fail(dir + ": not a folder");
    // Creating files in a folder takes both write and search permission, so both are tested now,
    // not at the first still.
    if (access(dir.c_str(), W_OK | X_OK) != 0) fail(dir + ": " + std::strerror(errno));
}

// --scenes: each chapter with the position and the time the song reaches it.
int list_scenes() {
    offline_demo demo;
    demo.keep_audio = false;
    if (!offline_start(demo, 1))
        fail(std::string("the sound system did not start: ") + (*load_error ? load_error : driver_error));
    static song_map map;
    build_song_map(map);
    const auto line = [](const char* name, int position, int64_t ms) {
        std::printf("%-10s  %8d  %d:%02d.%d\n", name, position, int(ms / MS_PER_SECOND / 60),
                    int(ms / MS_PER_SECOND % 60), int(ms / (MS_PER_SECOND / 10) % 10));
    };
    std::printf("scene       position  time\n");
    for (const demo_chapter& c : demo_chapters) line(c.name, c.first_position, live_ms_reaching(map, c.first_position));
    line("(end)", LAST_POSITION + 1, live_end_ms(map));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__EMSCRIPTEN__)
    // Emscripten's C library starts with a umask that clears every permission
    // bit, so the outputs would be unreadable; use the usual one.
    umask(022);
#endif
    const options opt = parse(argc, argv);
    if (opt.list_scenes) return list_scenes();
    stop_signals_hook(kill_ffmpeg);
    stop_signals_catch();
    if (!opt.video.empty() && !ffmpeg_available()) fail("ffmpeg is not installed, so no video can be made");
    // Before any output is opened: opening a FIFO waits for its reader.
    if (video_container(opt.video) == "mp4" && output_is_stream(opt.video))
        fail(opt.video + ": an .mp4 video cannot be written to a FIFO or device; use .mkv or .webm");

    const auto wall_start = std::chrono::steady_clock::now();
    offline_demo demo;
    // The sound is kept only for the outputs that carry it: a --log or
    // --stills run stays the same size however long it runs.
    demo.keep_audio = !opt.wav.empty() || !opt.video.empty();
    if (!offline_start(demo, opt.fps))
        fail(std::string("the sound system did not start: ") + (*load_error ? load_error : driver_error));
    // The song map places --from, --until and --at on the frame grid: needed
    // to start at --from, to refuse an --until before it, and for the bar.
    progress bar;
    const bool stills_only = opt.log.empty() && opt.wav.empty() && opt.video.empty();
    int64_t first = 0;
    if (opt.has_from || bar.on) {
        static song_map map;
        build_song_map(map);
        if (opt.has_from) {
            first = first_frame_at(map, opt.from, opt.fps);
            if (first < 0) fail("the demo ends before --from " + moment_name(opt.from));
        }
        const int64_t until = opt.has_until ? first_frame_at(map, opt.until, opt.fps) : -1;
        if (until >= 0 && until < first)
            usage_error("--until " + moment_name(opt.until) + " comes before --from " + moment_name(opt.from));
        moment demo_end;
        demo_end.position = LAST_POSITION + 1;
        int64_t last = until >= 0 ? until : first_frame_at(map, demo_end, opt.fps);
        int64_t last_still = -1;
        for (const moment& m : opt.at) {
            const int64_t at = first_frame_at(map, m, opt.fps);
            if (at >= 0 && at < first) fail("--at " + moment_name(m) + " comes before --from " + moment_name(opt.from));
            last_still = at < 0 ? last : std::max(last_still, at);
        }
        if (stills_only && last_still >= 0) last = std::min(last, last_still);
        bar.first = first;
        bar.count = last >= first ? last - first + 1 : 0;
        if (opt.has_from) {
            const demo_moment start = seek_demo(map, first, opt.fps);
            demo.frame = start.frame;
            demo.samples_done = start.produced;
        }
    }
    const int64_t first_sample = demo.samples_done;

    // Every output is opened before the first frame, so a path that cannot
    // be written fails at once rather than after the whole render.
    std::string error;
    if (!opt.stills.empty()) prepare_stills(opt.stills);
    frame_log log;
    if (!opt.log.empty()) {
        if (!output_open(log.out, opt.log, error)) fail(opt.log + ": " + error);
        log.put("frame\telapsed_ms\tposition\tframe_hash\tpalette_hash\tluma\n", error);
    }
    wav_writer wav;
    if (!opt.wav.empty() && !wav_open(wav, opt.wav, OUTPUT_RATE_16_BIT, int(sizeof(int16_t)), error))
        fail(opt.wav + ": " + error);
    output_file video_out;
    video_pipe video;
    if (!opt.video.empty()) {
        if (!output_reserve(video_out, opt.video, error)) fail(opt.video + ": " + error);
        if (!video_open(video, video_container(opt.video), opt.quality, SCREEN_WIDTH * opt.scale,
                        SCREEN_HEIGHT * opt.scale, opt.fps, &error))
            fail(opt.video + ": " + error);
        running_video = &video;
    }

    std::vector<uint8_t> rgb;
    // Stills due, in the order given; each is written once, at the first frame that reaches it.
    std::vector<moment> stills_due = opt.at;
    int64_t frames = 0;
    int last_position = 0;
    char line[160];
    for (;;) {
        const offline_frame f = offline_next_frame(demo);
        ++frames;
        last_position = f.position;
        bar.show(f.index, f.position);
        if (!opt.log.empty()) {
            std::snprintf(line, sizeof line, "%lld\t%d\t%d\t%016llx\t%016llx\t%.1f\n",
                          static_cast<long long>(f.index), f.elapsed, f.position,
                          static_cast<unsigned long long>(fnv1a64(f.picture, PICTURE_BYTES)),
                          static_cast<unsigned long long>(fnv1a64(display_palette, PALETTE_BYTES)),
                          mean_luma(f.picture, display_palette));
            if (!log.put(line, error)) fail(opt.log + ": " + error);
        }
        for (auto it = stills_due.begin(); it != stills_due.end();) {
            if (!moment_reached(*it, f.position, f.elapsed)) {
                ++it;
                continue;
            }
            const std::string path = opt.stills + "/" + moment_name(*it) + ".png";
            if (!write_screen_png(path, f.picture, display_palette, &error)) fail(path + ": " + error);
            it = stills_due.erase(it);
        }
        if (!opt.video.empty()) {
            screen_rgb(f.picture, display_palette, opt.scale, rgb);
            if (!video_write(video, rgb.data(), rgb.size(), &error)) fail(opt.video + ": " + error);
        }
        const bool stop = opt.has_until ? moment_reached(opt.until, f.position, f.elapsed) : f.last;
        // Stills alone are done once the last of them is written.
        if (stop || (stills_only && stills_due.empty())) break;
        if (f.elapsed > MAX_RUN_MS)
            fail("the song is still at position " + std::to_string(f.position) + " after 30 minutes; stopped");
    }
    bar.done();
    if (!stills_due.empty())
        fail("the run ended at position " + std::to_string(last_position) + " before " +
             moment_name(stills_due.front()) + " of --at");
    if (!opt.log.empty() && (!log.flush(error) || !output_commit(log.out, error))) fail(opt.log + ": " + error);
    if (!opt.wav.empty() && !save_wav(wav, demo.audio, &error)) fail(opt.wav + ": " + error);
    if (!opt.video.empty()) {
        std::string sound;
        wav_writer clip_sound;
        if (!output_scratch(sound, ".wav", error) ||
            !wav_open(clip_sound, sound, OUTPUT_RATE_16_BIT, int(sizeof(int16_t)), error) ||
            !save_wav(clip_sound, demo.audio, &error))
            fail("the video's sound: " + error);
        running_video = nullptr;
        const bool muxed = video_finish(video, video_out, sound, &error);
        output_scratch_remove(sound);
        if (!muxed || !output_commit(video_out, error)) fail(opt.video + ": " + error);
    }

    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    // What this run covered: the frames it drew and the stretch of the demo
    // they span (a clip's own length, not where it ends).
    const double duration = double(demo.samples_done - first_sample) / OUTPUT_RATE_16_BIT;
    std::fprintf(stderr, "%s: %lld frames, %.1f s of demo, %.1f s wall time, %.1f frames/s\n", PROGRAM,
                 static_cast<long long>(frames), duration, wall, double(frames) / std::max(wall, 1e-9));
    return 0;
}
