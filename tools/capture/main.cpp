// vesk-capture: the show's own entry point, loop and segments on the headless backend, with
// the frames and the soundtrack written to files, a contact sheet, a video or a stream.
// With the virtual clock every run gives the same bytes.
#include "app/show.h"
#include "assets/datapack.h"
#include "platform/backends/headless/headless_backend.h"
#include "platform/child_process.h"
#include "segments/show_random.h"
#include "tools/capture/capture_writer.h"
#include "tools/common/files.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    CaptureOptions options;
    if (const std::optional<int> status = parseCaptureOptions(argc, argv, options))
        return *status;
    // Nothing is written for a folder the show cannot play.
    if (!holdsDataPack(options.dataDir)) {
        std::fprintf(stderr, "vesk-capture: %s holds no %s\n", options.dataDir.c_str(), DataPack);
        return 1;
    }

    std::string error;
    // A reader that goes away (ffmpeg, or the stream's consumer) is a write error, not a signal.
    platform::ignoreBrokenPipes();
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
    // Without a taker the sound is never mixed.
    if (writer.wantsAudio())
        backend.onAudio = [](const int16_t* samples, size_t frames) { writer.audio(samples, frames); };
    backend.onPoll = [&] {
        if (!escapeSent && gDisplay && (gDisplay->seconds >= options.seconds || writer.failed())) {
            escapeSent = true;
            backend.pressKey(27);
        }
    };
    platform::setBackend(&backend);
    const int status = showMain(nullptr, nullptr, nullptr, 0);
    if (!writer.finish(error)) {
        std::fprintf(stderr, "vesk-capture: %s\n", error.c_str());
        return 1;
    }
    return status;
}
