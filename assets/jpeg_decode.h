// The libjpeg steps the pictures, textures and alpha maps share.
#pragma once

#include "assets/datapack.h"

#include <cstdio>
#include <jpeglib.h>

// Larger pictures and maps are refused before anything is allocated: the show's are at most
// 320x240, and a header of a few bytes could otherwise ask for gigabytes.
constexpr JDIMENSION MAX_PICTURE_SIDE = 4096;

// The message box for a picture whose header declares more than MAX_PICTURE_SIDE on a side.
void showPictureTooLarge(const char* name, JDIMENSION width, JDIMENSION height);

// Where a pixel's samples sit in a decoded row.
struct SampleOffsets {
    int step;
    int red;
    int green;
    int blue;
    friend constexpr bool operator==(const SampleOffsets&, const SampleOffsets&) = default;
};

// A byte order the decoder writes straight into the pixels a caller keeps (libjpeg-turbo's
// extended colour spaces; a padding byte comes out as 0xFF).
struct OutputLayout {
    J_COLOR_SPACE space;
    SampleOffsets at;
};
constexpr OutputLayout XRGB_OUTPUT {JCS_EXT_XRGB, {4, 1, 2, 3}};
constexpr OutputLayout BGR_OUTPUT {JCS_EXT_BGR, {3, 2, 1, 0}};
constexpr OutputLayout XBGR_OUTPUT {JCS_EXT_XBGR, {4, 3, 2, 1}};

// Where a picture comes from, for a fatal error's message: an entry of a pack, or a loose
// file (`entry` null).
struct PictureSource {
    const char* file;
    const char* entry = nullptr;
    const PackEntry* directory = nullptr;
};

// Reads the header and starts decompression with the library's defaults, except that the
// output comes in `layout` when one is given and the picture's colour space converts to it
// (grey, RGB and YCbCr pictures do); false, with the decompressor destroyed but the header's
// image_width and image_height kept, for a picture wider or taller than maxSide. A picture
// the library cannot decode ends the process with status 1, through ExitProcess, after a
// message box: the library's message under the picture's name ("datas.pac: MIRE.JPG"), or,
// when the pack ends before the entry does, what is wrong with the pack under its name.
// `source` must last as long as the decompression.
bool startDecompress(jpeg_decompress_struct& info, jpeg_error_mgr& errors, FILE* stream, const PictureSource& source,
                     JDIMENSION maxSide, const OutputLayout* layout = nullptr);

// Where the started decompression puts a pixel's samples: the layout's when it was granted;
// in the default output a grey picture's one sample stands for all three channels, so
// nothing is read past the pixel.
inline SampleOffsets sampleOffsets(const jpeg_decompress_struct& info, const OutputLayout* layout = nullptr)
{
    if (layout && info.out_color_space == layout->space)
        return layout->at;
    const int step = info.output_components;
    return {step, 0, step >= 3 ? 1 : 0, step >= 3 ? 2 : 0};
}
