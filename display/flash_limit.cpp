/*
 * Measures a 16-bit frame's brightness in linear light and, when it jumps too far, blends the
 * frame with the one shown before. Lookup tables turn packed channel levels into light and back,
 * so the per-pixel work needs no power function. For each frame limit() measures, moves the
 * followed level, blends if needed, and then stores the result as the reference for the next
 * frame. Frames must therefore arrive in show order, with the same pixel layout until a reset().
 */
#include "display/flash_limit.h"

#include "maths/maths.h"
#include "platform/pixel_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace {

// A channel of `bits` bits: its level in linear light, and the nearest level of a linear value.
struct ChannelLight {
    int bits = 0;
    std::array<float, 64> linear {};
    std::array<uint8_t, 1024> nearest {};

    explicit ChannelLight(int channelBits) : bits(channelBits)
    {
        const int levels = 1 << bits;
        for (int v = 0; v < levels; ++v) {
            const double c = platform::widenChannel(static_cast<uint32_t>(v), bits) / 255.0;
            linear[static_cast<size_t>(v)] =
                static_cast<float>(c <= 0.04045 ? c / 12.92 : maths::pow(static_cast<float>((c + 0.055) / 1.055), 2.4f));
        }
        // The inverse table is filled by trying every level for each of 1024 evenly spaced light
        // values; on a tie the lower level stays.
        for (size_t i = 0; i < nearest.size(); ++i) {
            const float wanted = static_cast<float>(i) / static_cast<float>(nearest.size() - 1);
            int best = 0;
            for (int v = 1; v < levels; ++v) {
                if (std::fabs(linear[static_cast<size_t>(v)] - wanted) < std::fabs(linear[static_cast<size_t>(best)] - wanted))
                    best = v;
            }
            nearest[i] = static_cast<uint8_t>(best);
        }
    }

    uint32_t levelOf(float light) const
    {
        const auto i = static_cast<size_t>(std::lrint(std::clamp(light, 0.0f, 1.0f) * static_cast<float>(nearest.size() - 1)));
        return nearest[i];
    }
};

// A screen layout's channels: red, green and blue with their shifts.
struct Layout {
    const ChannelLight& red;
    const ChannelLight& green;
    const ChannelLight& blue;
    int redShift, greenShift;

    static const Layout& of(bool is565)
    {
        // Built on the first call and kept for the whole run, so the references held by the
        // layouts stay valid.
        static const ChannelLight five(5), six(6);
        static const Layout rgb565 {five, six, five, 11, 5};
        static const Layout rgb555 {five, five, five, 10, 5};
        return is565 ? rgb565 : rgb555;
    }

    // The same word reads differently by layout: 0x07E0 is green 63 in RGB565, but red 1 and green
    // 31 in RGB555.
    uint32_t r(uint16_t p) const { return (p >> redShift) & ((1u << red.bits) - 1); }
    uint32_t g(uint16_t p) const { return (p >> greenShift) & ((1u << green.bits) - 1); }
    uint32_t b(uint16_t p) const { return p & 0x1Fu; }
    float luminance(uint16_t p) const
    {
        return 0.2126f * red.linear[r(p)] + 0.7152f * green.linear[g(p)] + 0.0722f * blue.linear[b(p)];
    }
};

}  // namespace

float meanRelativeLuminance(const uint16_t* pixels, int pitchPixels, int width, int height, bool is565)
{
    const Layout& layout = Layout::of(is565);
    double sum = 0.0;
    for (int y = 0; y < height; ++y) {
        const uint16_t* row = pixels + static_cast<ptrdiff_t>(y) * pitchPixels;
        for (int x = 0; x < width; ++x)
            sum += layout.luminance(row[x]);
    }
    // Width and height must be above zero, or this divides zero by zero.
    return static_cast<float>(sum / (static_cast<double>(width) * height));
}

float FlashLimiter::trend(float seconds) const
{
    // The oldest reading, and the newest at least trendTo old.
    const Reading* from = history.empty() ? nullptr : &history.front();
    const Reading* to = nullptr;
    // Readings are in time order, so the last match is the newest one old enough.
    for (const Reading& r : history) {
        if (seconds - r.seconds >= trendTo)
            to = &r;
    }
    // Too short a span gives no usable speed, so the level then follows at its base rate alone.
    if (!from || !to || to->seconds - from->seconds < trendTo)
        return 0.0f;
    return std::fabs(to->level - from->level) / (to->seconds - from->seconds);
}

void FlashLimiter::limit(uint16_t* pixels, int pitchPixels, int width, int height, bool is565, float seconds)
{
    if (width != shownWidth || height != shownHeight)
        reset();
    const float level = meanRelativeLuminance(pixels, pitchPixels, width, height, is565);
    if (shown.empty()) {
        followed = level;
    } else {
        // A clock set back counts as no time, and a long pause as a tenth of a second, so the
        // followed level cannot leap after either.
        const float passed = std::clamp(seconds - lastSeconds, 0.0f, 0.1f);
        const float speed = follow + trend(seconds);
        followed += std::clamp(level - followed, -speed * passed, speed * passed);
    }
    lastSeconds = seconds;
    history.erase(history.begin(), std::find_if(history.begin(), history.end(), [&](const Reading& r) {
                      return seconds - r.seconds <= trendFrom;
                  }));
    // The level as made is recorded, not the limited one, so that trend() sees the show's own
    // brightness.
    history.push_back({seconds, level});
    // With shown and followed levels at 0.20, a frame at 0.90 after 0.02 s and no trend moves
    // followed to 0.212. High is then the smaller of 0.252 and 0.28, and the share below is 0.052
    // / 0.70, about 0.074.
    const float low = std::max(followed - band, shownLevel - step);
    const float high = std::min(followed + band, shownLevel + step);
    const Layout& layout = Layout::of(is565);
    // The first frame after a reset passes unchanged, as there is nothing to blend with. The last
    // test keeps the division below from having a zero divisor.
    if (!shown.empty() && (level < low || level > high) && level != shownLevel) {
        // Mean luminance is linear in linear light: this share of the way from the frame
        // shown before lands on the bound.
        const float target = std::clamp(level, low, high);
        const float share = (target - shownLevel) / (level - shownLevel);
        for (int y = 0; y < height; ++y) {
            uint16_t* row = pixels + static_cast<ptrdiff_t>(y) * pitchPixels;
            const uint16_t* before = shown.data() + static_cast<ptrdiff_t>(y) * width;
            for (int x = 0; x < width; ++x) {
                const auto mix = [share](const ChannelLight& c, uint32_t from, uint32_t to) {
                    const float a = c.linear[from];
                    return c.levelOf(a + (c.linear[to] - a) * share);
                };
                const uint16_t p = row[x], q = before[x];
                row[x] = static_cast<uint16_t>(mix(layout.red, layout.r(q), layout.r(p)) << layout.redShift |
                                               mix(layout.green, layout.g(q), layout.g(p)) << layout.greenShift |
                                               mix(layout.blue, layout.b(q), layout.b(p)));
            }
        }
    }
    shownWidth = width;
    shownHeight = height;
    shown.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels + static_cast<ptrdiff_t>(y) * pitchPixels, width, shown.data() + static_cast<ptrdiff_t>(y) * width);
    // Measured again because blended pixels are rounded to whole channel levels, so the frame may
    // miss the target slightly.
    shownLevel = meanRelativeLuminance(pixels, pitchPixels, width, height, is565);
}
