// Video through Debian's ffmpeg, run as a subprocess with its arguments as a
// list (never through a shell): frames go down a pipe into a video-only file,
// and once the sound is complete a second run puts the two together. ffmpeg's
// own messages go to a scratch file, so a failure is reported in one line.
#pragma once
#include <cstdint>
#include <string>

#include "output/output_file.h"

// True when an ffmpeg executable is on the PATH.
bool ffmpeg_available();

// The container by the output's extension: "mkv", "mp4" or "webm"; empty when
// the extension is none of them.
std::string video_container(const std::string& path);

// The x264 presets, fastest first ("veryfast" is the default).
bool is_x264_preset(const std::string& name);

struct video_quality {
    int crf = -1;        // -1: the container's default (18 for x264, 30 for VP9)
    std::string preset;  // x264 only; empty: "veryfast"
};

struct video_pipe {
    int pid = -1;
    int fd = -1;
    std::string container;
    std::string video_only;  // the intermediate file (a registered scratch file)
    std::string messages;    // ffmpeg's stderr (a registered scratch file)
};

// The running ffmpeg's process id, or -1: for a signal handler to stop it.
extern volatile int video_running_pid;

// Starts encoding frames of width×height RGB at fps, for a `container` file.
bool video_open(video_pipe& v, const std::string& container, const video_quality& q, int width, int height, int fps,
                std::string* error);
bool video_write(video_pipe& v, const uint8_t* rgb, size_t bytes, std::string* error);
// Finishes the video and muxes it with the WAV file into `out`, as
// output_reserve left it: its temporary file, or a FIFO or device written as
// a stream (Matroska and WebM only: an MP4 file needs to seek).
bool video_finish(video_pipe& v, const output_file& out, const std::string& wav, std::string* error);
// Stops ffmpeg and removes the scratch files after a failure.
void video_abort(video_pipe& v);
