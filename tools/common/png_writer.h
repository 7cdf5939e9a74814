// Uncompressed PNG files (zlib stored blocks), for contact sheets and captured frames.
#pragma once

#include "platform/backend.h"

#include <cstdint>
#include <string>
#include <vector>

// `rgb8` holds width x height pixels of R, G, B bytes, top row first. Returns false when
// the file cannot be written.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb8);

// A frame widened to 8-bit channels by repeating top bits, R, G, B, top row first.
std::vector<uint8_t> widenFrame(const platform::FrameView& frame);
