// Video through Debian's ffmpeg, run as a subprocess with its arguments as a
// list (never through a shell): frames go down a pipe into a video-only file,
// and once the sound is complete a second run puts the two together.
#pragma once
#include <cstdint>
#include <string>

// True when an ffmpeg executable is on the PATH.
bool ffmpeg_available();

// The container by the output's extension: "mkv", "mp4" or "webm"; empty when
// the extension is none of them.
std::string video_container(const std::string& path);

struct video_pipe {
    int pid = -1;
    int fd = -1;
    std::string video_only;  // the intermediate file
};

// Starts encoding frames of width×height RGB at fps into a video-only file next to `out`.
bool video_open(video_pipe& v, const std::string& out, int width, int height, int fps, std::string* error);
bool video_write(video_pipe& v, const uint8_t* rgb, size_t bytes, std::string* error);
// Finishes the video and muxes it with the WAV file into `out` (written whole or not at all).
bool video_finish(video_pipe& v, const std::string& out, const std::string& wav, std::string* error);
// Stops ffmpeg and removes the intermediate file after a failure.
void video_abort(video_pipe& v);
