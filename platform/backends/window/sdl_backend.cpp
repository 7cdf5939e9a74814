#include "platform/backends/window/sdl_backend.h"

#include "platform/message_box.h"
#include "platform/pixel_layout.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <unistd.h>
#endif

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// In a browser the page may ask the show to end, as Escape does: to start it again on other
// files.
EM_JS(bool, pageAsksToEnd, (), {
    const asked = Module["page"].endRequested;
    Module["page"].endRequested = false;
    return asked;
});
#endif

namespace platform {

namespace {

// Every 16-bit pixel of a screen format as 0x00RRGGBB, its channels widened by repeating
// their top bits.
const std::array<Uint32, 65536>& widened(ScreenFormat format)
{
    static const auto table = [](uint32_t redMask, uint32_t greenMask) {
        std::array<Uint32, 65536> wide {};
        const Channel red = channelOf(redMask), green = channelOf(greenMask), blue = channelOf(0x001F);
        for (uint32_t p = 0; p < wide.size(); ++p) {
            const auto level = [p](Channel c) { return widenChannel((p >> c.shift) & ((1u << c.bits) - 1), c.bits); };
            wide[p] = level(red) << 16 | level(green) << 8 | level(blue);
        }
        return wide;
    };
    static const std::array<Uint32, 65536> rgb565 = table(0xF800, 0x07E0);
    static const std::array<Uint32, 65536> rgb555 = table(0x7C00, 0x03E0);
    return format == ScreenFormat::RGB565 ? rgb565 : rgb555;
}

// True for OpenGL drawn by the processor (Mesa's llvmpipe, softpipe, swrast, as under a
// virtual X server): for one scaled picture a frame it costs several times SDL's own
// software renderer.
bool drawsOnTheProcessor(SDL_Renderer* renderer)
{
    SDL_RendererInfo info {};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned int name);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int glRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(glRenderer) : nullptr;
    if (!name)
        return false;
    const std::string text = reinterpret_cast<const char*>(name);
    return text.find("llvmpipe") != std::string::npos || text.find("softpipe") != std::string::npos ||
           text.find("swrast") != std::string::npos;
}

// Why no window could open and what to do, naming the variables that choose the display.
std::string noDisplayAdvice(const std::string& reason)
{
    std::string named;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            named += std::string(named.empty() ? "" : " and ") + variable + "=" + value;
    }
    if (named.empty())
        return "No display: neither DISPLAY nor WAYLAND_DISPLAY is set; start from a desktop session, or set DISPLAY "
               "(for instance DISPLAY=:0)";
    return "No display: " + named + " names none that can be opened" + (reason.empty() ? "" : " (" + reason + ")") +
           "; check that its session is running";
}

// Standard error sent nowhere while it lives. The sound libraries SDL opens (ALSA, sndio,
// JACK) print lines of their own about an output they cannot open; the show says itself
// what went wrong and how to go on. Nothing else runs while the output opens.
class QuietStandardError {
public:
    QuietStandardError();
    ~QuietStandardError();
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    [[maybe_unused]] int saved = -1;  // standard error as it was; -1 when left as it is
};

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
QuietStandardError::QuietStandardError()
{
    std::fflush(stderr);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere >= 0 && (saved = dup(STDERR_FILENO)) >= 0)
        dup2(nowhere, STDERR_FILENO);
    if (nowhere >= 0)
        close(nowhere);
}

QuietStandardError::~QuietStandardError()
{
    std::fflush(stderr);
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
}
#else
// Windows' outputs and the page's print nothing of their own.
QuietStandardError::QuietStandardError() {}
QuietStandardError::~QuietStandardError() {}
#endif

// The page sizes its canvas itself; a resizable window there would follow the browser's.
#ifdef __EMSCRIPTEN__
constexpr Uint32 resizable = 0;
#else
constexpr Uint32 resizable = SDL_WINDOW_RESIZABLE;
#endif

// The keys the show answers that bring no character.
WPARAM virtualKey(SDL_Keycode key)
{
    switch (key) {
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_F1:
        return VK_F1;
    default:
        return 0;
    }
}

}  // namespace

SdlBackend::SdlBackend(const WindowOptions& options) : options(options)
{
    state.fullScreen = options.fullScreen;
    SDL_SetMainReady();
    SDL_Init(SDL_INIT_TIMER);
}

SdlBackend::~SdlBackend()
{
    showHeldMessages();
    closeAudio();
    closeScreen();
    SDL_Quit();
}

bool SdlBackend::openScreen(int width, int height)
{
    // The display libraries SDL tries in turn (Wayland's, X's) print their own lines about a
    // display they cannot reach; the message after says it once.
    int started = 0;
    {
        const QuietStandardError quiet;
        started = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    if (started != 0) {
        advice = noDisplayAdvice(SDL_GetError());
        return false;
    }
    // Without a display SDL falls back on its drivers that show nothing; a show nobody sees,
    // with no key to end it, is no display at all, unless SDL_VIDEODRIVER asked for one.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!std::getenv("SDL_VIDEODRIVER") && driver &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        advice = noDisplayAdvice("");
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    frameWidth = width;
    frameHeight = height;
    // Full screen is also sized to the desktop, so it covers the screen even where no window
    // manager honours the request.
    const bool sized = options.windowWidth > 0 && options.windowHeight > 0;
    state.width = std::max(width, sized ? options.windowWidth : width * options.scale);
    state.height = std::max(height, sized ? options.windowHeight : height * options.scale);
    // A window larger than the screen, remembered from another one or asked for, is cut to
    // the part of it that panels and task bars leave free.
    SDL_Rect usable {};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        state.width = std::max(width, std::min(state.width, usable.w));
        state.height = std::max(height, std::min(state.height, usable.h));
    }
    SDL_Rect place {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, state.width, state.height};
    if (options.fullScreen && SDL_GetDisplayBounds(0, &place) != 0)
        place = {0, 0, width, height};
    window = SDL_CreateWindow("VeskViewer", place.x, place.y, place.w, place.h,
                              resizable | (options.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS : 0));
    visible = true;
    if (window) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
        if (renderer && drawsOnTheProcessor(renderer)) {
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        }
        if (!renderer) {
            // Straight into the window's own pixels, not through OpenGL once more.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        }
        // Set once the renderer is made: an OpenGL one makes the window again, without them.
        // Below one frame the picture would be cut.
        SDL_SetWindowMinimumSize(window, width, height);
        if (SDL_Surface* picture = icon.rgb.empty() ? nullptr
                                                    : SDL_CreateRGBSurfaceWithFormatFrom(icon.rgb.data(), icon.width,
                                                                                         icon.height, 24, icon.width * 3,
                                                                                         SDL_PIXELFORMAT_RGB24)) {
            SDL_SetWindowIcon(window, picture);
            SDL_FreeSurface(picture);
        }
        SDL_DisplayMode mode {};
        if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window)), &mode) == 0)
            refreshRate = mode.refresh_rate;
    }
    if (renderer)
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    textureWidth = width;
    textureHeight = height;
    if (!texture) {
        closeScreen();
        return false;
    }
    SDL_StartTextInput();
    return true;
}

void SdlBackend::closeScreen()
{
    if (window) {
        state.fullScreen = isFullScreen();
        if (!state.fullScreen)
            keepWindowedSize();
    }
    release(keyList);
    release(line);
    if (texture)
        SDL_DestroyTexture(texture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    presented = {};
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlBackend::present(const FrameView& frame)
{
    if (!texture)
        return;
    // A frame at another render scale than the one before.
    if (frame.width != textureWidth || frame.height != textureHeight) {
        SDL_Texture* resized =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, frame.width, frame.height);
        if (!resized)
            return;
        SDL_DestroyTexture(texture);
        texture = resized;
        textureWidth = frame.width;
        textureHeight = frame.height;
#ifdef __EMSCRIPTEN__
        // The page's canvas holds the frame at its own size, which the page scales.
        SDL_SetWindowSize(window, frame.width, frame.height);
#endif
    }
    // Widened here, once per source pixel: every renderer, the software one too, then scales
    // a texture in its own 32-bit layout.
    void* texels = nullptr;
    int texturePitch = 0;
    if (SDL_LockTexture(texture, nullptr, &texels, &texturePitch) != 0)
        return;
    const std::array<Uint32, 65536>& wide = widened(frame.format);
    for (int y = 0; y < frame.height; ++y) {
        const auto* from = reinterpret_cast<const uint16_t*>(frame.pixels + static_cast<ptrdiff_t>(y) * frame.pitch);
        auto* to = reinterpret_cast<Uint32*>(static_cast<uint8_t*>(texels) + static_cast<ptrdiff_t>(y) * texturePitch);
        for (int x = 0; x < frame.width; ++x)
            to[x] = wide[from[x]];
    }
    SDL_UnlockTexture(texture);
    presented = frame;
    drawWindow();
    ++presents;
    framePending = true;
}

void SdlBackend::drawWindow()
{
    int outputWidth = 0;
    int outputHeight = 0;
    SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
    // The largest whole factor that fits, centred, black borders; a frame larger than the
    // window (a render scale beyond it) shrunk to fit.
    const int scale = std::min(outputWidth / textureWidth, outputHeight / textureHeight);
    SDL_Rect target {0, 0, textureWidth * scale, textureHeight * scale};
    if (scale == 0) {
        target.w = std::min(outputWidth, outputHeight * textureWidth / textureHeight);
        target.h = target.w * textureHeight / textureWidth;
    }
    target.x = (outputWidth - target.w) / 2;
    target.y = (outputHeight - target.h) / 2;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    // Before the first frame the texture holds nothing yet: the window stays black under the
    // line, as while a catch-up to a late start says how far it is.
    if (presented.pixels)
        SDL_RenderCopy(renderer, texture, nullptr, &target);
    if (keyListShown && prepare(keyList, outputWidth, outputHeight, drawKeyList)) {
        const SDL_Rect place {(outputWidth - keyList.width) / 2, (outputHeight - keyList.height) / 2, keyList.width,
                              keyList.height};
        SDL_RenderCopy(renderer, keyList.texture, nullptr, &place);
    }
    const auto drawnLine = [this](int width, int height) { return drawLine(lineText, width, height); };
    if (!lineText.empty() && drawLine && prepare(line, outputWidth, outputHeight, drawnLine)) {
        if (lineSince == 0)
            lineSince = std::max<Uint32>(SDL_GetTicks(), 1);
        // Clear of the window's edge by a little, in proportion to the window.
        const int margin = std::max(4, outputHeight / 80);
        const SDL_Rect place {std::min(margin, (outputWidth - line.width) / 2), std::min(margin, (outputHeight - line.height) / 2),
                              line.width, line.height};
        SDL_RenderCopy(renderer, line.texture, nullptr, &place);
    }
    SDL_RenderPresent(renderer);
}

int SdlBackend::largestShownRenderScale() const
{
#ifdef __EMSCRIPTEN__
    // The canvas takes the frame's size and the page scales it: the page's choices, 1 to 4.
    return 4;
#endif
    int outputWidth = 0;
    int outputHeight = 0;
    if (!renderer || SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight) != 0)
        return 1;
    return std::clamp(std::min(outputWidth / frameWidth, outputHeight / frameHeight), 1, maxRenderScale);
}

bool SdlBackend::prepare(Overlay& overlay, int windowWidth, int windowHeight,
                         const std::function<Picture(int, int)>& draw)
{
    if (overlay.texture && overlay.windowWidth == windowWidth && overlay.windowHeight == windowHeight)
        return true;
    release(overlay);
    if (!draw)
        return false;
    const Picture picture = draw(windowWidth, windowHeight);
    if (picture.rgb.empty())
        return false;
    overlay.texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STATIC, picture.width, picture.height);
    if (!overlay.texture || SDL_UpdateTexture(overlay.texture, nullptr, picture.rgb.data(), picture.width * 3) != 0) {
        release(overlay);
        return false;
    }
    overlay = {overlay.texture, picture.width, picture.height, windowWidth, windowHeight};
    return true;
}

void SdlBackend::release(Overlay& overlay)
{
    if (overlay.texture)
        SDL_DestroyTexture(overlay.texture);
    overlay = {};
}

void SdlBackend::toggleHelp()
{
    if (!renderer || !drawKeyList)
        return;
    keyListShown = !keyListShown;
    // A paused show presents nothing: the window is drawn again here.
    if (presented.pixels)
        drawWindow();
}

void SdlBackend::showLine(const std::string& text, DWORD milliseconds)
{
    lineText = text;
    lineShownFor = milliseconds;
    lineSince = 0;
    release(line);
    if (renderer)
        drawWindow();
}

int SdlBackend::lineTimeLeft() const
{
    if (lineText.empty() || lineSince == 0)
        return -1;
    const Uint32 shown = SDL_GetTicks() - lineSince;
    return shown >= lineShownFor ? 0 : static_cast<int>(lineShownFor - shown);
}

DWORD SdlBackend::tickCount()
{
    if (options.virtualFps > 0)
        return static_cast<DWORD>(presents * 1000 / static_cast<uint64_t>(options.virtualFps));
    return SDL_GetTicks();
}

void SdlBackend::pumpEvents(bool wait)
{
    showHeldMessages();
    // The wait for the display follows a frame here, at the loop's next look for input rather
    // than inside Flip: in a browser, where the wait hands control back, only the loop is on
    // the stack then, never the drawing code.
    if (framePending) {
        framePending = false;
        waitForNextRefresh(pacer, refreshRate);
    }
    SDL_Event event;
#ifdef __EMSCRIPTEN__
    // A page cannot block in SDL's wait: control goes back to the browser for a while instead.
    if (wait)
        emscripten_sleep(50);
#else
    // A line on the screen of a paused show goes when its time is up, not at the next key.
    const int lineLeft = lineTimeLeft();
    if (wait && (lineLeft < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, lineLeft)))
        handle(event);
#endif
    while (SDL_PollEvent(&event))
        handle(event);
    if (lineTimeLeft() == 0) {
        lineText.clear();
        release(line);
        if (renderer)
            drawWindow();
    }
#ifdef __EMSCRIPTEN__
    if (pageAsksToEnd())
        postWindowMessage(WM_CHAR, 27, 0);
#endif
}

bool SdlBackend::isFullScreen() const { return SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP; }

void SdlBackend::keepWindowedSize() { SDL_GetWindowSize(window, &state.width, &state.height); }

void SdlBackend::setFullScreen(bool full)
{
    // The window is also placed and sized by hand, while SDL takes it as a window: without a
    // window manager nobody honours the full-screen request, nor gives the window back its
    // size and border.
    if (full) {
        keepWindowedSize();
        SDL_Rect desktop {0, 0, state.width, state.height};
        SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &desktop);
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowSize(window, desktop.w, desktop.h);
        SDL_SetWindowPosition(window, desktop.x, desktop.y);
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowSize(window, state.width, state.height);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
}

void SdlBackend::setVisible(bool now)
{
    if (now == visible)
        return;
    visible = now;
    postWindowMessage(WM_ACTIVATEAPP, now ? 1 : 0, 0);
}

void SdlBackend::handle(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        postWindowMessage(WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED && presented.pixels)
            drawWindow();
        // Where no window manager holds the window to its minimum size, it is given it back.
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED &&
            (event.window.data1 < frameWidth || event.window.data2 < frameHeight))
            SDL_SetWindowSize(window, std::max(event.window.data1, frameWidth), std::max(event.window.data2, frameHeight));
        // A page keeps playing while the focus moves about it, like any video on it.
#ifndef __EMSCRIPTEN__
        switch (event.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            setVisible(false);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            setVisible(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Full screen, switching away leaves the show out of sight; a window stays in view.
            if (isFullScreen())
                setVisible(false);
            break;
        default:
            break;
        }
#endif
        break;
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_ESCAPE)
            postWindowMessage(WM_CHAR, 27, 0);
        else if (event.key.keysym.sym == SDLK_RETURN && (event.key.keysym.mod & KMOD_ALT) && !event.key.repeat)
            setFullScreen(!(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP));
        else if (event.key.keysym.sym == SDLK_F12 && !event.key.repeat && onScreenshot && presented.pixels)
            onScreenshot(presented);
        else if (const WPARAM key = virtualKey(event.key.keysym.sym))
            postWindowMessage(WM_KEYDOWN, key, 0);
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
    // The show's own words first, then what went wrong and how to go on: beneath them in the
    // box, and after a one-line text on the same line on standard error.
    const std::string said = advice.empty() ? text : text + "\n" + advice;
    const std::string line = advice.empty() || text.find('\n') != std::string::npos ? said : text + " " + advice;
    advice.clear();
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), line.c_str());
    // A page shows what the show writes to stderr in a panel of its own: a modal alert for
    // each message would hold the page up for every one of them.
#ifndef __EMSCRIPTEN__
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    // As many as the page's panel shows; the rest are counted.
    constexpr size_t firstShown = 3;
    const std::lock_guard<std::mutex> hold(held.lock);
    if (held.count++ < firstShown)
        held.first.emplace_back(caption, said);
#endif
}

void SdlBackend::showHeldMessages()
{
    std::string caption, text;
    {
        const std::lock_guard<std::mutex> hold(held.lock);
        if (held.count == 0)
            return;
        // One message keeps the show's own look: its caption over its text.
        if (held.count == 1) {
            caption = held.first[0].first;
            text = held.first[0].second;
        } else {
            caption = "VeskViewer";
            for (const auto& [from, said] : held.first)
                text += from + ": " + said + "\n";
        }
        if (const size_t more = held.count - held.first.size(); more > 0)
            text += "and " + std::to_string(more) + (more == 1 ? " more message" : " more messages");
        held.first.clear();
        held.count = 0;
    }
    showErrorBox(caption, text, window);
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

AudioOutput* SdlBackend::openAudio([[maybe_unused]] int device, AudioRender render)
{
    if (!options.sound)
        return &silent;
#ifdef __EMSCRIPTEN__
    return worklet.open(std::move(render)) ? &worklet : nullptr;
#else
    audioRender = std::move(render);
    // A machine without a sound output fails both tries; the message then says how to go on.
    advice = options.noSoundAdvice;
    const QuietStandardError quiet;
    if (device == -1) {
        // SDL's default driver, which honours SDL_AUDIODRIVER.
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            if (startAudioDevice()) {
                advice.clear();
                return this;
            }
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        return nullptr;
    }
    // Every other real driver in turn, or only the one SDL_AUDIODRIVER names, as SDL itself
    // does; the dummy and disk drivers are not outputs.
    const char* chosen = SDL_getenv("SDL_AUDIODRIVER");
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        const char* name = SDL_GetAudioDriver(i);
        if (chosen && *chosen ? SDL_strcasecmp(name, chosen) != 0
                              : std::strcmp(name, "dummy") == 0 || std::strcmp(name, "disk") == 0)
            continue;
        if (SDL_AudioInit(name) == 0) {
            if (startAudioDevice()) {
                advice.clear();
                return this;
            }
            SDL_AudioQuit();
        }
    }
    return nullptr;
#endif
}

void SdlBackend::closeAudio()
{
#ifdef __EMSCRIPTEN__
    worklet.close();
#else
    if (audioDevice)
        SDL_CloseAudioDevice(audioDevice);
    audioDevice = 0;
    if (SDL_WasInit(SDL_INIT_AUDIO))
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    else
        SDL_AudioQuit();
#endif
}

void SdlBackend::lock() { SDL_LockAudioDevice(audioDevice); }
void SdlBackend::unlock() { SDL_UnlockAudioDevice(audioDevice); }

}  // namespace platform
