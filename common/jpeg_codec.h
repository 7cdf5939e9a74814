// Baseline JPEG encoding and in-memory decoding with libjpeg, for the stand-in data, its
// contact sheet and the tests' fixtures.
#pragma once

#include <cstdint>
#include <vector>

// `samples` holds width x height pixels of `components` bytes (3: R, G, B; 1: grey; 4: C, M,
// Y, K, kept as CMYK), top row first. Quality 100 keeps flat colours exact; lower qualities make smaller files. At
// every quality a flat white 8x8 block decodes to exactly 255. Colour is kept at full
// resolution from quality 90 up, else halved both ways.
std::vector<uint8_t> encodeJpeg(int width, int height, int components,
                                const std::vector<uint8_t>& samples, int quality);

// How colour is stored: full-resolution chroma keeps thin coloured shapes sharp and the
// white around them exact; R, G, B planes (no YCbCr transform) decode a flat colour exactly.
enum class JpegColour { HalvedChroma, FullChroma, RgbPlanes };

std::vector<uint8_t> encodeJpeg(int width, int height, int components,
                                const std::vector<uint8_t>& samples, int quality, JpegColour colour);

// Decodes a JPEG held in memory to its samples (R, G, B or grey), top row first.
std::vector<uint8_t> decodeJpeg(const std::vector<uint8_t>& jpeg, int* width, int* height, int* components);
