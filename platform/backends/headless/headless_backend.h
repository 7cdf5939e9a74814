// The null backend grown useful: no screen, a virtual clock that advances only at Flip,
// finished frames and rendered sound handed to sinks, input injected by the driver.
#pragma once

#include "platform/backend.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

struct HeadlessOptions {
    ScreenFormat format = ScreenFormat::RGB565;
    int pitch = 0;         // back-buffer pitch in bytes; 0: two bytes per pixel
    int fps = 60;          // virtual clock rate
    DWORD tickBase = 0;    // the tick count before the first Flip
    uint64_t firstFrame = 0;  // the clock starts as though this many frames had passed
    bool display = true;   // false: creating the window fails
    bool audio = true;     // false: no sound output opens
};

class HeadlessBackend : public Backend, private AudioOutput {
public:
    explicit HeadlessBackend(const HeadlessOptions& options = {});

    // Sinks and the driver's hook; each may be left empty. Sound is mixed only for onAudio.
    std::function<void(const FrameView&)> onFrame;
    std::function<void(const int16_t* samples, size_t frames)> onAudio;
    std::function<void()> onPoll;  // before each look at the message queue

    void pressKey(char character);
    // Lets time pass without a frame, as while the application is inactive.
    void skipTime(DWORD milliseconds) { options.tickBase += milliseconds; }

    bool openScreen(int width, int height) override;
    void closeScreen() override;
    void present(const FrameView& frame) override;
    ScreenFormat screenFormat() const override { return options.format; }
    int backBufferPitch(int width) const override;
    DWORD tickCount() override;
    void pumpEvents(bool wait) override;
    void showCursor(bool) override {}
    void messageBox(const std::string& caption, const std::string& text) override;
    AudioOutput* openAudio(int device, AudioRender render) override;
    void closeAudio() override;

private:
    void lock() override {}
    void unlock() override {}

    HeadlessOptions options;
    uint64_t flips = 0;
    AudioRender audioRender;
    uint64_t audioFramesDone = 0;
    std::vector<int16_t> audioBuffer;
};

}  // namespace platform
