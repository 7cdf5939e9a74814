/*
 * Writes 320x240 pictures into the locked 16-bit back buffer, either copied as they are or faded
 * from three 8-bit planes. splitPlanes prepares the planes ahead of time; a frame then locks,
 * passes the returned pointer to writeFade or writePicture, and unlocks. The fade and the pixel
 * layout are template parameters picked once per call, so the row loop has no branch per pixel.
 */
#include "segments/frame_pixels.h"

#include "platform/target_clones.h"

#include <cstring>

constexpr int frameWidth = 320;
constexpr int frameHeight = 240;

uint16_t* lockBackBuffer(Display& display, DWORD flags)
{
    // lpSurface is read after a successful lock; a caller that gets null must skip both its writes
    // and the unlock.
    if (FAILED(display.backBuffer->Lock(nullptr, &display.lockDesc, flags, nullptr)))
        return nullptr;
    return static_cast<uint16_t*>(display.lockDesc.lpSurface);
}

void unlockBackBuffer(Display& display) { display.backBuffer->Unlock(nullptr); }

void splitPlanes(const Image16* picture, const Display& display, uint8_t* red, uint8_t* green, uint8_t* blue)
{
    // Without a picture the planes keep their contents, and planes still zeroed make writeFade
    // draw black.
    if (!picture)
        return;
    for (int i = 0; i < frameWidth * frameHeight; ++i) {
        const uint32_t p = picture[i];
        red[i] = static_cast<uint8_t>((p >> display.shifts().redShift) & 0xF8);
        green[i] = static_cast<uint8_t>((p >> display.shifts().greenShift) & display.shifts().greenMask);
        // The low five bits move to the top of the byte, so full blue 0x1F becomes 248, not 255.
        blue[i] = static_cast<uint8_t>((p << 3) & 0xFF);
    }
}

// One row in 16-bit lanes: every product fits (255 x 255 < 65536) and the screen layout is
// a constant, so the loop vectorises.
template <Fade fade, bool is565>
VESK_AVX2_CLONES static void fadeRow(uint16_t* __restrict target,
                                     const uint8_t* __restrict red,
                                     const uint8_t* __restrict green,
                                     const uint8_t* __restrict blue, uint16_t level)
{
    constexpr PixelShifts s = pixelShifts(is565);
    for (int x = 0; x < frameWidth; ++x) {
        // A channel of 248 at level 255 gives 63240 >> 8 = 247, so the highest level still scales
        // slightly down.
        uint16_t r = static_cast<uint16_t>(static_cast<uint16_t>(red[x] * level) >> 8);
        uint16_t g = static_cast<uint16_t>(static_cast<uint16_t>(green[x] * level) >> 8);
        uint16_t b = static_cast<uint16_t>(static_cast<uint16_t>(blue[x] * level) >> 8);
        if constexpr (fade == Fade::Subtract) {
            // The scaled part never exceeds the channel, so this cannot drop below 0. At level 255
            // a channel of 248 leaves 1, which the packing discards, giving black.
            r = static_cast<uint16_t>(red[x] - r);
            g = static_cast<uint16_t>(green[x] - g);
            b = static_cast<uint16_t>(blue[x] - b);
        }
        target[x] = static_cast<uint16_t>(((g & s.greenMask) << s.greenShift) + ((r & 0xF8) << s.redShift) + (b >> 3));
    }
}

template <Fade fade, bool is565>
static void fadeRows(uint16_t* target, int32_t pitchPixels, const uint8_t* red, const uint8_t* green,
                     const uint8_t* blue, uint8_t level)
{
    for (int y = 0; y < frameHeight; ++y) {
        // The planes are packed 320 to a row, while the target advances by its own pitch.
        const int i = y * frameWidth;
        fadeRow<fade, is565>(target + static_cast<ptrdiff_t>(y) * pitchPixels, red + i, green + i, blue + i, level);
    }
}

void writeFade(uint16_t* target, int32_t pitchPixels, const uint8_t* red, const uint8_t* green,
               const uint8_t* blue, uint8_t level, Fade fade, const Display& display)
{
    // The display packs by exactly one of the two layouts.
    if (fade == Fade::Scale)
        (display.is565 ? fadeRows<Fade::Scale, true> : fadeRows<Fade::Scale, false>)(target, pitchPixels, red, green,
                                                                                     blue, level);
    else
        (display.is565 ? fadeRows<Fade::Subtract, true> : fadeRows<Fade::Subtract, false>)(target, pitchPixels, red,
                                                                                           green, blue, level);
}

void writePicture(uint16_t* target, int32_t pitchPixels, const Image16* picture)
{
    if (!picture)
        return;
    for (int y = 0; y < frameHeight; ++y)
        std::memcpy(target + static_cast<ptrdiff_t>(y) * pitchPixels, picture + y * frameWidth,
                    frameWidth * sizeof(uint16_t));
}
