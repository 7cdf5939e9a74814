// Pixel work shared by the picture segments: the locked back buffer and the fades computed
// from a picture split into 8-bit channel planes.
#pragma once

#include "assets/image16.h"
#include "display/display.h"

#include <cstddef>
#include <cstdint>

// The locked back buffer as the pixel effects address it: positions of the 320x240 frame,
// each covering `scale` x `scale` pixels (the display's render scale), rows `pitchPixels`
// apart. Whatever is written at a position goes to every pixel it covers.
struct FramePixels {
    uint16_t* pixels = nullptr;
    int32_t pitchPixels = 0;
    int32_t scale = 1;

    explicit operator bool() const { return pixels != nullptr; }
    // The first of the pixels that position (x, y) covers.
    uint16_t* at(int32_t x, int32_t y) const
    {
        return pixels + static_cast<ptrdiff_t>(y) * scale * pitchPixels + static_cast<ptrdiff_t>(x) * scale;
    }
};

// The back buffer's pixels, locked with `flags`; null pixels when the lock fails, so a frame
// never writes through a stale pointer.
FramePixels lockBackBuffer(Display& display, DWORD flags);
void unlockBackBuffer(Display& display);

// `count` values at positions x onwards of row y, each on every pixel its position covers.
void putRow(const FramePixels& frame, int32_t x, int32_t y, const uint16_t* values, int32_t count);
// The same for the values other than `key`, which leave their pixels as they are.
void putKeyedRow(const FramePixels& frame, int32_t x, int32_t y, const uint16_t* values, int32_t count, uint16_t key);
// `value` on the whole frame.
void fillFrame(const FramePixels& frame, uint16_t value);

// Splits a 320x240 picture into 8-bit planes by the screen's unpacking rule.
void splitPlanes(const Image16* picture, const Display& display, uint8_t* red, uint8_t* green, uint8_t* blue);

enum class Fade {
    Scale,     // c -> (c x level) >> 8
    Subtract,  // c -> c - ((c x level) >> 8)
};

// Writes the faded 320x240 picture into the frame.
void writeFade(const FramePixels& frame, const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t level,
               Fade fade, const Display& display);

// Copies a 320x240 picture unchanged.
void writePicture(const FramePixels& frame, const Image16* picture);
