// Baseline JPEG encoding with libjpeg, for the stand-in data and the tests' fixtures.
#pragma once

#include <cstdint>
#include <vector>

// `samples` holds width x height pixels of `components` bytes (3: R, G, B; 1: grey), top
// row first. Quality 100 keeps flat colours exact; lower qualities make smaller files.
std::vector<uint8_t> encodeJpeg(int width, int height, int components,
                                const std::vector<uint8_t>& samples, int quality);
