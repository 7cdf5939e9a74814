// Span routines: one row of pixels of a primitive, in two passes over a span buffer.
// The shade pass computes each pixel's source colour (texture, modulation, specular); the
// write pass blends it with the target and stores it, dithered or not. Both are chosen once
// per primitive from the state in force.
#pragma once

#include "platform/raster/raster.h"

#include <cstdint>

namespace raster {

// Where the attributes stand at a span's first pixel and how they change per pixel.
// Affine spans carry texel coordinates as 32.32 fixed point; perspective spans carry
// u/w, v/w and 1/w (u and v already scaled to texels) in double precision, whose division
// keeps texel positions that are whole numbers whole.
struct SpanAttributes {
    int64_t s, t, ds, dt;
    double uw, vw, w, duw, dvw, dw;
    float colour[colourChannels], dcolour[colourChannels];
};

// A 16-bit texel widened to ARGB8888 as low[texel & 0xFF] | high[texel >> 8]: in every
// 16-bit format each widened channel splits into a part from each byte, and two small
// tables stay in the first-level cache where one of 65536 entries would not.
struct WidenedTexels {
    uint32_t low[256];
    uint32_t high[256];
};

// What stays the same over a primitive.
struct ShadeSetup {
    const Texture* texture;
    const WidenedTexels* widened;  // for 16-bit formats
    uint32_t alphaFill;            // or-ed into 32-bit texels: opaque for X8R8G8B8
    uint32_t diffuse;              // flat colours, ARGB8888
    uint32_t specular;             // zero unless specular is enabled
    // Where both sides are powers of two, the texel index masks (side - 1) that wrap any index;
    // else -1.
    int32_t columnMask, rowMask;
};

// The wrap masks of a texture (or none).
void setWrapMasks(ShadeSetup& setup);

// Texel coordinates are held within this many texels of the origin; the texture repeats
// anyway, and the bound keeps fixed-point arithmetic far from overflow.
constexpr float texelLimit = 16777216.0f;
// Texel positions a rounding error below a whole number still sample that texel: the bias
// lies far above the error of either kind of span and far below a texel.
constexpr double texelBias = 1.0 / (1 << 20);

// i modulo size, cheaply for the usual case of one repeat either way.
inline int wrap(int64_t i, int size)
{
    if (i >= 0 && i < size)
        return static_cast<int>(i);
    if (i >= size && i < 2 * static_cast<int64_t>(size))
        return static_cast<int>(i - size);
    if (i < 0 && i >= -static_cast<int64_t>(size))
        return static_cast<int>(i + size);
    const int64_t m = i % size;
    return static_cast<int>(m < 0 ? m + size : m);
}

constexpr bool is32Bit(TexelFormat format) { return format == TexelFormat::X8R8G8B8 || format == TexelFormat::A8R8G8B8; }

// Shade output and dither factors are read in whole vector blocks: their buffers carry this
// many entries beyond the widest span.
constexpr int spanPadding = 16;

using ShadeRoutine = void (*)(const ShadeSetup& setup, const SpanAttributes& at, uint32_t* out, int count);
using WriteRoutine = void (*)(const uint32_t* source, uint16_t* target, const uint8_t* factors, int count);
// Both passes in one for spans that read one texture row of opaque 16-bit texels unmodulated
// (screen rectangles): pixel i takes the texel at row[columns[i]]. The column table carries
// valid columns for spanPadding entries beyond the span.
using TexelRowRoutine = void (*)(const uint8_t* row, const int32_t* columns, uint16_t* target, const uint8_t* factors,
                                 int count);

// A perspective span's first pixel in the target, its length and its u/w, v/w and 1/w there.
struct SpanStart {
    uint16_t* target;
    int count;
    double uw, vw, w;
};
// How many spans are handed over at a time.
constexpr int spanStartBatch = 64;

// Both passes in one for the perspective spans of a triangle whose shaded pixels pass through
// (passesThrough): texels stored as they are fetched. The steps come from `steps`. Many spans
// a call, as most are a few pixels long.
using DirectRoutine = void (*)(const ShadeSetup& setup, const SpanAttributes& steps, const SpanStart* spans,
                               int count);

enum class ColourMode : uint8_t { White, Flat, Gouraud };

// What the shade pass leaves for the write pass: ARGB8888, or, for opaque 16-bit textures
// drawn unmodulated, the texels themselves (widened in the write pass's vector lanes).
enum class Source : uint8_t { Argb, R5G6B5, X1R5G5B5 };
Source sourceFor(const Texture* texture, ColourMode colour);

// Texels of the target's own layout, unblended, are written as they are: their widened levels
// are exact, which the dither leaves.
constexpr bool passesThrough(bool blend, bool is565, Source source)
{
    return !blend && source == (is565 ? Source::R5G6B5 : Source::X1R5G5B5);
}

// The shade routine for the texture (or none), interpolation, colour mode and source.
ShadeRoutine shadeRoutine(const Texture* texture, bool perspective, ColourMode colour, Source source);
// The write routine for the source, blend state, dither and target layout.
WriteRoutine writeRoutine(const PixelState& state, bool is565, Source source);
// The one-pass routine for spans that pass through; null for other spans, and for affine
// ones (their screen rectangles take the texel row routine).
DirectRoutine directRoutine(const PixelState& state, bool is565, Source source, bool perspective);
// The one-pass routine for raw 16-bit sources; null for ARGB ones.
TexelRowRoutine texelRowRoutine(const PixelState& state, bool is565, Source source);
const WidenedTexels& widenedTexels(TexelFormat format);

}  // namespace raster
