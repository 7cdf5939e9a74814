// vesk-capture: the show's own entry point, loop and segments on the headless backend, with
// the frames and the soundtrack written to files, a contact sheet, a video or a stream.
// With the virtual clock every run gives the same bytes.
#include "show/show.h"
#include "show/show_clock.h"
#include "platform/backends/headless/headless_backend.h"
#include "platform/child_process.h"
#include "platform/stop_requests.h"
#include "segments/show_random.h"
#include "tools/capture/capture_writer.h"
#include "common/data_folder.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    CaptureOptions options;
    if (const std::optional<int> status = parseCaptureOptions(argc, argv, options))
        return *status;
    if (const std::string existing = refusedOutput(options); !existing.empty()) {
        std::fprintf(stderr, "vesk-capture: %s exists; give --force (or -y) to overwrite it\n", existing.c_str());
        return 1;
    }
    // Nothing is written for a folder the show cannot play.
    options.dataDir = findDataFolder("vesk-capture", options.dataDir);
    if (options.dataDir.empty())
        return 1;

    std::string error;
    // A reader that goes away (ffmpeg, or the stream's consumer) is a write error, not a signal.
    platform::ignoreBrokenPipes();
    // Ctrl+C, kill or a closed terminal end the show at the next frame, as Escape does, so
    // that every file is complete.
    platform::catchStopRequests();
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
    headless.firstFrame = options.firstFrame;
    gShowSettings.framesPerSecond = options.fps;
    gShowSettings.startFrame = options.firstFrame;
    gShowSettings.volume = options.volume;
    gShowSettings.reduceFlashing = options.reduceFlashing;
    gShowSettings.renderScale = options.renderScale;
    static platform::HeadlessBackend backend(headless);
    bool escapeSent = false;
    // Every frame is made after a look at the message queue, but for the show's very first,
    // made before its loop starts: the generator's state at the last look is the state
    // before the frame.
    static uint32_t stateBefore = showRandomState();
    backend.onFrame = [](const platform::FrameView& frame) {
        writer.frame(frame, gDisplay ? gDisplay->seconds : 0.0f, stateBefore);
    };
    // Without a taker the sound is never mixed.
    if (writer.wantsAudio())
        backend.onAudio = [](const int16_t* samples, size_t frames) { writer.audio(samples, frames); };
    backend.onPoll = [&] {
        stateBefore = showRandomState();
        const char* request = platform::stopRequest();
        if (!escapeSent && gDisplay && (gDisplay->seconds >= options.seconds || writer.failed() || request)) {
            escapeSent = true;
            if (request && !writer.failed())
                writer.cutShort(request);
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
