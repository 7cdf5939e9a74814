#include "platform/backends/window/sdl_backend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// In a browser the page owns the screen: the canvas has the frame's own size (the page scales
// it) and focus moving about the page does not pause the show. A frame ends by handing
// control back to the browser until its next animation frame, which paces the show at the
// display's rate; the page is told how long the show's own work took, and may ask the show
// to end as Escape does (true).
EM_ASYNC_JS(bool, waitForAnimationFrame, (), {
    const page = Module["page"];
    page.frames++;
    page.showMilliseconds += performance.now() - page.frameStart;
    await new Promise(requestAnimationFrame);
    page.frameStart = performance.now();
    return page.endRequested;
});
#endif

namespace platform {

SdlBackend::SdlBackend(ScreenFormat format) : format(format)
{
    SDL_SetMainReady();
    SDL_Init(SDL_INIT_TIMER);
}

SdlBackend::~SdlBackend()
{
    closeAudio();
    closeScreen();
    SDL_Quit();
}

bool SdlBackend::openScreen(int width, int height)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Sized to the desktop as well, so it covers the screen even where no window manager
    // honours the full-screen request.
    SDL_DisplayMode desktop {};
#ifdef __EMSCRIPTEN__
    desktop = {0, width, height, 0, nullptr};
    const Uint32 windowFlags = 0;
#else
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0)
        desktop = {0, width, height, 0, nullptr};
    const Uint32 windowFlags = SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
#endif
    window = SDL_CreateWindow("VeskViewer", 0, 0, desktop.w, desktop.h, windowFlags);
    if (window) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
        if (!renderer)
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer) {
        const Uint32 pixelFormat =
            format == ScreenFormat::RGB565 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555;
        texture = SDL_CreateTexture(renderer, pixelFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
    }
    if (!texture) {
        closeScreen();
        return false;
    }
    frameWidth = width;
    frameHeight = height;
    SDL_StartTextInput();
    return true;
}

void SdlBackend::closeScreen()
{
    if (texture)
        SDL_DestroyTexture(texture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlBackend::present(const FrameView& frame)
{
    if (!texture)
        return;
    SDL_UpdateTexture(texture, nullptr, frame.pixels, frame.pitch);
    int outputWidth = 0;
    int outputHeight = 0;
    SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
    // The largest whole factor that fits, centred, black borders.
    const int scale = std::max(1, std::min(outputWidth / frameWidth, outputHeight / frameHeight));
    const SDL_Rect target {(outputWidth - frameWidth * scale) / 2, (outputHeight - frameHeight * scale) / 2,
                           frameWidth * scale, frameHeight * scale};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &target);
    SDL_RenderPresent(renderer);
#ifdef __EMSCRIPTEN__
    if (waitForAnimationFrame())
        postWindowMessage(WM_CHAR, 27, 0);
#endif
}

DWORD SdlBackend::tickCount() { return SDL_GetTicks(); }

void SdlBackend::pumpEvents(bool wait)
{
    SDL_Event event;
    if (wait && SDL_WaitEvent(&event))
        handle(event);
    while (SDL_PollEvent(&event))
        handle(event);
}

void SdlBackend::toggleFullScreen()
{
    const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (full) {
        SDL_SetWindowSize(window, 960, 720);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
}

void SdlBackend::handle(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        postWindowMessage(WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT:
#ifndef __EMSCRIPTEN__
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
            postWindowMessage(WM_ACTIVATEAPP, 1, 0);
        else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            postWindowMessage(WM_ACTIVATEAPP, 0, 0);
#endif
        break;
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_ESCAPE)
            postWindowMessage(WM_CHAR, 27, 0);
        else if (event.key.keysym.sym == SDLK_RETURN && (event.key.keysym.mod & KMOD_ALT) && !event.key.repeat)
            toggleFullScreen();
        break;
    case SDL_TEXTINPUT:
        for (const char* c = event.text.text; *c; ++c) {
            if (static_cast<unsigned char>(*c) < 0x80)
                postWindowMessage(WM_CHAR, static_cast<unsigned char>(*c), 0);
        }
        break;
    default:
        break;
    }
}

void SdlBackend::showCursor(bool shown) { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }

void SdlBackend::messageBox(const std::string& caption, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), window);
}

void SdlBackend::audioCallback(void* self, Uint8* stream, int bytes)
{
    auto* backend = static_cast<SdlBackend*>(self);
    backend->audioRender(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / 4);
}

// Opens the current driver's default output and starts it playing.
bool SdlBackend::startAudioDevice()
{
    SDL_AudioSpec wanted {};
    wanted.freq = audioSampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = audioCallback;
    wanted.userdata = this;
    audioDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (audioDevice == 0)
        return false;
    SDL_PauseAudioDevice(audioDevice, 0);
    return true;
}

AudioOutput* SdlBackend::openAudio(int device, AudioRender render)
{
    audioRender = std::move(render);
    if (device == -1) {
        // SDL's default driver, which honours SDL_AUDIODRIVER.
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            if (startAudioDevice())
                return this;
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        return nullptr;
    }
    // Every other real driver in turn; the dummy and disk drivers are not outputs.
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        const char* name = SDL_GetAudioDriver(i);
        if (std::strcmp(name, "dummy") == 0 || std::strcmp(name, "disk") == 0)
            continue;
        if (SDL_AudioInit(name) == 0) {
            if (startAudioDevice())
                return this;
            SDL_AudioQuit();
        }
    }
    return nullptr;
}

void SdlBackend::closeAudio()
{
    if (audioDevice)
        SDL_CloseAudioDevice(audioDevice);
    audioDevice = 0;
    if (SDL_WasInit(SDL_INIT_AUDIO))
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    else
        SDL_AudioQuit();
}

void SdlBackend::lock() { SDL_LockAudioDevice(audioDevice); }
void SdlBackend::unlock() { SDL_UnlockAudioDevice(audioDevice); }

}  // namespace platform
