#include "tools/capture/video_pipe.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "output/output_file.h"
#include "output/stop_signals.h"

extern char** environ;

// The running ffmpeg, or -1. It is volatile because a signal handler reads it at any moment; one
// variable is enough since the second run starts after the first has been waited for.
volatile int video_running_pid = -1;

namespace {

constexpr const char* X264_PRESETS[] = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                        "medium",    "slow",      "slower",   "veryslow", "placebo"};

// Starts ffmpeg with its stderr into `messages`; stdin from a new pipe (its
// write end in *stdin_fd) or from /dev/null; stdout into `stdout_fd`, or
// /dev/null for -1.
int run_ffmpeg(const std::vector<std::string>& args, const std::string& messages, int* stdin_fd, int stdout_fd,
               std::string* error) {
#if defined(__EMSCRIPTEN__)
    // WebAssembly under Node starts no processes: the video needs the native tool.
    (void)args;
    (void)messages;
    (void)stdin_fd;
    (void)stdout_fd;
    *error = "cannot start ffmpeg from this build";
    return -1;
#else
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("ffmpeg"));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipe_fds[2] = {-1, -1};
    if (stdin_fd) {
        if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
            *error = std::strerror(errno);
            posix_spawn_file_actions_destroy(&actions);
            return -1;
        }
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, messages.c_str(), O_WRONLY | O_APPEND, 0);
    if (stdout_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // A stop signal between the start and the publication of its pid would
    // leave ffmpeg running unseen by the clean-up: hold them off meanwhile,
    // and give ffmpeg the mask the program had.
    sigset_t stops, before;
    stop_signals_set(&stops);
    sigprocmask(SIG_BLOCK, &stops, &before);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &before);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "ffmpeg", &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0) video_running_pid = pid;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (stdin_fd) close(pipe_fds[0]);
    if (rc != 0) {
        if (stdin_fd) close(pipe_fds[1]);
        *error = std::string("cannot start ffmpeg: ") + std::strerror(rc);
        return -1;
    }
    if (stdin_fd) *stdin_fd = pipe_fds[1];
    return pid;
#endif
}

// ffmpeg's last message line, for the one-line report.
std::string last_message(const std::string& messages) {
    std::ifstream in(messages);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

// Reaps the child and succeeds only for a normal exit with status 0; death by a signal counts as
// failure.
bool wait_ffmpeg(int pid, const std::string& messages, std::string* error) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) {
            *error = std::strerror(errno);
            video_running_pid = -1;
            return false;
        }
    // Cleared once the child is reaped, because the system may give its number to another process,
    // which the signal handler would then kill.
    video_running_pid = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    const std::string said = last_message(messages);
    *error = said.empty() ? "ffmpeg failed" : "ffmpeg failed: " + said;
    return false;
}

// A negative crf selects the codec's default. For VP9 the zero bitrate is what makes -crf mean
// constant quality.
std::vector<std::string> video_codec(const std::string& container, const video_quality& q) {
    if (container == "webm")
        return {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1", "-b:v", "0",
                "-crf", std::to_string(q.crf >= 0 ? q.crf : 30)};
    return {"-c:v", "libx264", "-preset", q.preset.empty() ? "veryfast" : q.preset, "-crf",
            std::to_string(q.crf >= 0 ? q.crf : 18), "-tune", "animation"};
}

// Matroska keeps the sound lossless. For mp4, +faststart moves the index to the front after
// writing, which takes an output that can be seeked.
std::vector<std::string> audio_codec(const std::string& container) {
    if (container == "webm") return {"-c:a", "libopus", "-b:a", "160k"};
    if (container == "mp4") return {"-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart"};
    return {"-c:a", "flac"};
}

void remove_scratch(video_pipe& v) {
    output_scratch_remove(v.video_only);
    output_scratch_remove(v.messages);
    v.video_only.clear();
    v.messages.clear();
}

}  // namespace

bool ffmpeg_available() {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs = path;
    size_t start = 0;
    // `<=` allows for a PATH ending in a colon, where `start` equals the length and substr gives
    // an empty entry, skipped like the others.
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/ffmpeg").c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

// Gives the extension without its dot, "webm" for "clip.webm", and an empty string for any other
// path, which callers read as not a video. Case counts.
std::string video_container(const std::string& path) {
    const std::string ext = std::filesystem::path(path).extension().string();
    if (ext == ".mkv" || ext == ".mp4" || ext == ".webm") return ext.substr(1);
    return "";
}

bool is_x264_preset(const std::string& name) {
    for (const char* p : X264_PRESETS)
        if (name == p) return true;
    return false;
}

bool video_open(video_pipe& v, const std::string& container, const video_quality& q, int width, int height, int fps,
                std::string* error) {
    v = video_pipe{};
    v.container = container;
    if (!output_scratch(v.video_only, ".mkv", *error) || !output_scratch(v.messages, ".txt", *error)) {
        remove_scratch(v);
        return false;
    }
    std::vector<std::string> args = {"-nostdin", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
                                     "-s", std::to_string(width) + "x" + std::to_string(height), "-r",
                                     std::to_string(fps), "-i", "pipe:0"};
    for (const std::string& a : video_codec(container, q)) args.push_back(a);
    for (const char* a : {"-pix_fmt", "yuv420p", "-f", "matroska"}) args.push_back(a);
    args.push_back(v.video_only);
    v.pid = run_ffmpeg(args, v.messages, &v.fd, -1, error);
    if (v.pid <= 0) remove_scratch(v);
    return v.pid > 0;
}

namespace {

// A dying ffmpeg shows as a failed write, not as a SIGPIPE that ends the
// program: the signal is held back during the write to ffmpeg and taken if
// it came. (A broken pipe on standard output still ends the program.)
ssize_t write_to_ffmpeg(int fd, const void* data, size_t bytes) {
#if defined(__EMSCRIPTEN__)
    return write(fd, data, bytes);  // no ffmpeg runs there
#else
    sigset_t pipe_signal, old;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
    const ssize_t n = write(fd, data, bytes);
    const int err = errno;
    if (n < 0 && err == EPIPE) {
        const timespec now{};
        while (sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = err;
    return n;
#endif
}

}  // namespace

bool video_write(video_pipe& v, const uint8_t* rgb, size_t bytes, std::string* error) {
    while (bytes > 0) {
        const ssize_t n = write_to_ffmpeg(v.fd, rgb, bytes);
        if (n < 0) {
            if (errno == EINTR) continue;
            // ffmpeg stopped reading: its own words say why.
            close(v.fd);
            v.fd = -1;
            const int pid = v.pid;
            v.pid = -1;
            if (wait_ffmpeg(pid, v.messages, error)) *error = "ffmpeg stopped taking frames";
            return false;
        }
        rgb += n;
        bytes -= size_t(n);
    }
    return true;
}

bool video_finish(video_pipe& v, const output_file& out, const std::string& wav, std::string* error) {
    // Closing the pipe is how ffmpeg learns that the frames are over; waiting without it would
    // last forever.
    close(v.fd);
    v.fd = -1;
    const int pid = v.pid;
    v.pid = -1;
    bool ok = wait_ffmpeg(pid, v.messages, error);
    if (ok) {
        // Picture from the first input, sound from the second; the picture is copied, not encoded
        // again.
        std::vector<std::string> args = {"-nostdin", "-loglevel", "error", "-y", "-i", v.video_only, "-i", wav,
                                         "-map", "0:v", "-map", "1:a", "-c:v", "copy"};
        for (const std::string& a : audio_codec(v.container)) args.push_back(a);
        args.push_back("-f");
        args.push_back(v.container == "mkv" ? "matroska" : v.container);
        // A FIFO or device, opened once already, is written as ffmpeg's
        // standard output: a stream it does not seek in.
        const bool stream = out.temp_path.empty();
        args.push_back(stream ? "pipe:1" : out.temp_path);
        const int mux = run_ffmpeg(args, v.messages, nullptr, stream ? out.fd : -1, error);
        // The pid is tested first because waitpid with -1 would wait for any child.
        ok = mux > 0 && wait_ffmpeg(mux, v.messages, error);
    }
    remove_scratch(v);
    return ok;
}

// Gives up the encoding: ffmpeg is killed and waited for before its scratch files go, so it cannot
// still be writing them. Fields already at -1 are skipped, as after a failed video_write.
void video_abort(video_pipe& v) {
    if (v.fd >= 0) close(v.fd);
    if (v.pid > 0) {
        kill(v.pid, SIGKILL);
        int status = 0;
        while (waitpid(v.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    video_running_pid = -1;
    v.fd = v.pid = -1;
    remove_scratch(v);
}
