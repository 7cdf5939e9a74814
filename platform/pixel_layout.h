// Channel masks of a pixel format turned into shifts and widths, and channel widening.
#pragma once

#include <bit>
#include <cstdint>

namespace platform {

struct Channel {
    int shift;  // position of the lowest bit
    int bits;   // width of the mask
};

constexpr Channel channelOf(uint32_t mask)
{
    if (mask == 0)
        return {0, 0};
    const int shift = std::countr_zero(mask);
    return {shift, static_cast<int>(std::bit_width(mask >> shift))};
}

// An n-bit channel value widened to 8 bits by repeating its top bits.
constexpr uint32_t widenChannel(uint32_t value, int bits)
{
    if (bits >= 8)
        return value >> (bits - 8);
    uint32_t wide = 0;
    for (int filled = 0; filled < 8; filled += bits)
        wide = wide << bits | value;
    return (wide >> ((8 + bits - 1) / bits * bits - 8)) & 0xFF;
}

// An 8-bit channel value narrowed into its mask by dropping low bits.
constexpr uint32_t narrowChannel(uint32_t value, uint32_t mask)
{
    const Channel c = channelOf(mask);
    if (c.bits == 0)
        return 0;
    const uint32_t top = c.bits >= 8 ? value << (c.bits - 8) : value >> (8 - c.bits);
    return (top << c.shift) & mask;
}

// narrowChannel of every 8-bit value into one mask, for loops that look it up per pixel.
struct NarrowTable {
    uint32_t bits[256];
};

constexpr NarrowTable narrowTable(uint32_t mask)
{
    NarrowTable table {};
    for (uint32_t v = 0; v < 256; ++v)
        table.bits[v] = narrowChannel(v, mask);
    return table;
}

}  // namespace platform
