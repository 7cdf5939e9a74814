// Frames made larger for the video and the stream, each pixel a block.
#pragma once

#include <cstdint>
#include <vector>

// `rgb` (width x height R, G, B) with every pixel made a `scale` x `scale` block.
void scalePixels(const std::vector<uint8_t>& rgb, int width, int height, int scale, std::vector<uint8_t>& out);
