// The backend a person watches: an SDL2 window at desktop full screen, the frame scaled by
// the largest whole factor, real milliseconds, keyboard and focus as window messages, and
// SDL audio fed on its own thread.
#pragma once

#include "platform/backend.h"

#include <SDL.h>

namespace platform {

class SdlBackend : public Backend, private AudioOutput {
public:
    explicit SdlBackend(ScreenFormat format = ScreenFormat::RGB565);
    ~SdlBackend() override;

    bool openScreen(int width, int height) override;
    void closeScreen() override;
    void present(const FrameView& frame) override;
    ScreenFormat screenFormat() const override { return format; }
    int backBufferPitch(int width) const override { return width * 2; }
    DWORD tickCount() override;
    void pumpEvents(bool wait) override;
    void showCursor(bool shown) override;
    void messageBox(const std::string& caption, const std::string& text) override;
    AudioOutput* openAudio(int device, AudioRender render) override;
    void closeAudio() override;

private:
    void lock() override;
    void unlock() override;
    void handle(const SDL_Event& event);
    void toggleFullScreen();
    bool startAudioDevice();
    static void audioCallback(void* self, Uint8* stream, int bytes);

    ScreenFormat format;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int frameWidth = 0;
    int frameHeight = 0;
    SDL_AudioDeviceID audioDevice = 0;
    AudioRender audioRender;
};

}  // namespace platform
