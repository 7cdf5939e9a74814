// What vesk-capture writes: chosen frames as PNG or raw 16-bit files and on a contact
// sheet, frames.csv listing every presented frame, the soundtrack as a WAV file, and every
// frame scaled up as a video file or a YUV4MPEG2 stream.
#pragma once

#include "platform/backend.h"
#include "tools/capture/frame_sheet.h"
#include "tools/capture/video_encoder.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

struct CaptureOptions {
    std::string dataDir;  // empty: the working folder, else the user's data folder
    std::string outDir = "capture";
    bool framesFolder = true;  // frames and frames.csv written into outDir
    int fps = 60;
    float seconds = 70.0f;
    float from = 0.0f;      // the show time of the first frame
    uint64_t firstFrame = 0;  // the straight run's frames before it, at fps
    int volume = 100;       // the soundtrack's level, 0 to 100
    bool reduceFlashing = false;
    platform::ScreenFormat format = platform::ScreenFormat::RGB565;
    std::vector<float> at;  // sorted: the show times of the frames wanted
    int every = 0;          // 0: none
    bool png = false;
    bool raw = false;
    std::string wavPath;
    std::string videoPath;  // .mkv, .mp4 or .webm
    std::string y4mPath;    // "-": standard output
    std::string sheetPath;
    int renderScale = 1;    // frames of 320N x 240N
    int scale = 0;          // of the video and the stream, nearest pixel; 0: the smallest whole
                            // one giving at least 960x720 (3 at render scale 1, 2 at 2, else 1)
    bool lossless = false;
    bool force = false;     // overwrite existing output files
};

// Fills `options` from the command line; the status to end with when the program must not
// go on (--help, --version, a bad option).
std::optional<int> parseCaptureOptions(int argc, char** argv, CaptureOptions& options);

// The first of the named output files (--wav, --video, --sheet, --y4m) that is a regular file
// already and may not be overwritten; empty when none.
std::string refusedOutput(const CaptureOptions& options);

class CaptureWriter {
public:
    ~CaptureWriter();

    // Starts ffmpeg when a video is wanted, then creates the output folder and files; paths
    // are fixed before the show changes folder.
    bool open(const CaptureOptions& options, std::string& error);
    // `seconds`: the show time the loop chose this frame by; `randomState`: the generator's
    // state before the frame was made.
    void frame(const platform::FrameView& frame, float seconds, uint32_t randomState);
    void audio(const int16_t* samples, size_t frames);
    // Whether anything takes the sound.
    bool wantsAudio() const { return wav || encoder.running(); }
    // A sink stopped taking data: the rest of the run would be lost.
    bool failed() const { return !problem.empty() || encoder.failing(); }
    // The run ends before its time because of `request` ("SIGINT"), which the summary says.
    void cutShort(const char* request) { cutShortBy = request; }
    // Completes every file and prints the summary line; false with a message when one of
    // them could not be made, which is then removed.
    bool finish(std::string& error);

private:
    // Creates `path` ("-": standard output); false with the failure kept.
    bool openOutput(FILE*& file, const std::string& path);
    // Keeps the first failure's message.
    void fail(const std::string& why);
    // `written`: whether the last write to `file` went through; when not, the failure is
    // kept and the file is removed.
    bool check(FILE*& file, const std::string& path, bool written);
    void discard(FILE*& file, const std::string& path);
    void close(FILE*& file, const std::string& path);
    bool wanted(float seconds);
    void writeFrameFiles(const platform::FrameView& frame, const std::string& stem);
    void writeStream(const platform::FrameView& frame);
    void showProgress(bool last);
    void finishWav();

    CaptureOptions options;
    std::string outDir;
    std::string csvPath;
    FILE* csv = nullptr;
    FILE* wav = nullptr;
    FILE* y4m = nullptr;
    VideoEncoder encoder;
    std::vector<uint8_t> scaled;  // the stream's frame, R, G, B
    std::vector<uint8_t> planes;
    std::optional<FrameSheet> sheet;
    int frameWidth = 0, frameHeight = 0;
    std::string problem;
    bool terminal = false;  // standard error, where the progress line goes
    bool finished = false;
    const char* cutShortBy = nullptr;
    uint64_t index = 0;
    size_t nextAt = 0;
    uint64_t audioBytes = 0;
    std::chrono::steady_clock::time_point started, shown;
};
