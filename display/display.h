// The one display: window, DirectDraw surfaces, the Direct3D device on the back buffer, the
// screen's pixel format, the show clock and the music handle.
#pragma once

#include "display/flash_limit.h"
#include "display/pixels.h"
#include "platform/bass.h"
#include "platform/d3d7.h"

#include <cstdint>

// Milliseconds since `start`, correct across a wrap of the tick count; while held it stands
// at the time it was held at.
struct Stopwatch {
    uint32_t start = 0;
    bool held = false;
    uint32_t heldAt = 0;

    void reset();
    uint32_t elapsed() const;
    void set(uint32_t ms);
    void hold();
    void release();
};

// The show time of a clock reading: every tick count converts exactly to double; below
// 2^24 ms this equals the float product.
inline float showSeconds(uint32_t ms) { return static_cast<float>(static_cast<double>(ms) * 0.001f); }

// Index of the lowest set bit; 0 for an empty mask.
uint32_t lowestSetBit(uint32_t mask);

void initMaterial(D3DMATERIAL7& material, float r, float g, float b, float a);

struct Display {
    // Creates the window and the display objects; ends the process on any failure.
    Display(HWND* windowOut, HINSTANCE instance, int width, int height, int bitsPerPixel);
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    void prepareShow();
    void readPixelFormat();
    // The back buffer's row stride and how many of its pixels a display pixel covers.
    void measureBackBuffer();
    // Surfaces and device at `scale` times the display's size (1 to 8), measured again; the
    // next frame is drawn at that size.
    void setRenderScale(int scale);
    void present();
    void release();
    void restore();

    PixelShifts shifts() const { return pixelShifts(is565); }
    uint16_t pack(uint32_t r, uint32_t g, uint32_t b) const { return packPixel(r, g, b, shifts()); }

    HWND window = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitchPixels = 0;
    int32_t renderScale = 1;  // back-buffer pixels along each axis for one of the 320x240
    DDSURFACEDESC2 lockDesc {};
    IDirectDraw7* directDraw = nullptr;
    IDirectDrawSurface7* primary = nullptr;
    IDirectDrawSurface7* backBuffer = nullptr;
    IDirect3D7* direct3D = nullptr;
    IDirect3DDevice7* device = nullptr;
    bool is565 = false;  // else the screen is handled as RGB555
    HMUSIC music = 0;
    Stopwatch clock;
    uint32_t milliseconds = 0;  // the clock's reading behind `seconds`
    bool rehearsing = false;    // present() shows nothing: the frame is made for the state it leaves
    FlashLimiter* flashLimiter = nullptr;  // set: every frame shown is limited first
    float seconds = 0.0f;
};
