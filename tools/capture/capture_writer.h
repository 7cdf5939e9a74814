// What vesk-capture writes: chosen frames as PNG or raw 16-bit files, frames.csv listing
// every presented frame, and the soundtrack as a WAV file.
#pragma once

#include "platform/backend.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

struct CaptureOptions {
    std::string dataDir = ".";
    std::string outDir = "capture";
    int fps = 60;
    float seconds = 70.0f;
    platform::ScreenFormat format = platform::ScreenFormat::RGB565;
    std::vector<float> at;  // sorted
    int every = 0;          // 0: none
    bool png = false;
    bool raw = false;
    std::string wavPath;
};

// Fills `options` from the command line; the status to end with when the program must not
// go on (--help, --version, a bad option).
std::optional<int> parseCaptureOptions(int argc, char** argv, CaptureOptions& options);

class CaptureWriter {
public:
    ~CaptureWriter();

    // Creates the output folder and files; paths are fixed before the show changes folder.
    bool open(const CaptureOptions& options, std::string& error);
    // `seconds`: the show time the loop chose this frame by; `randomState`: the generator's
    // state after the frame, so the previous frame's is the state before this one.
    void frame(const platform::FrameView& frame, float seconds, uint32_t randomState);
    void audio(const int16_t* samples, size_t frames);

private:
    bool wanted(float seconds);
    void writeFrameFiles(const platform::FrameView& frame, const std::string& stem);
    void finishWav();

    CaptureOptions options;
    std::string outDir;
    FILE* csv = nullptr;
    FILE* wav = nullptr;
    uint64_t index = 0;
    uint32_t stateBefore = 1;
    size_t nextAt = 0;
    uint64_t audioBytes = 0;
};
