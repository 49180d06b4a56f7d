// Every file a tool writes goes through here, so that all of them treat an
// output path the same way:
//  - "-" is standard output;
//  - a path that exists and is not a regular file (a device, a FIFO) is
//    written in place, as is the target of a symlink that leads to one;
//  - a regular file or a new path is written under a unique temporary name in
//    the same folder and renamed over the path once complete, so a failure or
//    an interruption never leaves a partial file and never replaces a symlink
//    (the link's target is what gets the new content).
// Temporary files are registered so that a signal handler can remove them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct output_file {
    std::string path;        // as asked
    std::string final_path;  // what the temporary file becomes (a symlink's target, resolved)
    std::string temp_path;   // empty when writing in place
    int fd = -1;
    bool is_stdout = false;
    bool seekable = false;   // a regular file or temporary file: the WAV header can be rewritten
};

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
// empty temporary file beside it (registered for removal), or the path itself
// for an output written in place. Commit or abandon with output_commit /
// output_abandon (the file descriptor is already closed).
bool output_reserve(output_file& f, const std::string& path, std::string& error);

// A fresh temporary file in the system's temporary folder for intermediate
// data, registered for removal like the others; its name in `path`.
bool output_scratch(std::string& path, const char* suffix, std::string& error);
// Forgets and removes a scratch file.
void output_scratch_remove(const std::string& path);

// Removes every registered temporary file. Safe inside a signal handler.
void output_remove_partials();
