// ombrolux-capture: renders the whole demo offline, at an exact frame rate and
// with sample-exact sound, to a video, a WAV file, PNG stills and a frame log.
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/fnv.h"
#include "core/palette.h"
#include "core/present.h"
#include "core/screen.h"
#include "platform/png_image.h"
#include "platform/wav_writer.h"
#include "runner/offline_demo.h"
#include "sound/loader.h"
#include "sound/pt_driver.h"
#include "tools/capture/video_pipe.h"

namespace {

constexpr const char* PROGRAM = "ombrolux-capture";
constexpr int MAX_FPS = 1000;
constexpr int MAX_SCALE = 8;
// A song that has not reached its end (or --until) after this long never will.
constexpr int MAX_RUN_MS = 30 * 60 * 1000;

struct options {
    int fps = 60;
    int until = -1;  // -1: the demo's own end
    int scale = 3;
    std::string video, wav, stills, log;
    std::set<int> at;
};

void usage(FILE* out) {
    std::fprintf(out,
                 "usage: %s [--fps N] [--until POS] [--video OUT.mkv|.mp4|.webm [--scale N]]\n"
                 "                        [--wav OUT.wav] [--stills DIR --at P1,P2,...] [--log OUT.tsv]\n"
                 "Renders the whole demo offline with a virtual clock: frame k shows elapsed\n"
                 "time k*1000/fps ms, with the sound produced up to sample k*44100/fps.\n"
                 "  --fps N          frames per second (default 60)\n"
                 "  --until POS      stop at the first frame whose song position is >= POS\n"
                 "                   (default: the demo's end, the first frame above 2999)\n"
                 "  --video OUT      the 320x240 screen scaled by --scale (default 3), with sound,\n"
                 "                   through ffmpeg; the container follows the extension\n"
                 "  --wav OUT.wav    the sound alone (mono, 16-bit, 44100 Hz)\n"
                 "  --stills DIR     for each position of --at, the first frame at or after it\n"
                 "                   as DIR/POSITION.png (320x240, palette applied)\n"
                 "  --log OUT.tsv    one line per frame: frame, elapsed_ms, position,\n"
                 "                   frame_hash, palette_hash, luma\n"
                 "  --help, --version\n",
                 PROGRAM);
}

[[noreturn]] void usage_error(const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", PROGRAM, message.c_str(), PROGRAM);
    std::exit(2);
}

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", PROGRAM, message.c_str());
    std::exit(1);
}

// The sound as a mono 16-bit WAV file, complete or not at all.
bool save_wav(const std::string& path, const std::vector<int16_t>& samples, std::string* error) {
    wav_writer w;
    if (!wav_open(w, path, OFFLINE_RATE, int(sizeof(int16_t)), *error)) return false;
    std::vector<uint8_t> bytes(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        bytes[2 * i] = uint8_t(samples[i]);
        bytes[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
    }
    if (!wav_write(w, bytes.data(), samples.size(), *error) || !wav_finish(w, *error)) {
        wav_abandon(w);
        return false;
    }
    return true;
}

int parse_int(const std::string& option, const char* text, int low, int high) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end || v < low || v > high)
        usage_error(option + " wants a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    return int(v);
}

options parse(int argc, char** argv) {
    options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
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
            o.until = parse_int(arg, value(), 0, 100000);
        } else if (arg == "--scale") {
            o.scale = parse_int(arg, value(), 1, MAX_SCALE);
        } else if (arg == "--video") {
            o.video = value();
            if (video_container(o.video).empty()) usage_error("--video wants a .mkv, .mp4 or .webm file");
        } else if (arg == "--wav") {
            o.wav = value();
        } else if (arg == "--stills") {
            o.stills = value();
        } else if (arg == "--log") {
            o.log = value();
        } else if (arg == "--at") {
            std::string list = value();
            size_t start = 0;
            while (start <= list.size()) {
                const size_t end = list.find(',', start);
                const std::string item = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
                o.at.insert(parse_int("--at", item.c_str(), 0, 100000));
                if (end == std::string::npos) break;
                start = end + 1;
            }
        } else {
            usage_error("unknown argument " + arg);
        }
    }
    if (o.stills.empty() != o.at.empty()) usage_error("--stills and --at go together");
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
    std::memset(screen, 0, sizeof screen);
    copy_frame_to_surface(screen, SCREEN_WIDTH, picture);
    const int w = SCREEN_WIDTH * scale;
    out.resize(size_t(w) * SCREEN_HEIGHT * scale * 3);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        uint8_t* row = out.data() + size_t(y) * scale * w * 3;
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const uint8_t* c = palette + 3 * screen[y * SCREEN_WIDTH + x];
            for (int s = 0; s < scale; ++s) std::memcpy(row + (size_t(x) * scale + s) * 3, c, 3);
        }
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

struct progress {
    bool on = stderr_is_terminal();
    int last_percent = -1;
    void show(int position, int64_t frame) {
        if (!on) return;
        const int percent = std::clamp(position, 0, 3000) / 30;
        if (percent == last_percent) return;
        last_percent = percent;
        std::fprintf(stderr, "\r[%-50s] %3d%%  frame %lld, position %d", std::string(size_t(percent / 2), '#').c_str(),
                     percent, static_cast<long long>(frame), position);
        std::fflush(stderr);
    }
    void done() {
        if (on) std::fprintf(stderr, "\r%*s\r", 100, "");
    }
};

// Removes the outputs begun by this run when it fails.
struct partial_outputs {
    std::vector<std::string> paths;
    video_pipe* video = nullptr;
    ~partial_outputs() {
        if (video) video_abort(*video);
        for (const std::string& p : paths) std::remove(p.c_str());
    }
};

}  // namespace

int main(int argc, char** argv) {
#if defined(__EMSCRIPTEN__)
    // Emscripten's C library starts with a umask that clears every permission
    // bit, so the outputs would be unreadable; use the usual one.
    umask(022);
#endif
    const options opt = parse(argc, argv);
    if (!opt.video.empty() && !ffmpeg_available()) fail("ffmpeg is not installed, so no video can be made");
    if (!opt.stills.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(opt.stills, ec);
        if (ec) fail(opt.stills + ": " + ec.message());
    }

    partial_outputs partial;
    FILE* log = nullptr;
    const std::string log_temp = opt.log + ".part";
    if (!opt.log.empty()) {
        log = std::fopen(log_temp.c_str(), "w");
        if (!log) fail(opt.log + ": " + std::strerror(errno));
        partial.paths.push_back(log_temp);
        std::fprintf(log, "frame\telapsed_ms\tposition\tframe_hash\tpalette_hash\tluma\n");
    }
    video_pipe video;
    std::string error;
    if (!opt.video.empty()) {
        if (!video_open(video, opt.video, SCREEN_WIDTH * opt.scale, SCREEN_HEIGHT * opt.scale, opt.fps, &error))
            fail(opt.video + ": " + error);
        partial.video = &video;
    }

    const auto wall_start = std::chrono::steady_clock::now();
    offline_demo demo;
    if (!offline_start(demo, opt.fps))
        fail(std::string("the sound system did not start: ") + (*load_error ? load_error : driver_error));
    progress bar;
    std::vector<uint8_t> rgb;
    std::set<int> stills_due = opt.at;
    int64_t frames = 0;
    int last_position = 0;
    for (;;) {
        const offline_frame f = offline_next_frame(demo);
        ++frames;
        last_position = f.position;
        bar.show(f.position, f.index);
        if (log)
            std::fprintf(log, "%lld\t%d\t%d\t%016llx\t%016llx\t%.1f\n", static_cast<long long>(f.index), f.elapsed,
                         f.position, static_cast<unsigned long long>(fnv1a64(f.picture, PICTURE_BYTES)),
                         static_cast<unsigned long long>(fnv1a64(display_palette, PALETTE_BYTES)),
                         mean_luma(f.picture, display_palette));
        while (!stills_due.empty() && *stills_due.begin() <= f.position) {
            const std::string path = opt.stills + "/" + std::to_string(*stills_due.begin()) + ".png";
            if (!write_screen_png(path, f.picture, display_palette, &error)) fail(path + ": " + error);
            stills_due.erase(stills_due.begin());
        }
        if (!opt.video.empty()) {
            screen_rgb(f.picture, display_palette, opt.scale, rgb);
            if (!video_write(video, rgb.data(), rgb.size(), &error)) fail(opt.video + ": " + error);
        }
        const bool stop = opt.until >= 0 ? f.position >= opt.until : f.last;
        if (stop) break;
        if (f.elapsed > MAX_RUN_MS)
            fail("the song is still at position " + std::to_string(f.position) + " after 30 minutes; stopped");
    }
    bar.done();

    if (log) {
        const bool ok = std::fclose(log) == 0;
        log = nullptr;
        std::error_code ec;
        if (ok) std::filesystem::rename(log_temp, opt.log, ec);
        if (!ok || ec) fail(opt.log + ": cannot write the file");
    }
    if (!opt.wav.empty() && !save_wav(opt.wav, demo.audio, &error)) fail(opt.wav + ": " + error);
    if (!opt.video.empty()) {
        const std::string wav_temp = opt.video + ".sound.part.wav";
        partial.paths.push_back(wav_temp);
        if (!save_wav(wav_temp, demo.audio, &error)) fail(wav_temp + ": " + error);
        partial.video = nullptr;
        if (!video_finish(video, opt.video, wav_temp, &error)) fail(opt.video + ": " + error);
    }
    if (!stills_due.empty())
        fail("the run ended at position " + std::to_string(last_position) + " before position " +
             std::to_string(*stills_due.begin()) + " of --at");

    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    const double duration = double(demo.samples_done) / OFFLINE_RATE;
    std::fprintf(stderr, "%s: %lld frames, %.1f s of demo, %.1f s wall time, %.1f frames/s\n", PROGRAM,
                 static_cast<long long>(frames), duration, wall, double(frames) / std::max(wall, 1e-9));
    return 0;
}
