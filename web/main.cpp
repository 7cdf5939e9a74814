// The page's door to the show: the SDL window backend on the page's canvas, the show's files
// in the instance's own file system, where the page writes them before it starts. The page's
// controls reach the show through the functions below: the show's keys and window messages
// posted, taken by the show between two frames, and its time and volume read.
#include "platform/backends/window/sdl_backend.h"
#include "show/show.h"
#include "show/show_clock.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The frames a second of vesk-capture's virtual clock when the page asks for it, else 0.
EM_JS(int, pageVirtualFps, (), { return Module["page"].virtualFps || 0; });

namespace {

// Posted, and SDL woken: a paused show waits for SDL's next event.
void post(UINT message, WPARAM wParam, LPARAM lParam)
{
    platform::postWindowMessage(message, wParam, lParam);
    SDL_Event wake {};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void pageTogglePause() { post(WM_CHAR, ' ', 0); }
EMSCRIPTEN_KEEPALIVE void pageSetTime(uint32_t ms) { post(WM_SHOW_SET_TIME, ms, 0); }
EMSCRIPTEN_KEEPALIVE void pageSetVolume(int volume, int muted) { post(WM_SHOW_SET_VOLUME, static_cast<WPARAM>(volume), muted); }
EMSCRIPTEN_KEEPALIVE void pageSetReducedFlashing(int reduce) { post(WM_SHOW_SET_FLASHING, static_cast<WPARAM>(reduce != 0), 0); }
EMSCRIPTEN_KEEPALIVE void pageSetRenderScale(int scale) { post(WM_SHOW_SET_RENDER_SCALE, static_cast<WPARAM>(std::clamp(scale, 1, 4)), 0); }
EMSCRIPTEN_KEEPALIVE uint32_t pageShownTime() { return shownTime(); }
EMSCRIPTEN_KEEPALIVE int pagePaused() { return showPaused() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int pageVolume() { return gShowSettings.volume; }
EMSCRIPTEN_KEEPALIVE int pageMuted() { return gShowSettings.muted ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int pageRenderScale() { return gShowSettings.renderScale; }
}

// The page's arguments: --volume=N, --muted, --reduce-flashing, --render-scale=N (1 to 4, the
// page's choices), as the visitor last chose.
int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--volume=", 9) == 0)
            gShowSettings.volume = std::atoi(argv[i] + 9);
        else if (std::strcmp(argv[i], "--muted") == 0)
            gShowSettings.muted = true;
        else if (std::strcmp(argv[i], "--reduce-flashing") == 0)
            gShowSettings.reduceFlashing = true;
        else if (std::strncmp(argv[i], "--render-scale=", 15) == 0)
            gShowSettings.renderScale = std::clamp(std::atoi(argv[i] + 15), 1, 4);
    }
    int status = 0;
    {
        // The show hands control back once a frame, where the loop waits: SDL's own returns to
        // the browser (at each screen update) would unwind the drawing code too.
        SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
        // In the page's canvas at the frame's own size, which the page scales.
        platform::SdlBackend backend({.fullScreen = false, .scale = 1, .virtualFps = pageVirtualFps()});
        platform::setBackend(&backend);
        status = showMain(nullptr, nullptr, nullptr, 0);
    }
    // The browser took control back at every frame, so it does not see main return: the page
    // learns that the show has ended from this exit.
    emscripten_force_exit(status);
}
