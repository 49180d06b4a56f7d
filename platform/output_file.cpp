#include "platform/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <filesystem>

namespace {

constexpr mode_t NEW_FILE_MODE = 0666;  // before the umask, as a plainly created file
constexpr int MAX_PARTIALS = 16;        // temporary files alive at once in one program
constexpr size_t PARTIAL_PATH_BYTES = PATH_MAX;

// The registry read by output_remove_partials. Slots are filled and emptied
// with SIGINT and SIGTERM blocked, so a handler never sees half a path.
char partial_paths[MAX_PARTIALS][PARTIAL_PATH_BYTES];
volatile sig_atomic_t partial_used[MAX_PARTIALS];

struct signals_blocked {
    sigset_t old;
    signals_blocked() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        sigprocmask(SIG_BLOCK, &set, &old);
    }
    ~signals_blocked() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

void remove_at_exit() { output_remove_partials(); }

bool register_partial(const std::string& path) {
    if (path.size() >= PARTIAL_PATH_BYTES) return false;
    // A program that ends through exit() on an error leaves no partial file.
    static const bool at_exit = std::atexit(remove_at_exit) == 0;
    (void)at_exit;
    signals_blocked blocked;
    for (int i = 0; i < MAX_PARTIALS; ++i)
        if (!partial_used[i]) {
            std::memcpy(partial_paths[i], path.c_str(), path.size() + 1);
            partial_used[i] = 1;
            return true;
        }
    return false;
}

void forget_partial(const std::string& path) {
    signals_blocked blocked;
    for (int i = 0; i < MAX_PARTIALS; ++i)
        if (partial_used[i] && path == partial_paths[i]) partial_used[i] = 0;
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A unique empty file "NAME.part-XXXXXX" in `folder`, registered; -1 with errno.
int make_temp(const std::string& folder, const std::string& name, const char* suffix, std::string& temp) {
    temp = folder + "/" + name + ".part-XXXXXX" + suffix;
    const int fd = mkstemps(temp.data(), int(std::strlen(suffix)));
    if (fd < 0) return -1;
    if (!register_partial(temp)) {
        close(fd);
        unlink(temp.c_str());
        errno = EMFILE;
        return -1;
    }
    return fd;
}

// Decides how `path` is written: sets final_path, and returns true in
// `in_place` for a device, FIFO or the like. False with errno when the
// path cannot be an output file (a folder).
bool classify(output_file& f, const std::string& path, bool& in_place) {
    f.path = f.final_path = path;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        // A new path; a dangling symlink is written through, creating its target.
        struct stat link;
        in_place = lstat(path.c_str(), &link) == 0;
        return true;
    }
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    in_place = !S_ISREG(st.st_mode);
    if (!in_place) {
        // A symlink to a regular file: replace the target, keep the link.
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved)) f.final_path = resolved;
    }
    return true;
}

bool fail_errno(std::string& error, int err) {
    error = std::strerror(err);
    return false;
}

}  // namespace

bool output_open(output_file& f, const std::string& path, std::string& error) {
    f = output_file{};
    if (path == "-") {
        f.path = f.final_path = path;
        f.fd = STDOUT_FILENO;
        f.is_stdout = true;
        struct stat st;
        f.seekable = fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) && lseek(STDOUT_FILENO, 0, SEEK_CUR) == 0;
        return true;
    }
    bool in_place = false;
    if (!classify(f, path, in_place)) return fail_errno(error, errno);
    if (in_place) {
        f.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, NEW_FILE_MODE);
        if (f.fd < 0) return fail_errno(error, errno);
        struct stat st;
        f.seekable = fstat(f.fd, &st) == 0 && S_ISREG(st.st_mode);
        return true;
    }
    f.fd = make_temp(folder_of(f.final_path), name_of(f.final_path), "", f.temp_path);
    if (f.fd < 0) {
        f.temp_path.clear();
        return fail_errno(error, errno);
    }
    // mkstemp makes the file private: give it the mode of the file it
    // replaces, or the mode a plainly created file gets.
    struct stat st;
    mode_t mode = 0;
    if (stat(f.final_path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = NEW_FILE_MODE & ~mask;
    }
    fchmod(f.fd, mode);
    f.seekable = true;
    return true;
}

bool output_write(output_file& f, const void* data, size_t size, std::string& error) {
    const uint8_t* at = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = write(f.fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail_errno(error, n < 0 ? errno : EIO);
        at += n;
        size -= size_t(n);
    }
    return true;
}

bool output_write_at(output_file& f, uint64_t offset, const void* data, size_t size, std::string& error) {
    if (!f.seekable) return fail_errno(error, ESPIPE);
    const uint8_t* at = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = pwrite(f.fd, at, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail_errno(error, n < 0 ? errno : EIO);
        at += n;
        size -= size_t(n);
        offset += uint64_t(n);
    }
    return true;
}

bool output_commit(output_file& f, std::string& error) {
    int err = 0;
    if (f.is_stdout) {
        f.fd = -1;
        return true;
    }
    if (f.fd >= 0 && close(f.fd) != 0) err = errno;
    f.fd = -1;
    if (!f.temp_path.empty()) {
        if (!err && rename(f.temp_path.c_str(), f.final_path.c_str()) != 0) err = errno;
        if (err) unlink(f.temp_path.c_str());
        forget_partial(f.temp_path);
        f.temp_path.clear();
    }
    return err ? fail_errno(error, err) : true;
}

void output_abandon(output_file& f) {
    if (f.fd >= 0 && !f.is_stdout) close(f.fd);
    f.fd = -1;
    if (!f.temp_path.empty()) {
        unlink(f.temp_path.c_str());
        forget_partial(f.temp_path);
        f.temp_path.clear();
    }
}

bool output_write_whole(const std::string& path, const void* data, size_t size, std::string& error) {
    output_file f;
    if (!output_open(f, path, error)) return false;
    if (!output_write(f, data, size, error)) {
        output_abandon(f);
        return false;
    }
    return output_commit(f, error);
}

bool output_reserve(output_file& f, const std::string& path, std::string& error) {
    if (path == "-") return fail_errno(error, ESPIPE);
    if (!output_open(f, path, error)) return false;
    close(f.fd);
    f.fd = -1;
    return true;
}

bool output_scratch(std::string& path, const char* suffix, std::string& error) {
    std::error_code ec;
    std::string folder = std::filesystem::temp_directory_path(ec).string();
    if (ec) folder = "/tmp";
    const int fd = make_temp(folder, "ombrolux", suffix, path);
    if (fd < 0) {
        path.clear();
        return fail_errno(error, errno);
    }
    close(fd);
    return true;
}

void output_scratch_remove(const std::string& path) {
    if (path.empty()) return;
    unlink(path.c_str());
    forget_partial(path);
}

void output_remove_partials() {
    for (int i = 0; i < MAX_PARTIALS; ++i)
        if (partial_used[i]) {
            unlink(partial_paths[i]);
            partial_used[i] = 0;
        }
}
