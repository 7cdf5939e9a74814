// Frames as 8-bit R, G, B bytes, for the files, the sheet, the video and the stream.
#pragma once

#include "platform/backend.h"

#include <cstdint>
#include <vector>

// A frame widened to 8-bit channels by repeating top bits, R, G, B, top row first.
std::vector<uint8_t> widenFrame(const platform::FrameView& frame);

// `rgb` (width x height R, G, B) with every pixel made a `scale` x `scale` block.
void scalePixels(const std::vector<uint8_t>& rgb, int width, int height, int scale, std::vector<uint8_t>& out);
