#include "assets/jpeg_decode.h"

bool startDecompress(jpeg_decompress_struct& info, jpeg_error_mgr& errors, FILE* stream, JDIMENSION maxSide)
{
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, stream);
    jpeg_read_header(&info, TRUE);
    if (info.image_width > maxSide || info.image_height > maxSide) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    return true;
}
