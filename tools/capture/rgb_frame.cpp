/*
 * Turns 16-bit screen frames into packed R, G, B bytes and enlarges such pictures by a whole
 * factor, repeating pixels without blending.
 */
#include "tools/capture/rgb_frame.h"

#include "platform/pixel_layout.h"

#include <algorithm>

std::vector<uint8_t> widenFrame(const platform::FrameView& view)
{
    const bool is565 = view.format == platform::ScreenFormat::RGB565;
    // The 565 layout gives green six bits; 555 gives it five, moves red down by one and leaves the
    // top bit unread.
    const platform::Channel red = platform::channelOf(is565 ? 0xF800 : 0x7C00);
    const platform::Channel green = platform::channelOf(is565 ? 0x07E0 : 0x03E0);
    const platform::Channel blue = platform::channelOf(0x001F);
    std::vector<uint8_t> rgb(static_cast<size_t>(view.width) * view.height * 3);
    uint8_t* out = rgb.data();
    for (int y = 0; y < view.height; ++y) {
        const uint8_t* row = view.pixels + static_cast<ptrdiff_t>(y) * view.pitch;
        for (int x = 0; x < view.width; ++x) {
            const uint32_t p = row[2 * x] | row[2 * x + 1] << 8;
            for (const platform::Channel& c : {red, green, blue})
                *out++ = static_cast<uint8_t>(platform::widenChannel((p >> c.shift) & ((1u << c.bits) - 1), c.bits));
        }
    }
    return rgb;
}

void scalePixels(const std::vector<uint8_t>& rgb, int width, int height, int scale, std::vector<uint8_t>& out)
{
    // `out` must not be the same vector as `rgb`, which is still read after the resize.
    const size_t outRow = static_cast<size_t>(width) * scale * 3;
    out.resize(outRow * height * scale);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = out.data() + static_cast<size_t>(y) * scale * outRow;
        const uint8_t* in = rgb.data() + static_cast<size_t>(y) * width * 3;
        // At scale 3 the pixel at x = 5 fills columns 15 to 17 of the first output row; the loop
        // after this one copies that finished row twice.
        for (int x = 0; x < width; ++x)
            for (int copy = 0; copy < scale; ++copy)
                std::copy_n(in + 3 * x, 3, row + (static_cast<size_t>(x) * scale + copy) * 3);
        for (int copy = 1; copy < scale; ++copy)
            std::copy_n(row, outRow, row + copy * outRow);
    }
}
