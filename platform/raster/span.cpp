/*
 * Builds the baseline span routines from the shared routine source and puts a run-time choice in
 * front of them. Each picker hands its arguments unchanged to the AVX2 set where the processor has
 * it, else to the baseline set. The Source from sourceFor has to reach both the shade and the
 * write picker, since one pass reads what the other leaves. The remaining functions prepare what
 * the routines read: wrap masks and texel widening tables.
 */
#include "platform/raster/span.h"

#include "platform/raster/pixel.h"

#include <array>

#define VESK_SPAN_ISA baseline
#define VESK_SPAN_LANES 8
#include "platform/raster/span_routines.inc"

namespace raster {

#if VESK_SPAN_AVX2
namespace avx2 {
ShadeRoutine shadeRoutine(const Texture* texture, bool perspective, ColourMode colour, Source source);
WriteRoutine writeRoutine(const PixelState& state, bool is565, Source source);
TexelRowRoutine texelRowRoutine(const PixelState& state, bool is565, Source source);
DirectRoutine directRoutine(const PixelState& state, bool is565, Source source, bool perspective);
}  // namespace avx2

// Asked once during static initialisation, so picking routines per primitive costs only a flag
// test.
static const bool useAvx2 = __builtin_cpu_supports("avx2");
#endif

void setWrapMasks(ShadeSetup& setup)
{
    const Texture* texture = setup.texture;
    // Clearing the lowest set bit leaves nothing of a power of two: 64 & 63 is 0, but 96 & 95 is
    // 64. Zero would pass that test, hence side > 0.
    const auto powerOfTwo = [](int side) { return side > 0 && (side & (side - 1)) == 0; };
    // Both sides or neither: 256x64 gives masks 255 and 63, while 256x100 gives -1 for both.
    const bool masks = texture && powerOfTwo(texture->width) && powerOfTwo(texture->height);
    setup.columnMask = masks ? texture->width - 1 : -1;
    setup.rowMask = masks ? texture->height - 1 : -1;
}

Source sourceFor(const Texture* texture, ColourMode colour)
{
    // Modulated pixels no longer fit the texel's own layout, so they leave the shade pass as
    // ARGB8888.
    if (!texture || colour != ColourMode::White)
        return Source::Argb;
    if (texture->format == TexelFormat::R5G6B5)
        return Source::R5G6B5;
    return texture->format == TexelFormat::X1R5G5B5 ? Source::X1R5G5B5 : Source::Argb;
}

ShadeRoutine shadeRoutine(const Texture* texture, bool perspective, ColourMode colour, Source source)
{
#if VESK_SPAN_AVX2
    if (useAvx2)
        return avx2::shadeRoutine(texture, perspective, colour, source);
#endif
    return baseline::shadeRoutine(texture, perspective, colour, source);
}

WriteRoutine writeRoutine(const PixelState& state, bool is565, Source source)
{
#if VESK_SPAN_AVX2
    if (useAvx2)
        return avx2::writeRoutine(state, is565, source);
#endif
    return baseline::writeRoutine(state, is565, source);
}

TexelRowRoutine texelRowRoutine(const PixelState& state, bool is565, Source source)
{
#if VESK_SPAN_AVX2
    if (useAvx2)
        return avx2::texelRowRoutine(state, is565, source);
#endif
    return baseline::texelRowRoutine(state, is565, source);
}

DirectRoutine directRoutine(const PixelState& state, bool is565, Source source, bool perspective)
{
#if VESK_SPAN_AVX2
    if (useAvx2)
        return avx2::directRoutine(state, is565, source, perspective);
#endif
    return baseline::directRoutine(state, is565, source, perspective);
}

namespace {

uint32_t widenTexel(TexelFormat format, uint32_t p)
{
    uint32_t a = 255, r, g, b;
    switch (format) {
    case TexelFormat::R5G6B5:
        r = widen<5>(p >> 11), g = widen<6>((p >> 5) & 63), b = widen<5>(p & 31);
        break;
    case TexelFormat::A4R4G4B4:
        // Times 17 repeats the four bits: 10 becomes 170 (0xAA) and 15 becomes 255.
        a = ((p >> 12) & 15) * 17, r = ((p >> 8) & 15) * 17, g = ((p >> 4) & 15) * 17, b = (p & 15) * 17;
        break;
    default:
        a = format == TexelFormat::A1R5G5B5 && !(p & 0x8000) ? 0 : 255;
        r = widen<5>((p >> 10) & 31), g = widen<5>((p >> 5) & 31), b = widen<5>(p & 31);
        break;
    }
    return a << 24 | r << 16 | g << 8 | b;
}

WidenedTexels makeWidened(TexelFormat format)
{
    WidenedTexels table;
    for (uint32_t i = 0; i < 256; ++i) {
        // Each table sees one byte with the other zero, so or-ing restores the texel. A4R4G4B4
        // 0xF08C: high[0xF0] is 0xFF000000, low[0x8C] is 0x000088CC, together 0xFF0088CC.
        table.low[i] = widenTexel(format, i);
        table.high[i] = widenTexel(format, i << 8);
    }
    return table;
}

}  // namespace

const WidenedTexels& widenedTexels(TexelFormat format)
{
    // Indexed by the format's value, so the order must follow TexelFormat; only the four 16-bit
    // formats have a table.
    static const std::array<WidenedTexels, 4> tables = {
        makeWidened(TexelFormat::R5G6B5), makeWidened(TexelFormat::X1R5G5B5), makeWidened(TexelFormat::A1R5G5B5),
        makeWidened(TexelFormat::A4R4G4B4)};
    return tables[static_cast<int>(format)];
}

}  // namespace raster
