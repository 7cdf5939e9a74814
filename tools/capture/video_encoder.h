// A video file made by ffmpeg from frames and sound fed through two pipes while the show
// renders: nothing but the finished file touches the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// Which kinds of video file the encoder makes, by the file name's ending.
bool isVideoFileName(const std::string& path);

// ffmpeg's arguments after the program name: rgb24 frames of width x height at `fps` on
// standard input, 44.1 kHz 16-bit stereo on descriptor 3, the container and codecs chosen
// by the file's extension (.mkv lossless; `lossless` makes .mp4 and .webm so too).
std::vector<std::string> ffmpegArguments(const std::string& path, int width, int height, int fps, bool lossless);

class VideoEncoder {
public:
    ~VideoEncoder();

    // Starts ffmpeg from PATH; false with a message when it cannot.
    bool start(const std::string& path, int width, int height, int fps, bool lossless, std::string& error);
    bool running() const { return process > 0; }
    // Hands over one frame (width x height x 3 bytes) and the sound since the last one;
    // false once ffmpeg has stopped taking data.
    bool write(const std::vector<uint8_t>& rgb, const std::vector<int16_t>& samples);
    // Ends both streams and waits for ffmpeg; on any failure the file is removed.
    bool finish(std::string& error);

private:
    void stop();

    std::string path;
    pid_t process = -1;
    int videoPipe = -1;
    int audioPipe = -1;
    bool failed = false;
};
