// What a backend supplies under the Windows, DirectDraw and BASS services: a screen, a tick
// count, input turned into window messages, message boxes and sound output.
#pragma once

#include "platform/win32.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

enum class ScreenFormat { RGB565, RGB555 };

// A finished frame as Flip hands it over.
struct FrameView {
    const uint8_t* pixels;
    int width;
    int height;
    int pitch;  // bytes
    ScreenFormat format;
};

constexpr int audioSampleRate = 44100;

// The most pixels along each axis the frame may be drawn at for one pixel of the display.
constexpr int maxRenderScale = 8;

// Fills `frames` stereo frames of 16-bit samples at audioSampleRate.
using AudioRender = std::function<void(int16_t* samples, size_t frames)>;

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Holds the render callback off while the module changes.
    virtual void lock() = 0;
    virtual void unlock() = 0;
};

class Backend {
public:
    virtual ~Backend() = default;

    // The show window; false when no display is available.
    virtual bool openScreen(int width, int height) = 0;
    virtual void closeScreen() = 0;
    virtual void present(const FrameView& frame) = 0;
    virtual ScreenFormat screenFormat() const = 0;
    virtual int backBufferPitch(int width) const = 0;

    virtual DWORD tickCount() = 0;
    // Turns pending input into window messages (postWindowMessage); `wait` blocks until
    // there is some.
    virtual void pumpEvents(bool wait) = 0;
    virtual void showCursor(bool shown) = 0;
    virtual void messageBox(const std::string& caption, const std::string& text) = 0;
    // Shows or hides the list of keys beside the frame, where there is a window to show it in.
    virtual void toggleHelp() {}
    // The largest render scale whose frame the screen shows whole, unshrunk: where the key
    // that steps the scale turns back to 1.
    virtual int largestShownRenderScale() const { return maxRenderScale; }
    // Lays a line of text over the frame on the screen until the next present, where there is
    // a window to show it in; the frame itself is left as it is.
    virtual void showStatus(const std::string&) {}

    // device -1: the default output; -2: any other real output. Null when none opens.
    virtual AudioOutput* openAudio(int device, AudioRender render) = 0;
    virtual void closeAudio() = 0;
};

void setBackend(Backend* backend);
Backend& backend();

// The window the show created, or null; backends address their messages to it.
HWND showWindow();
void postWindowMessage(UINT message, WPARAM wParam, LPARAM lParam);
// Whether a posted message not yet taken is one `wanted` accepts; the queue stays as it is.
bool messageWaiting(const std::function<bool(const MSG& message)>& wanted);

}  // namespace platform
