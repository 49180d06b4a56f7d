#include "tools/capture/video_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

extern char** environ;

namespace {

int run_ffmpeg(const std::vector<std::string>& args, int* stdin_fd, std::string* error) {
#if defined(__EMSCRIPTEN__)
    // WebAssembly under Node starts no processes: the video needs the native tool.
    (void)args;
    (void)stdin_fd;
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
            return -1;
        }
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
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

bool wait_ffmpeg(int pid, std::string* error) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) {
            *error = std::strerror(errno);
            return false;
        }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    *error = "ffmpeg failed";
    return false;
}

std::vector<std::string> video_codec(const std::string& container) {
    if (container == "webm")
        return {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1", "-b:v", "0",
                "-crf", "30"};
    return {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-tune", "animation"};
}

std::vector<std::string> audio_codec(const std::string& container) {
    if (container == "webm") return {"-c:a", "libopus", "-b:a", "160k"};
    if (container == "mp4") return {"-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart"};
    return {"-c:a", "flac"};
}

}  // namespace

bool ffmpeg_available() {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/ffmpeg").c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

std::string video_container(const std::string& path) {
    const std::string ext = std::filesystem::path(path).extension().string();
    if (ext == ".mkv" || ext == ".mp4" || ext == ".webm") return ext.substr(1);
    return "";
}

bool video_open(video_pipe& v, const std::string& out, int width, int height, int fps, std::string* error) {
    v.video_only = out + ".video.part.mkv";
    std::vector<std::string> args = {"-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s",
                                     std::to_string(width) + "x" + std::to_string(height), "-r", std::to_string(fps),
                                     "-i", "pipe:0"};
    for (const std::string& a : video_codec(video_container(out))) args.push_back(a);
    for (const char* a : {"-pix_fmt", "yuv420p", "-f", "matroska"}) args.push_back(a);
    args.push_back(v.video_only);
    signal(SIGPIPE, SIG_IGN);  // a dying ffmpeg shows as a failed write, not a killed process
    v.pid = run_ffmpeg(args, &v.fd, error);
    return v.pid > 0;
}

bool video_write(video_pipe& v, const uint8_t* rgb, size_t bytes, std::string* error) {
    while (bytes > 0) {
        const ssize_t n = write(v.fd, rgb, bytes);
        if (n < 0) {
            if (errno == EINTR) continue;
            *error = std::string("ffmpeg stopped taking frames: ") + std::strerror(errno);
            return false;
        }
        rgb += n;
        bytes -= size_t(n);
    }
    return true;
}

bool video_finish(video_pipe& v, const std::string& out, const std::string& wav, std::string* error) {
    close(v.fd);
    v.fd = -1;
    const int pid = v.pid;
    v.pid = -1;
    if (!wait_ffmpeg(pid, error)) {
        std::remove(v.video_only.c_str());
        return false;
    }
    const std::string container = video_container(out);
    const std::string temp = out + ".part";
    std::vector<std::string> args = {"-loglevel", "error", "-y", "-i", v.video_only, "-i", wav,
                                     "-map", "0:v", "-map", "1:a", "-c:v", "copy"};
    for (const std::string& a : audio_codec(container)) args.push_back(a);
    args.push_back("-f");
    args.push_back(container == "mkv" ? "matroska" : container);
    args.push_back(temp);
    const int mux = run_ffmpeg(args, nullptr, error);
    const bool ok = mux > 0 && wait_ffmpeg(mux, error);
    std::remove(v.video_only.c_str());
    std::error_code ec;
    if (ok) std::filesystem::rename(temp, out, ec);
    if (!ok || ec) {
        if (ec) *error = ec.message();
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

void video_abort(video_pipe& v) {
    if (v.fd >= 0) close(v.fd);
    if (v.pid > 0) {
        kill(v.pid, SIGTERM);
        int status = 0;
        waitpid(v.pid, &status, 0);
    }
    v.fd = v.pid = -1;
    if (!v.video_only.empty()) std::remove(v.video_only.c_str());
}
