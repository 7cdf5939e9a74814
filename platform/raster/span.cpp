#include "platform/raster/span.h"

#include "platform/raster/pixel.h"

#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace raster {

namespace {

enum class TexMode : uint8_t { None, Tex16, Tex32 };

// Texel coordinates are held within this many texels of the origin; the texture repeats
// anyway, and the bound keeps fixed-point arithmetic far from overflow.
constexpr float texelLimit = 16777216.0f;

int wrap(int64_t i, int size)
{
    const int64_t m = i % size;
    return static_cast<int>(m < 0 ? m + size : m);
}

int texelIndex(float s)
{
    if (!(s > -texelLimit))
        s = -texelLimit;
    if (!(s < texelLimit))
        s = texelLimit;
    return static_cast<int>(std::floor(s));
}

uint32_t channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

uint32_t roundChannel(float c)
{
    if (!(c > 0.0f))
        return 0;
    return c >= 254.5f ? 255u : static_cast<uint32_t>(c + 0.5f);
}

// Texture colour times the diffuse colour, alpha from the texture, then the specular added.
uint32_t modulate(uint32_t texel, uint32_t diffuse, uint32_t specular)
{
    uint32_t out = texel & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= saturate(multiply(channel(texel, shift), channel(diffuse, shift)) + channel(specular, shift))
               << shift;
    return out;
}

template <TexMode T>
uint32_t fetch(const ShadeSetup& setup, const uint8_t* row, int x)
{
    if constexpr (T == TexMode::Tex16) {
        uint16_t texel;
        std::memcpy(&texel, row + 2 * x, 2);
        return setup.widened[texel];
    } else {
        uint32_t texel;
        std::memcpy(&texel, row + 4 * x, 4);
        return setup.texture->format == TexelFormat::X8R8G8B8 ? texel | 0xFF000000u : texel;
    }
}

struct Gouraud {
    float c[colourChannels];

    uint32_t diffuse(float w) const
    {
        return roundChannel(c[3] * w) << 24 | roundChannel(c[0] * w) << 16 | roundChannel(c[1] * w) << 8 |
               roundChannel(c[2] * w);
    }
    uint32_t specular(float w) const
    {
        return roundChannel(c[4] * w) << 16 | roundChannel(c[5] * w) << 8 | roundChannel(c[6] * w);
    }
};

// The colour of one pixel from its texel (ignored without a texture).
template <TexMode T, ColourMode C>
uint32_t combine(const ShadeSetup& setup, uint32_t texel, const Gouraud& g, float w)
{
    if constexpr (C == ColourMode::Gouraud) {
        const uint32_t diffuse = g.diffuse(w);
        const uint32_t specular = setup.specular ? g.specular(w) : 0;
        if constexpr (T == TexMode::None)
            return modulate(diffuse | 0x00FFFFFFu, diffuse, specular);
        else
            return modulate(texel, diffuse, specular);
    } else if constexpr (C == ColourMode::Flat && T != TexMode::None) {
        return modulate(texel, setup.diffuse, setup.specular);
    } else if constexpr (T == TexMode::None) {
        return modulate(setup.diffuse | 0x00FFFFFFu, setup.diffuse, setup.specular);
    } else {
        return texel;
    }
}

void step(Gouraud& g, const SpanAttributes& at)
{
    for (int i = 0; i < colourChannels; ++i)
        g.c[i] += at.dcolour[i];
}

bool stays(int64_t first, int64_t last, int size)
{
    const int64_t limit = static_cast<int64_t>(size) << 32;
    return first >= 0 && last >= 0 && first < limit && last < limit;
}

template <TexMode T, ColourMode C>
void shadeAffine(const ShadeSetup& setup, const SpanAttributes& at, uint32_t* out, int count)
{
    Gouraud g;
    std::memcpy(g.c, at.colour, sizeof g.c);
    if constexpr (T == TexMode::None) {
        if constexpr (C == ColourMode::Gouraud) {
            for (int i = 0; i < count; ++i, step(g, at))
                out[i] = combine<T, C>(setup, 0, g, 1.0f);
        } else {
            const uint32_t colour = combine<T, C>(setup, 0, g, 1.0f);
            for (int i = 0; i < count; ++i)
                out[i] = colour;
        }
    } else {
        const Texture& texture = *setup.texture;
        int64_t s = at.s, t = at.t;
        const int64_t lastS = s + at.ds * (count - 1), lastT = t + at.dt * (count - 1);
        if (stays(s, lastS, texture.width) && stays(t, lastT, texture.height)) {
            if (at.dt == 0) {
                // Rows of screen rectangles: one texture row for the whole span.
                const uint8_t* row = texture.texels + static_cast<ptrdiff_t>(t >> 32) * texture.pitch;
                for (int i = 0; i < count; ++i, s += at.ds) {
                    out[i] = combine<T, C>(setup, fetch<T>(setup, row, static_cast<int>(s >> 32)), g, 1.0f);
                    if constexpr (C == ColourMode::Gouraud)
                        step(g, at);
                }
                return;
            }
            for (int i = 0; i < count; ++i, s += at.ds, t += at.dt) {
                const uint8_t* row = texture.texels + static_cast<ptrdiff_t>(t >> 32) * texture.pitch;
                out[i] = combine<T, C>(setup, fetch<T>(setup, row, static_cast<int>(s >> 32)), g, 1.0f);
                if constexpr (C == ColourMode::Gouraud)
                    step(g, at);
            }
            return;
        }
        for (int i = 0; i < count; ++i, s += at.ds, t += at.dt) {
            const uint8_t* row = texture.texels + static_cast<ptrdiff_t>(wrap(t >> 32, texture.height)) * texture.pitch;
            out[i] = combine<T, C>(setup, fetch<T>(setup, row, wrap(s >> 32, texture.width)), g, 1.0f);
            if constexpr (C == ColourMode::Gouraud)
                step(g, at);
        }
    }
}

template <TexMode T, ColourMode C>
void shadePerspective(const ShadeSetup& setup, const SpanAttributes& at, uint32_t* out, int count)
{
    Gouraud g;
    std::memcpy(g.c, at.colour, sizeof g.c);
    float uw = at.uw, vw = at.vw, w = at.w;
    for (int i = 0; i < count; ++i, uw += at.duw, vw += at.dvw, w += at.dw) {
        const float z = 1.0f / w;
        uint32_t texel = 0;
        if constexpr (T != TexMode::None) {
            const Texture& texture = *setup.texture;
            int x = texelIndex(uw * z), y = texelIndex(vw * z);
            if (static_cast<unsigned>(x) >= static_cast<unsigned>(texture.width))
                x = wrap(x, texture.width);
            if (static_cast<unsigned>(y) >= static_cast<unsigned>(texture.height))
                y = wrap(y, texture.height);
            texel = fetch<T>(setup, texture.texels + static_cast<ptrdiff_t>(y) * texture.pitch, x);
        }
        out[i] = combine<T, C>(setup, texel, g, z);
        if constexpr (C == ColourMode::Gouraud)
            step(g, at);
    }
}

// --- write pass --------------------------------------------------------------------------

template <Factor F>
uint32_t factor(uint32_t sourceChannel, uint32_t sourceAlpha)
{
    if constexpr (F == Factor::Zero)
        return 0;
    else if constexpr (F == Factor::One)
        return 255;
    else if constexpr (F == Factor::SrcColor)
        return sourceChannel;
    else if constexpr (F == Factor::InvSrcColor)
        return 255 - sourceChannel;
    else if constexpr (F == Factor::SrcAlpha)
        return sourceAlpha;
    else
        return 255 - sourceAlpha;
}

template <Factor S, Factor D>
uint32_t blendChannel(uint32_t source, uint32_t target, uint32_t alpha)
{
    return saturate(multiply(source, factor<S>(source, alpha)) + multiply(target, factor<D>(source, alpha)));
}

template <bool Blend, Factor S, Factor D, bool Dither, bool Is565>
void writeSpan(const uint32_t* __restrict source, uint16_t* __restrict target, const uint8_t* __restrict factors,
               int count)
{
    constexpr int greenBits = Is565 ? 6 : 5;
    constexpr int redShift = Is565 ? 11 : 10;
    for (int i = 0; i < count; ++i) {
        const uint32_t p = source[i];
        uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if constexpr (Blend) {
            const uint32_t a = p >> 24;
            const uint32_t q = target[i];
            r = blendChannel<S, D>(r, widen<5>((q >> redShift) & 31), a);
            g = blendChannel<S, D>(g, widen<greenBits>((q >> 5) & ((1 << greenBits) - 1)), a);
            b = blendChannel<S, D>(b, widen<5>(q & 31), a);
        }
        if constexpr (Dither) {
            const uint32_t f = factors[i];
            r = dither<5>(r, f);
            g = dither<greenBits>(g, f);
            b = dither<5>(b, f);
        } else {
            r = truncate<5>(r);
            g = truncate<greenBits>(g);
            b = truncate<5>(b);
        }
        target[i] = static_cast<uint16_t>(r << redShift | g << 5 | b);
    }
}

constexpr Factor factors[] = {Factor::Zero, Factor::One, Factor::SrcColor, Factor::InvSrcColor, Factor::SrcAlpha,
                              Factor::InvSrcAlpha};
constexpr int factorCount = std::size(factors);

// Entry 0 writes without blending; entry 1 + 6 x source + destination blends.
constexpr size_t sourceOf(size_t entry) { return entry ? (entry - 1) / factorCount : 0; }
constexpr size_t destinationOf(size_t entry) { return entry ? (entry - 1) % factorCount : 0; }

template <size_t E, bool Dither, bool Is565>
constexpr WriteRoutine writeFor()
{
    return writeSpan<(E > 0), factors[sourceOf(E)], factors[destinationOf(E)], Dither, Is565>;
}

template <size_t... E>
constexpr auto makeWriteTable(std::index_sequence<E...>)
{
    using Entry = std::array<std::array<WriteRoutine, 2>, 2>;  // [dither][565]
    return std::array<Entry, sizeof...(E)> {
        Entry {{{writeFor<E, false, false>(), writeFor<E, false, true>()},
                {writeFor<E, true, false>(), writeFor<E, true, true>()}}}...};
}

constexpr auto writeTable = makeWriteTable(std::make_index_sequence<1 + factorCount * factorCount>());

template <TexMode T, bool P, ColourMode C>
constexpr ShadeRoutine shadeFor()
{
    return P ? shadePerspective<T, C> : shadeAffine<T, C>;
}

template <TexMode T>
constexpr std::array<ShadeRoutine, 6> shadeRow()
{
    return {shadeFor<T, false, ColourMode::White>(), shadeFor<T, false, ColourMode::Flat>(),
            shadeFor<T, false, ColourMode::Gouraud>(), shadeFor<T, true, ColourMode::White>(),
            shadeFor<T, true, ColourMode::Flat>(), shadeFor<T, true, ColourMode::Gouraud>()};
}

constexpr std::array<std::array<ShadeRoutine, 6>, 3> shadeTable = {shadeRow<TexMode::None>(), shadeRow<TexMode::Tex16>(),
                                                                   shadeRow<TexMode::Tex32>()};

std::vector<uint32_t> makeWidened(TexelFormat format)
{
    std::vector<uint32_t> table(65536);
    for (uint32_t p = 0; p < 65536; ++p) {
        uint32_t a = 255, r, g, b;
        switch (format) {
        case TexelFormat::R5G6B5:
            r = widen<5>(p >> 11), g = widen<6>((p >> 5) & 63), b = widen<5>(p & 31);
            break;
        case TexelFormat::A4R4G4B4:
            a = ((p >> 12) & 15) * 17, r = ((p >> 8) & 15) * 17, g = ((p >> 4) & 15) * 17, b = (p & 15) * 17;
            break;
        default:
            a = format == TexelFormat::A1R5G5B5 && !(p & 0x8000) ? 0 : 255;
            r = widen<5>((p >> 10) & 31), g = widen<5>((p >> 5) & 31), b = widen<5>(p & 31);
            break;
        }
        table[p] = a << 24 | r << 16 | g << 8 | b;
    }
    return table;
}

}  // namespace

ShadeRoutine shadeRoutine(const Texture* texture, bool perspective, ColourMode colour)
{
    const TexMode mode = !texture ? TexMode::None
                         : (texture->format == TexelFormat::X8R8G8B8 || texture->format == TexelFormat::A8R8G8B8)
                             ? TexMode::Tex32
                             : TexMode::Tex16;
    return shadeTable[static_cast<int>(mode)][(perspective ? 3 : 0) + static_cast<int>(colour)];
}

WriteRoutine writeRoutine(const PixelState& state, bool is565)
{
    const int index =
        state.blend ? 1 + static_cast<int>(state.source) * factorCount + static_cast<int>(state.destination) : 0;
    return writeTable[index][state.dither][is565];
}

const uint32_t* widenedTexels(TexelFormat format)
{
    static const std::array<std::vector<uint32_t>, 4> tables = {
        makeWidened(TexelFormat::R5G6B5), makeWidened(TexelFormat::X1R5G5B5), makeWidened(TexelFormat::A1R5G5B5),
        makeWidened(TexelFormat::A4R4G4B4)};
    return tables[static_cast<int>(format)].data();
}

}  // namespace raster
