/*
 * Enlarges a tightly packed R, G, B picture by a whole factor: each source row is widened once
 * into the output, then that finished row is copied down to fill its block.
 */
#include "tools/capture/scaled_frame.h"

#include <algorithm>

void scalePixels(const std::vector<uint8_t>& rgb, int width, int height, int scale, std::vector<uint8_t>& out)
{
    const size_t outRow = static_cast<size_t>(width) * scale * 3;
    out.resize(outRow * height * scale);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = out.data() + static_cast<size_t>(y) * scale * outRow;
        const uint8_t* in = rgb.data() + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x)
            for (int copy = 0; copy < scale; ++copy)
                std::copy_n(in + 3 * x, 3, row + (static_cast<size_t>(x) * scale + copy) * 3);
        // Starts at 1 because `row` itself is copy 0.
        for (int copy = 1; copy < scale; ++copy)
            std::copy_n(row, outRow, row + copy * outRow);
    }
}
