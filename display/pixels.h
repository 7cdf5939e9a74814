// The screen's 16-bit pixel packing, shared by every pixel effect and the picture decoder.
#pragma once

#include <cstdint>

// RGB565 screens: shifts 8 and 3, green mask 0xFC; every other screen as RGB555: 7, 2, 0xF8.
struct PixelShifts {
    uint32_t redShift;
    uint32_t greenShift;
    uint32_t greenMask;
};

constexpr PixelShifts pixelShifts(bool is565)
{
    return is565 ? PixelShifts {8, 3, 0xFC} : PixelShifts {7, 2, 0xF8};
}

constexpr uint16_t packPixel(uint32_t r, uint32_t g, uint32_t b, PixelShifts s)
{
    return static_cast<uint16_t>(((g & s.greenMask) << s.greenShift) + ((r & 0xF8) << s.redShift) + (b >> 3));
}
