// The libjpeg steps the pictures, textures and alpha maps share.
#pragma once

#include <cstdio>
#include <jpeglib.h>

// Larger pictures and maps are refused before anything is allocated: the show's are at most
// 320x240, and a header of a few bytes could otherwise ask for gigabytes.
constexpr JDIMENSION MAX_PICTURE_SIDE = 4096;

// Reads the header and starts decompression with the library's defaults. A picture the
// library cannot decode ends the process with the library's message and status 1, through
// ExitProcess. False, with the decompressor destroyed, after a message naming `name`, for a
// picture wider or taller than MAX_PICTURE_SIDE.
bool startDecompress(jpeg_decompress_struct& info, jpeg_error_mgr& errors, FILE* stream, const char* name);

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
