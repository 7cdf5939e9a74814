// The libjpeg steps the pictures, textures and alpha maps share.
#pragma once

#include <cstdio>
#include <jpeglib.h>

// Reads the header and starts decompression with the library's defaults; false, with the
// decompressor destroyed, for a picture wider or taller than maxSide.
bool startDecompress(jpeg_decompress_struct& info, jpeg_error_mgr& errors, FILE* stream, JDIMENSION maxSide);

// Where a pixel's samples sit in a decoded row, red first: a grey picture's one sample
// stands for all three channels, so nothing is read past the pixel.
struct SampleOffsets {
    int step;
    int green;
    int blue;
};

inline SampleOffsets sampleOffsets(const jpeg_decompress_struct& info)
{
    const int step = info.output_components;
    return {step, step >= 3 ? 1 : 0, step >= 3 ? 2 : 0};
}
