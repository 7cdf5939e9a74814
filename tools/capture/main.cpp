// vesk-capture: the show's own entry point, loop and segments on the headless backend, with
// the frames and the soundtrack written to files. With the virtual clock every run gives
// the same bytes.
#include "app/show.h"
#include "platform/backends/headless/headless_backend.h"
#include "segments/show_random.h"
#include "tools/capture/capture_writer.h"

#include <cstdio>
#include <filesystem>
#include <string>

static void usage()
{
    std::fputs("usage: vesk-capture [--data DIR] [--out DIR] [--fps N] [--seconds S] [--format 565|555]\n"
               "                    [--at T1,T2,...] [--every K] [--png] [--raw] [--wav FILE]\n",
               stderr);
}

int main(int argc, char** argv)
{
    CaptureOptions options;
    std::string error;
    if (!parseCaptureOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "vesk-capture: %s\n", error.c_str());
        usage();
        return 2;
    }

    // The writer outlives ExitProcess (it is static), so a show that ends early still
    // leaves complete files.
    static CaptureWriter writer;
    if (!writer.open(options, error)) {
        std::fprintf(stderr, "vesk-capture: %s\n", error.c_str());
        return 1;
    }
    std::error_code changed;
    std::filesystem::current_path(options.dataDir, changed);
    if (changed) {
        std::fprintf(stderr, "vesk-capture: cannot enter %s\n", options.dataDir.c_str());
        return 1;
    }

    platform::HeadlessOptions headless;
    headless.format = options.format;
    headless.fps = options.fps;
    static platform::HeadlessBackend backend(headless);
    bool escapeSent = false;
    backend.onFrame = [](const platform::FrameView& frame) {
        writer.frame(frame, gDisplay ? gDisplay->seconds : 0.0f, showRandomState());
    };
    backend.onAudio = [](const int16_t* samples, size_t frames) { writer.audio(samples, frames); };
    backend.onPoll = [&] {
        if (!escapeSent && gDisplay && gDisplay->seconds >= options.seconds) {
            escapeSent = true;
            backend.pressKey(27);
        }
    };
    platform::setBackend(&backend);
    return showMain(nullptr, nullptr, nullptr, 0);
}
