#include "output/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "output/stop_signals.h"

namespace {

constexpr mode_t NEW_FILE_MODE = 0666;  // before the umask, as a plainly created file
constexpr int MAX_PARTIALS = 16;        // temporary files alive at once in one program
constexpr size_t PARTIAL_PATH_BYTES = PATH_MAX;
constexpr int MAX_LINK_HOPS = 40;       // as the kernel follows, before ELOOP
constexpr mode_t PERMISSION_BITS = 0777;
constexpr size_t COPY_BLOCK_BYTES = 1 << 16;
constexpr uint64_t STAT_BLOCK_BYTES = 512;  // the unit of st_blocks

// The registry read by output_remove_partials. Slots are filled and emptied
// with the stop signals blocked, so a handler never sees half a path.
char partial_paths[MAX_PARTIALS][PARTIAL_PATH_BYTES];
volatile sig_atomic_t partial_used[MAX_PARTIALS];

struct signals_blocked {
    sigset_t old;
    signals_blocked() {
        sigset_t set;
        stop_signals_set(&set);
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
    // Made and registered as one step: a stop signal in between would leave it.
    signals_blocked blocked;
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

// How a path is written.
enum class output_kind { replaced, stream, linked };

// Follows a symlink whose target does not exist yet to the path it names
// (through further links), so the target can be made beside itself. False
// with errno for a loop of links or an unreadable one.
bool resolve_dangling(std::string& path) {
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        struct stat link;
        if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return true;
        char target[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n < 0) return false;
        const std::string named(target, size_t(n));
        path = named[0] == '/' ? named : folder_of(path) + "/" + named;
    }
    errno = ELOOP;
    return false;
}

// The mode a plainly created file gets.
mode_t new_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return NEW_FILE_MODE & ~mask;
}

// Decides how `path` is written, sets final_path and the mode a replacing
// file gets. False with errno when the path cannot be an output file (a
// folder, a loop of links).
bool classify(output_file& f, const std::string& path, output_kind& kind, mode_t& mode) {
    f.path = f.final_path = path;
    kind = output_kind::replaced;
    mode = 0;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return false;
        // A new path, or a symlink to one: its target is made the usual way.
        mode = new_file_mode();
        return resolve_dangling(f.final_path);
    }
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        kind = output_kind::stream;
        return true;
    }
    // A symlink to a regular file: replace the target, keep the link.
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) f.final_path = resolved;
    // Only the permission bits: a replaced set-user-ID file must not make
    // its replacement one.
    mode = st.st_mode & PERMISSION_BITS;
    if (st.st_nlink > 1) kind = output_kind::linked;
    return true;
}

// Room for `length` bytes in `fd`, or the reason there is none (0 or an
// error number). Where the file system cannot reserve (posix_fallocate
// refused), what the file would grow by must at least be free.
int reserve_room(int fd, off_t length) {
    const int err = posix_fallocate(fd, 0, length);
    if (err != EINVAL && err != EOPNOTSUPP) return err;
    struct stat st;
    struct statvfs fs;
    if (fstat(fd, &st) != 0 || fstatvfs(fd, &fs) != 0) return errno;
    const uint64_t held = uint64_t(st.st_blocks) * STAT_BLOCK_BYTES;
    const uint64_t growth = uint64_t(length) > held ? uint64_t(length) - held : 0;
    return uint64_t(fs.f_bavail) * fs.f_frsize < growth ? ENOSPC : 0;
}

// The complete temporary file's bytes into a file with several names, from
// its start, cut to their length, keeping its permission bits; 0 or errno.
// The whole length is reserved first, so a full disk fails before a byte of
// the old content changes. An interruption cannot stop it half-way: the
// signals wait until the copy is done.
int copy_into(const std::string& temp, int to) {
    signals_blocked blocked;
    const int from = open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) return errno;
    struct stat whole;
    const int unready = fstat(from, &whole) != 0 ? errno : whole.st_size > 0 ? output_reserve_room(to, whole.st_size) : 0;
    if (unready) {
        close(from);
        return unready;
    }
    static char block[COPY_BLOCK_BYTES];
    off_t at = 0;
    int err = 0;
    for (;;) {
        const ssize_t n = read(from, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) err = errno;
            break;
        }
        for (ssize_t done = 0; done < n && !err;) {
            const ssize_t w = pwrite(to, block + done, size_t(n - done), at);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                err = w < 0 ? errno : EIO;
            } else {
                done += w;
                at += w;
            }
        }
        if (err) break;
    }
    close(from);
    if (!err && ftruncate(to, at) != 0) err = errno;
    // Data written over a set-user-ID or set-group-ID program must not keep
    // those bits (the kernel drops them too when others write such a file).
    struct stat st;
    if (!err && fstat(to, &st) == 0 && (st.st_mode & (S_ISUID | S_ISGID)) != 0)
        fchmod(to, st.st_mode & PERMISSION_BITS);
    return err;
}

}  // namespace

int (*output_reserve_room)(int fd, off_t length) = reserve_room;

namespace {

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
    output_kind kind;
    mode_t mode = 0;
    if (!classify(f, path, kind, mode)) return fail_errno(error, errno);
    if (kind == output_kind::stream) {
        f.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, NEW_FILE_MODE);
        if (f.fd < 0) return fail_errno(error, errno);
        struct stat st;
        f.seekable = fstat(f.fd, &st) == 0 && S_ISREG(st.st_mode);
        return true;
    }
    if (kind == output_kind::linked) {
        // Opened now, so that a file we may not write fails before the work.
        f.linked_fd = open(f.final_path.c_str(), O_WRONLY | O_CLOEXEC);
        if (f.linked_fd < 0) return fail_errno(error, errno);
    }
    f.fd = make_temp(folder_of(f.final_path), name_of(f.final_path), "", f.temp_path);
    if (f.fd < 0) {
        const int err = errno;
        f.temp_path.clear();
        output_abandon(f);
        return fail_errno(error, err);
    }
    // mkstemp makes the file private: give it the permissions of the file it
    // replaces, or the mode a plainly created file gets. (A copied-in file
    // keeps its own.)
    if (kind == output_kind::replaced) fchmod(f.fd, mode);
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
    if (f.temp_path.empty()) return err ? fail_errno(error, err) : true;
    if (f.linked_fd >= 0) {
        // Every name of the file sees the content; the temporary file goes.
        if (!err) err = copy_into(f.temp_path, f.linked_fd);
        if (close(f.linked_fd) != 0 && !err) err = errno;
        f.linked_fd = -1;
        unlink(f.temp_path.c_str());
    } else {
        if (!err && rename(f.temp_path.c_str(), f.final_path.c_str()) != 0) err = errno;
        if (err) unlink(f.temp_path.c_str());
    }
    forget_partial(f.temp_path);
    f.temp_path.clear();
    return err ? fail_errno(error, err) : true;
}

void output_abandon(output_file& f) {
    if (f.fd >= 0 && !f.is_stdout) close(f.fd);
    if (f.linked_fd >= 0) close(f.linked_fd);
    f.fd = f.linked_fd = -1;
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
    if (!f.temp_path.empty()) {
        close(f.fd);
        f.fd = -1;
    }
    return true;
}

bool output_is_stream(const std::string& path) {
    if (path == "-") return true;
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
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
