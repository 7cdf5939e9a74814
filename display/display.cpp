/*
 * Sets up a full-screen flipping surface pair with a Direct3D device on its back buffer, then
 * shows finished frames and keeps the show time. The constructor comes first, then prepareShow(),
 * which learns the pixel format and the buffer's measures that drawing relies on. Each present()
 * ends by reading the clock once, and that reading stays the time of the whole next frame. One
 * surface description, lockDesc, serves both creation and every lock, so its contents last only
 * until the next use.
 */
#include "display/display.h"

#include <algorithm>
#include <bit>
#include <cstring>

void Stopwatch::reset() { set(0); }

uint32_t Stopwatch::elapsed() const { return held ? heldAt : GetTickCount() - start; }

void Stopwatch::set(uint32_t ms)
{
    // Both fields are written so that the new time holds whether the watch runs or is held. At
    // tick 5000, set(2000) puts start at 3000, and at tick 5100 elapsed() gives 2100.
    start = GetTickCount() - ms;
    heldAt = ms;
}

void Stopwatch::hold()
{
    // Read before the flag is set; on a watch already held this gives heldAt back, so a second
    // hold changes nothing.
    heldAt = elapsed();
    held = true;
}

void Stopwatch::release()
{
    // Moving start forward leaves the held span out of the time. A running watch is skipped, since
    // its heldAt is out of date.
    if (held)
        set(heldAt);
    held = false;
}

// countr_zero gives 32 for an empty mask, hence the separate case.
uint32_t lowestSetBit(uint32_t mask) { return mask == 0 ? 0 : static_cast<uint32_t>(std::countr_zero(mask)); }

void initMaterial(D3DMATERIAL7& material, float r, float g, float b, float a)
{
    // Clears the specular and emissive colours and the power, which callers set afterwards if they
    // want them.
    std::memset(&material, 0, sizeof material);
    material.dcvDiffuse = {r, g, b, a};
    material.dcvAmbient = {r, g, b, a};
}

[[noreturn]] static void failSetUp(HWND owner, const char* text)
{
    MessageBoxA(owner, text, "Error", MB_ICONERROR);
    ExitProcess(1);
}

Display::Display(HWND* windowOut, HINSTANCE instance, int width, int height, int bitsPerPixel)
    : width(width), height(height)
{
    window = CreateWindowExA(0, "VeskViewer", "VeskViewer", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                             nullptr, nullptr, instance, nullptr);
    if (!window)
        failSetUp(nullptr, "Displaying window impossible.");

    const auto check = [this](HRESULT result, const char* text) {
        if (FAILED(result))
            failSetUp(window, text);
    };

    check(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7, nullptr),
          "DirectDraw Creation Impossible.");
    // The window has to exist by now, because exclusive mode is tied to it, and changing the
    // display mode and flipping in turn rely on that mode.
    check(directDraw->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE |
                                                      DDSCL_FPUSETUP),
          "DirectDraw CooperativeLevel Creation Impossible.");
    check(directDraw->SetDisplayMode(width, height, bitsPerPixel, 0, 0), "DirectDraw DisplayMode Creation Impossible.");

    std::memset(&lockDesc, 0, sizeof lockDesc);
    lockDesc.dwSize = 124;
    lockDesc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    lockDesc.dwBackBufferCount = 1;
    lockDesc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    check(directDraw->CreateSurface(&lockDesc, &primary, nullptr), "DirectDraw BackBuffer Creation Impossible.");
    // The back buffer was created along with the primary as one flipping chain, so it is fetched
    // by its capability, not created.
    lockDesc.ddsCaps.dwCaps = DDSCAPS_BACKBUFFER;
    check(primary->GetAttachedSurface(&lockDesc.ddsCaps, &backBuffer), "DirectDraw BackBuffer Creation Impossible.");

    check(directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3D)),
          "DirectDraw Get QueryInterface Impossible.");
    check(direct3D->CreateDevice(IID_IDirect3DHALDevice, backBuffer, &device), "DirectDraw Device Creation Impossible.");

    D3DDEVICEDESC7 caps {};
    check(device->GetCaps(&caps), "Can't obtain the D3D Surface desc.");

    D3DVIEWPORT7 viewport {0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0.0f, 1.0f};
    check(device->SetViewport(&viewport), "DirectDraw Viewport Creation Impossible.");

    D3DMATERIAL7 material;
    initMaterial(material, 1.0f, 1.0f, 1.0f, 1.0f);
    material.dcvSpecular = {1.0f, 1.0f, 1.0f, 1.0f};
    material.dvPower = 0.0f;
    check(device->SetMaterial(&material), "DirectDraw Material Creation Impossible.");

    *windowOut = window;
}

void Display::prepareShow()
{
    readPixelFormat();

    // The second device number is tried only when the first fails; the process ends when both do.
    if (!BASS_Init(-1, 44100, 16, window) && !BASS_Init(-2, 44100, 16, window)) {
        MessageBoxA(window, "Impossible to play the module : \nDevice Busy (WinAmp ?)", "Error", MB_ICONERROR);
        ExitProcess(1);
    }
    BASS_Start();
    music = BASS_MusicLoad(0, "Musiques.mo3", 0, 0, 1);

    clock = {};
    milliseconds = 0;
    seconds = 0.0f;
    ShowCursor(FALSE);
    measureBackBuffer();
}

void Display::measureBackBuffer()
{
    backBuffer->Lock(nullptr, &lockDesc, DDLOCK_WRITEONLY, nullptr);
    // The pitch is in bytes and a pixel takes two, so halving it gives the row stride in pixels,
    // which may exceed the width.
    pitchPixels = lockDesc.lPitch >> 1;
    renderScale = std::max<int32_t>(1, static_cast<int32_t>(lockDesc.dwWidth) / width);
    backBuffer->Unlock(nullptr);
}

void Display::setRenderScale(int scale)
{
    // Measures are taken again only after a successful change, as pitchPixels and renderScale must
    // match the surface in use. After release() the null pointer makes this do nothing.
    if (directDraw && SUCCEEDED(directDraw->setRenderScale(static_cast<DWORD>(scale))))
        measureBackBuffer();
}

void Display::readPixelFormat()
{
    DDPIXELFORMAT format;
    std::memset(&format, 0, sizeof format);
    format.dwSize = 32;
    if (FAILED(primary->GetPixelFormat(&format))) {
        MessageBoxA(window, "Cannot get the actual pixel format.", "Error", MB_ICONERROR);
        release();
        // Nothing can be drawn without a pixel format: end as the other set-up failures do.
        ExitProcess(1);
    }
    // RGB565 masks start at bits 11, 5 and 0, which add up to 16; RGB555 masks start at 10, 5 and
    // 0, which make 15.
    const uint32_t sum = lowestSetBit(format.dwRBitMask) + lowestSetBit(format.dwGBitMask) +
                         lowestSetBit(format.dwBBitMask);
    // Only this sum decides: every layout other than RGB565 is handled as RGB555.
    is565 = sum == 16;
}

void Display::present()
{
    if (flashLimiter && !rehearsing) {
        if (FAILED(backBuffer->Lock(nullptr, &lockDesc, 0, nullptr))) {
            // This frame goes out unmeasured, so the limiter must not compare the next one with an
            // older frame.
            flashLimiter->reset();
        } else {
            // Runs before the flip, while the frame is still in the back buffer; `seconds` is
            // still the time this frame was made for.
            flashLimiter->limit(static_cast<uint16_t*>(lockDesc.lpSurface), static_cast<int>(lockDesc.lPitch >> 1),
                                static_cast<int>(lockDesc.dwWidth), static_cast<int>(lockDesc.dwHeight), is565, seconds);
            backBuffer->Unlock(nullptr);
        }
    }
    if (!rehearsing)
        primary->Flip(nullptr, DDFLIP_WAIT);
    milliseconds = clock.elapsed();
    seconds = showSeconds(milliseconds);
}

void Display::release()
{
    ShowCursor(TRUE);
    if (directDraw) {
        directDraw->RestoreDisplayMode();
        directDraw->Release();
    }
    if (primary)
        primary->Release();
    if (direct3D)
        direct3D->Release();
    if (device)
        device->Release();
    // The objects are gone; later calls must not reach them through stale pointers.
    directDraw = nullptr;
    primary = nullptr;
    backBuffer = nullptr;
    direct3D = nullptr;
    device = nullptr;
}

void Display::restore()
{
    // WaitMessage sleeps until a message arrives, so the loop does not spin while another program
    // holds the screen. Restoring brings back the surfaces' memory, not their pictures, so they
    // need drawing again.
    while (directDraw->TestCooperativeLevel() != DD_OK)
        WaitMessage();
    directDraw->RestoreAllSurfaces();
}
