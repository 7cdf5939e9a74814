// The backend a person watches: an SDL2 window at desktop full screen or in a window, the
// frame scaled by the largest whole factor, presents paced to the display's refresh, real
// milliseconds, keyboard and focus as window messages, and SDL audio fed on its own thread.
#pragma once

#include "platform/backend.h"
#include "platform/backends/window/refresh_pacing.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/worklet_audio.h"
#endif

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct WindowOptions {
    ScreenFormat format = ScreenFormat::RGB565;
    bool fullScreen = true;  // false: start in a window
    int scale = 3;           // the window's size in frames: 960x720 at 3
    int windowWidth = 0;     // the window's size in pixels instead, when both are given
    int windowHeight = 0;
    bool sound = true;       // false: play silently, opening no sound output
    int virtualFps = 0;      // > 0: the tick count advances 1000 / virtualFps ms at each present,
                             // as vesk-capture's clock does; 0: real milliseconds
    // Added to the message that ends a show without a sound output: how to go on.
    std::string noSoundAdvice;
};

// The window as the show left it: its size out of full screen, and whether it was full screen.
struct WindowState {
    int width = 0;
    int height = 0;
    bool fullScreen = false;
};

class SdlBackend : public Backend, private AudioOutput {
public:
    explicit SdlBackend(const WindowOptions& options = {});
    ~SdlBackend() override;

    bool openScreen(int width, int height) override;
    void closeScreen() override;
    void present(const FrameView& frame) override;
    ScreenFormat screenFormat() const override { return options.format; }
    int backBufferPitch(int width) const override { return width * 2; }
    DWORD tickCount() override;
    void pumpEvents(bool wait) override;
    void showCursor(bool shown) override;
    // Each message on standard error at once, and in one box with those that follow it
    // before the next look for input: a damaged pack's dozens of pictures, read on several
    // threads, make one box.
    void messageBox(const std::string& caption, const std::string& text) override;
    void showHeldMessages() override;
    AudioOutput* openAudio(int device, AudioRender render) override;
    void closeAudio() override;

    void toggleHelp() override;
    void showLine(const std::string& text, DWORD milliseconds = lineMilliseconds) override;
    int largestShownRenderScale() const override;

    // F12: handed the frame last presented, exactly as the show made it.
    std::function<void(const FrameView&)> onScreenshot;
    // The window's last size and mode, kept after it is closed.
    WindowState windowState() const { return state; }
    // What goes over the frame, drawn at the window's own pixels: 8-bit R, G, B rows.
    struct Picture {
        std::vector<uint8_t> rgb;
        int width = 0, height = 0;
    };
    // Made by the door, which has the fonts, for a window of the size given, again whenever
    // that size changes: the list of keys F1 shows, centred, and the line, at the top left.
    std::function<Picture(int width, int height)> drawKeyList;
    std::function<Picture(const std::string& text, int width, int height)> drawLine;
    // The window's icon; none when empty.
    Picture icon;

private:
    // Stands in for the sound output when the show plays silently: nothing ever renders.
    struct SilentOutput : AudioOutput {
        void lock() override {}
        void unlock() override {}
    };

    void lock() override;
    void unlock() override;
    void handle(const SDL_Event& event);
    // A picture over the frame as a texture, made again when the window's size changes.
    struct Overlay {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        int windowWidth = 0, windowHeight = 0;  // what it was made for
    };
    // `overlay` made for the window's size from `draw`; false when there is nothing to show.
    bool prepare(Overlay& overlay, int windowWidth, int windowHeight, const std::function<Picture(int, int)>& draw);
    void release(Overlay& overlay);
    // Milliseconds until the line's time is up: 0 when it is, -1 without a line on the screen.
    int lineTimeLeft() const;
    // The window drawn again from the texture: the frame scaled, the help over it.
    void drawWindow();
    void setFullScreen(bool full);
    bool isFullScreen() const;
    void keepWindowedSize();
    // The show runs while its window can be seen: in a window, focused or not, or full
    // screen and focused; it pauses, waiting for events, when minimised or hidden.
    void setVisible(bool visible);
    bool startAudioDevice();
    static void audioCallback(void* self, Uint8* stream, int bytes);

    WindowOptions options;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    Overlay keyList;
    bool keyListShown = false;
    Overlay line;
    std::string lineText;  // empty: no line
    DWORD lineShownFor = 0;
    Uint32 lineSince = 0;  // when first drawn; 0 before
    int frameWidth = 0;  // the display's, which the window never goes below
    int frameHeight = 0;
    int textureWidth = 0;  // the frame's, times the render scale
    int textureHeight = 0;
    int refreshRate = 0;  // of the window's display; 0 when unknown
    RefreshPacer pacer;
    bool framePending = false;  // presented, not yet waited for
    uint64_t presents = 0;
    FrameView presented {};  // valid until the next present: the primary surface holds it
    WindowState state;
    bool visible = true;
    std::string advice;  // for the next message box: why the screen or sound could not open
    struct HeldMessages {
        std::mutex lock;
        std::vector<std::pair<std::string, std::string>> first;  // caption and text of the first few
        size_t count = 0;
    } held;
    SilentOutput silent;
#ifdef __EMSCRIPTEN__
    WorkletAudio worklet;
#endif
    SDL_AudioDeviceID audioDevice = 0;
    AudioRender audioRender;
};

}  // namespace platform
