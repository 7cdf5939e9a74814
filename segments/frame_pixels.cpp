#include "segments/frame_pixels.h"

#include <cstring>

constexpr int frameWidth = 320;
constexpr int frameHeight = 240;

uint16_t* lockBackBuffer(Display& display, DWORD flags)
{
    if (FAILED(display.backBuffer->Lock(nullptr, &display.lockDesc, flags, nullptr)))
        return nullptr;
    return static_cast<uint16_t*>(display.lockDesc.lpSurface);
}

void unlockBackBuffer(Display& display) { display.backBuffer->Unlock(nullptr); }

void splitPlanes(const Image16* picture, const Display& display, uint8_t* red, uint8_t* green, uint8_t* blue)
{
    if (!picture)
        return;
    for (int i = 0; i < frameWidth * frameHeight; ++i) {
        const uint32_t p = picture[i];
        red[i] = static_cast<uint8_t>((p >> display.redShift) & 0xF8);
        green[i] = static_cast<uint8_t>((p >> display.greenShift) & display.greenMask);
        blue[i] = static_cast<uint8_t>((p << 3) & 0xFF);
    }
}

// One row; 16-bit lanes hold every product (255 x 255 < 65536), so it vectorises.
template <Fade fade>
[[gnu::target_clones("avx2", "default")]] static void fadeRow(uint16_t* target, const uint8_t* red,
                                                              const uint8_t* green, const uint8_t* blue,
                                                              uint16_t level, PixelShifts s)
{
    for (int x = 0; x < frameWidth; ++x) {
        uint16_t r = static_cast<uint16_t>((red[x] * level) >> 8);
        uint16_t g = static_cast<uint16_t>((green[x] * level) >> 8);
        uint16_t b = static_cast<uint16_t>((blue[x] * level) >> 8);
        if constexpr (fade == Fade::Subtract) {
            r = static_cast<uint16_t>(red[x] - r);
            g = static_cast<uint16_t>(green[x] - g);
            b = static_cast<uint16_t>(blue[x] - b);
        }
        target[x] = packPixel(r, g, b, s.redShift, s.greenShift, s.greenMask);
    }
}

void writeFade(uint16_t* target, int32_t pitchPixels, const uint8_t* red, const uint8_t* green,
               const uint8_t* blue, uint8_t level, Fade fade, const Display& display)
{
    const PixelShifts s {display.redShift, display.greenShift, display.greenMask};
    for (int y = 0; y < frameHeight; ++y) {
        const int i = y * frameWidth;
        uint16_t* row = target + static_cast<ptrdiff_t>(y) * pitchPixels;
        if (fade == Fade::Scale)
            fadeRow<Fade::Scale>(row, red + i, green + i, blue + i, level, s);
        else
            fadeRow<Fade::Subtract>(row, red + i, green + i, blue + i, level, s);
    }
}

void writePicture(uint16_t* target, int32_t pitchPixels, const Image16* picture)
{
    if (!picture)
        return;
    for (int y = 0; y < frameHeight; ++y)
        std::memcpy(target + static_cast<ptrdiff_t>(y) * pitchPixels, picture + y * frameWidth,
                    frameWidth * sizeof(uint16_t));
}
