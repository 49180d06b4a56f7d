// Every file a tool writes goes through here, so that all of them treat an
// output path the same way:
//  - "-" is standard output;
//  - a path that exists and is not a regular file (a device, a FIFO) is
//    opened once and written in place as a stream, as is the target of a
//    symlink that leads to one;
//  - a regular file or a new path is written under a unique temporary name in
//    the same folder and renamed over the path once complete, so a failure or
//    an interruption never leaves a partial file and never replaces a symlink
//    (the link's target, resolved even when it does not exist yet, is what
//    gets the new content). The new file gets only the permission bits
//    (0777) of the old one;
//  - a regular file with more than one name (hard links) is also written under
//    a temporary name, and once complete its content is copied into the
//    existing file, so that every name sees it. The room for the whole of it
//    is reserved first: where the disk cannot hold it, the old content stays
//    and the commit fails.
// Temporary files are registered so that a signal handler can remove them.
#pragma once
#include <cstddef>
#include <sys/types.h>

#include <cstdint>
#include <string>

struct output_file {
    std::string path;        // as asked
    std::string final_path;  // what the temporary file becomes (a symlink's target, resolved)
    std::string temp_path;   // empty when writing in place
    int fd = -1;
    int linked_fd = -1;      // a file with several names, opened to take the content at commit
    bool is_stdout = false;
    bool seekable = false;   // a regular file or temporary file: the WAV header can be rewritten
};

// True when `path` would be written as a stream ("-", a device, a FIFO, or a
// symlink to one): a program that must seek in its output cannot write it.
// Opens nothing, so it can be asked before a FIFO's open would wait.
bool output_is_stream(const std::string& path);

// Opens the output for writing; false with the reason.
bool output_open(output_file& f, const std::string& path, std::string& error);
// Writes all of `size` bytes (retrying short writes); false with the reason.
bool output_write(output_file& f, const void* data, size_t size, std::string& error);
// Writes at an offset (seekable outputs only), for headers completed at the end.
bool output_write_at(output_file& f, uint64_t offset, const void* data, size_t size, std::string& error);
// Closes the output and, when written through a temporary file, gives it its
// name. On failure the temporary file is removed.
bool output_commit(output_file& f, std::string& error);
// Closes the output and removes the temporary file (a no-op when closed).
void output_abandon(output_file& f);

// The whole of `data` as the file `path`, complete or not at all.
bool output_write_whole(const std::string& path, const void* data, size_t size, std::string& error);

// Where a program (ffmpeg) should write a file that becomes `path`: a fresh,
// empty temporary file beside it (registered for removal, `temp_path`, its
// descriptor already closed), or for a stream the open descriptor `fd`, which
// the program is to write as it is (a FIFO is opened only once, so its reader
// sees one stream). Commit or abandon with output_commit / output_abandon.
bool output_reserve(output_file& f, const std::string& path, std::string& error);

// A fresh temporary file in the system's temporary folder for intermediate
// data, registered for removal like the others; its name in `path`.
bool output_scratch(std::string& path, const char* suffix, std::string& error);
// Forgets and removes a scratch file.
void output_scratch_remove(const std::string& path);

// Removes every registered temporary file. Safe inside a signal handler.
void output_remove_partials();

// Reserves room for `length` bytes in a file before it is overwritten in
// place: 0, or the error number that says why not. A test puts a failing one
// here to stand for a full disk.
extern int (*output_reserve_room)(int fd, off_t length);
