/*
 * Locks the 16-bit back buffer and writes 320x240 images into it, enlarging each value to a block
 * of scale x scale pixels. splitPlanes unpacks a picture into 8-bit channel planes, and writeFade
 * computes each frame afresh from those planes and a level, so a fade never builds on its own
 * earlier output. The row writers do not clip: callers must keep x, y and count inside the frame.
 * Pixels may be written only between a successful lock and its unlock.
 */
#include "segments/frame_pixels.h"

#include "platform/target_clones.h"

#include <algorithm>
#include <cstring>

constexpr int frameWidth = 320;
constexpr int frameHeight = 240;

FramePixels lockBackBuffer(Display& display, DWORD flags)
{
    if (FAILED(display.backBuffer->Lock(nullptr, &display.lockDesc, flags, nullptr)))
        return {};
    return {static_cast<uint16_t*>(display.lockDesc.lpSurface), display.pitchPixels, display.renderScale};
}

// Pairs with a lock that succeeded; the segments test the returned FramePixels before calling it.
void unlockBackBuffer(Display& display) { display.backBuffer->Unlock(nullptr); }

void putRow(const FramePixels& frame, int32_t x, int32_t y, const uint16_t* values, int32_t count)
{
    if (count <= 0)
        return;
    uint16_t* first = frame.at(x, y);
    const int32_t n = frame.scale;
    if (n == 1) {
        std::memcpy(first, values, static_cast<size_t>(count) * sizeof(uint16_t));
        return;
    }
    // Widens the values along the top pixel row first, because the loop below copies that finished
    // row downwards. With n = 2 and 320 values the row is 640 pixels, so each copy moves 1280
    // bytes.
    for (int32_t i = 0; i < count; ++i)
        std::fill_n(first + static_cast<ptrdiff_t>(i) * n, n, values[i]);
    for (int32_t row = 1; row < n; ++row)
        std::memcpy(first + static_cast<ptrdiff_t>(row) * frame.pitchPixels, first,
                    static_cast<size_t>(count) * n * sizeof(uint16_t));
}

void putKeyedRow(const FramePixels& frame, int32_t x, int32_t y, const uint16_t* values, int32_t count, uint16_t key)
{
    const int32_t n = frame.scale;
    // Row by row: a left-out value keeps whatever each of its pixels held.
    for (int32_t row = 0; row < n; ++row) {
        uint16_t* pixels = frame.at(x, y) + static_cast<ptrdiff_t>(row) * frame.pitchPixels;
        for (int32_t i = 0; i < count; ++i) {
            if (values[i] != key)
                std::fill_n(pixels + static_cast<ptrdiff_t>(i) * n, n, values[i]);
        }
    }
}

void fillFrame(const FramePixels& frame, uint16_t value)
{
    // Counts real pixel rows, 480 at scale 2, and stops at the frame's width, so pixels between
    // there and the pitch stay untouched.
    for (int32_t y = 0; y < frameHeight * frame.scale; ++y) {
        uint16_t* row = frame.pixels + static_cast<ptrdiff_t>(y) * frame.pitchPixels;
        std::fill(row, row + frameWidth * frame.scale, value);
    }
}

void splitPlanes(const Image16* picture, const Display& display, uint8_t* red, uint8_t* green, uint8_t* blue)
{
    if (!picture)
        return;
    for (int i = 0; i < frameWidth * frameHeight; ++i) {
        const uint32_t p = picture[i];
        red[i] = static_cast<uint8_t>((p >> display.shifts().redShift) & 0xF8);
        green[i] = static_cast<uint8_t>((p >> display.shifts().greenShift) & display.shifts().greenMask);
        // Blue sits in the low five bits, so the shift lifts it to the top of the byte: 31 becomes
        // 248.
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
        // Keeps the high byte of the product: 200 at level 128 gives 25600 >> 8 = 100. Even level
        // 255 turns 248 into 247, which packs one step darker, so an unfaded picture has to go
        // through writePicture.
        uint16_t r = static_cast<uint16_t>(static_cast<uint16_t>(red[x] * level) >> 8);
        uint16_t g = static_cast<uint16_t>(static_cast<uint16_t>(green[x] * level) >> 8);
        uint16_t b = static_cast<uint16_t>(static_cast<uint16_t>(blue[x] * level) >> 8);
        if constexpr (fade == Fade::Subtract) {
            // Cannot go below zero, as the scaled value never exceeds the channel. At level 255 a
            // nonzero channel leaves 1, which the packing drops for red and blue.
            r = static_cast<uint16_t>(red[x] - r);
            g = static_cast<uint16_t>(green[x] - g);
            b = static_cast<uint16_t>(blue[x] - b);
        }
        target[x] = static_cast<uint16_t>(((g & s.greenMask) << s.greenShift) + ((r & 0xF8) << s.redShift) + (b >> 3));
    }
}

// Fade kind and pixel layout are template arguments, so writeFade chooses once per picture and the
// pixel loop branches on neither.
template <Fade fade, bool is565>
static void fadeRows(const FramePixels& frame, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                     uint8_t level)
{
    // At the display's own size straight into the frame, else one row at a time then spread.
    uint16_t row[frameWidth];
    for (int y = 0; y < frameHeight; ++y) {
        const int i = y * frameWidth;
        uint16_t* target = frame.scale == 1 ? frame.at(0, y) : row;
        fadeRow<fade, is565>(target, red + i, green + i, blue + i, level);
        if (frame.scale != 1)
            putRow(frame, 0, y, row, frameWidth);
    }
}

void writeFade(const FramePixels& frame, const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t level,
               Fade fade, const Display& display)
{
    // The display packs by exactly one of the two layouts.
    if (fade == Fade::Scale)
        (display.is565 ? fadeRows<Fade::Scale, true> : fadeRows<Fade::Scale, false>)(frame, red, green, blue, level);
    else
        (display.is565 ? fadeRows<Fade::Subtract, true> : fadeRows<Fade::Subtract, false>)(frame, red, green, blue,
                                                                                           level);
}

void writePicture(const FramePixels& frame, const Image16* picture)
{
    if (!picture)
        return;
    for (int y = 0; y < frameHeight; ++y)
        putRow(frame, 0, y, picture + y * frameWidth, frameWidth);
}
