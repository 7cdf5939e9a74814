// A video file made by ffmpeg from frames and sound fed through two pipes while the show
// renders: nothing but the file being made touches the disk, and that has its name only once
// ffmpeg has finished it.
#pragma once

#include "common/files.h"
#include "platform/backend.h"
#include "platform/child_process.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

// Which kinds of video file the encoder makes, by the file name's ending.
bool isVideoFileName(const std::string& path);

// ffmpeg's arguments after the program name: rgb24 frames of width x height at `fps` on
// standard input, 44.1 kHz 16-bit stereo on descriptor 3, the container and codecs chosen
// by the extension of `path` (.mkv lossless; `lossless` makes .mp4 and .webm so too), written
// into the file `into`.
std::vector<std::string> ffmpegArguments(const std::string& path, const std::string& into, int width, int height, int fps,
                                         bool lossless);

class VideoEncoder {
public:
    ~VideoEncoder();

    // Starts ffmpeg from PATH for frames of width x height shown `scale` times as large;
    // false with a message when it cannot.
    bool start(const std::string& path, int width, int height, int scale, int fps, bool lossless, std::string& error);
    bool running() const { return started; }
    // Takes the sound that comes before the next frame.
    void sound(const int16_t* samples, size_t frames);
    // Takes one frame. ffmpeg reads its two pipes in its own order, so a frame may wait in
    // memory, half a second at most, while ffmpeg asks for the sound first. False once
    // ffmpeg has stopped taking data.
    bool frame(const platform::FrameView& frame);
    // Whether ffmpeg stopped taking data or ended: the rest of the video would be lost.
    bool failing() const { return failed; }
    // Hands over what waits, ends both streams and waits for ffmpeg; on any failure ffmpeg
    // is stopped, the file removed and the message says why.
    bool finish(std::string& error);

private:
    // Writes what the pipes take; waits for them while `lead` frames wait, or with `drain`
    // until everything is written. An ffmpeg that ends or takes nothing for a while fails it.
    void pump(bool drain);
    void fail(const std::string& why);
    // Waits for ffmpeg's end, stopping it when it does not come in time.
    void awaitEnd(std::chrono::steady_clock::duration patience);

    std::string path;
    std::optional<PendingFile> output;  // what ffmpeg writes, named once it ended well
    platform::FedProcess ffmpeg;
    bool started = false;  // until finish()
    bool endedWell = false;
    bool stoppedHere = false;  // by a request sent here
    std::string howEnded;
    bool failed = false;
    std::string reason;  // why it failed
    std::chrono::steady_clock::time_point progressed;  // when ffmpeg last took data
    int width = 0, height = 0, scale = 1;
    size_t lead = 2;
    std::deque<std::vector<uint8_t>> waiting;  // 16-bit frames, tight rows
    std::vector<std::vector<uint8_t>> spare;
    platform::ScreenFormat format = platform::ScreenFormat::RGB565;
    std::vector<uint8_t> sending;  // the scaled R, G, B frame in the pipe
    size_t sent = 0;
    std::vector<uint8_t> samples;  // little-endian, as the pipe takes them
    size_t samplesSent = 0;
};
