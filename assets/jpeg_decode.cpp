#include "assets/jpeg_decode.h"

bool startDecompress(jpeg_decompress_struct& info, jpeg_error_mgr& errors, FILE* stream, JDIMENSION maxSide,
                     const OutputLayout* layout)
{
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, stream);
    jpeg_read_header(&info, TRUE);
    if (info.image_width > maxSide || info.image_height > maxSide) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // The library converts only these to its RGB layouts; any other keeps its default.
    const J_COLOR_SPACE source = info.jpeg_color_space;
    if (layout && (source == JCS_GRAYSCALE || source == JCS_RGB || source == JCS_YCbCr))
        info.out_color_space = layout->space;
    jpeg_start_decompress(&info);
    return true;
}
