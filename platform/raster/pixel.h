// Per-channel arithmetic of the pixel pipeline, written so that span loops vectorise.
#pragma once

#include <cstdint>

namespace raster {

// (a x b + 127) / 255 for 8-bit a and b, without a division.
constexpr uint32_t multiply(uint32_t a, uint32_t b)
{
    const uint32_t t = a * b + 127;
    return (t + (t >> 8) + 1) >> 8;
}

constexpr uint32_t saturate(uint32_t v) { return v > 255 ? 255 : v; }

// A 5- or 6-bit level widened to 8 bits by repeating its top bits.
template <int Bits>
constexpr uint32_t widen(uint32_t level)
{
    return (level << (8 - Bits)) | (level >> (2 * Bits - 8));
}

// The ordered dither's threshold factor 2d + 1 for pixel (x, y).
constexpr uint32_t ditherFactor(int x, int y)
{
    constexpr uint8_t bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return 2u * bayer[y & 3][x & 3] + 1;
}

}  // namespace raster
