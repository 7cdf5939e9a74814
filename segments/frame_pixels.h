// Pixel work shared by the picture segments: the locked back buffer and the fades computed
// from a picture split into 8-bit channel planes.
#pragma once

#include "assets/image16.h"
#include "display/display.h"

#include <cstdint>

// The back buffer's pixels, locked with `flags`; null when the lock fails, so a frame never
// writes through a stale pointer.
uint16_t* lockBackBuffer(Display& display, DWORD flags);
void unlockBackBuffer(Display& display);

// Splits a 320x240 picture into 8-bit planes by the screen's unpacking rule.
void splitPlanes(const Image16* picture, const Display& display, uint8_t* red, uint8_t* green, uint8_t* blue);

enum class Fade {
    Scale,     // c -> (c x level) >> 8
    Subtract,  // c -> c - ((c x level) >> 8)
};

// Writes the faded 320x240 picture into `target` rows of `pitchPixels`.
void writeFade(uint16_t* target, int32_t pitchPixels, const uint8_t* red, const uint8_t* green,
               const uint8_t* blue, uint8_t level, Fade fade, const Display& display);

// Copies a 320x240 picture unchanged.
void writePicture(uint16_t* target, int32_t pitchPixels, const Image16* picture);
