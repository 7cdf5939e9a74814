#include "platform/backends/headless/headless_backend.h"

#include <cstdio>

namespace platform {

HeadlessBackend::HeadlessBackend(const HeadlessOptions& options) : options(options), flips(options.firstFrame) {}

void HeadlessBackend::pressKey(char character)
{
    postWindowMessage(WM_CHAR, static_cast<unsigned char>(character), 0);
}

bool HeadlessBackend::openScreen(int, int) { return options.display; }
void HeadlessBackend::closeScreen() {}

int HeadlessBackend::backBufferPitch(int width) const
{
    return options.pitch > 0 ? options.pitch : width * 2;
}

DWORD HeadlessBackend::tickCount()
{
    return options.tickBase + static_cast<DWORD>(flips * 1000 / static_cast<uint64_t>(options.fps));
}

void HeadlessBackend::present(const FrameView& frame)
{
    ++flips;
    if (audioRender) {
        // The sound keeps step with the virtual clock: exactly the samples of the time passed.
        const uint64_t target = flips * audioSampleRate / static_cast<uint64_t>(options.fps);
        const size_t frames = static_cast<size_t>(target - audioFramesDone);
        audioFramesDone = target;
        // Nothing in the show reads the music's position, so without a sink none is mixed.
        if (onAudio) {
            audioRender(audioBuffer.data(), frames);
            onAudio(audioBuffer.data(), frames);
        }
    }
    if (onFrame)
        onFrame(frame);
}

void HeadlessBackend::pumpEvents(bool)
{
    if (onPoll)
        onPoll();
}

void HeadlessBackend::messageBox(const std::string& caption, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

AudioOutput* HeadlessBackend::openAudio(int, AudioRender render)
{
    if (!options.audio)
        return nullptr;
    audioRender = std::move(render);
    audioFramesDone = flips * audioSampleRate / static_cast<uint64_t>(options.fps);
    // The largest step between two Flips, so rendering never allocates.
    audioBuffer.assign((audioSampleRate / static_cast<size_t>(options.fps) + 1) * 2, 0);
    return this;
}

void HeadlessBackend::closeAudio() { audioRender = nullptr; }

}  // namespace platform
