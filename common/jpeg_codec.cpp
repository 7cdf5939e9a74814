/*
 * Runs libjpeg between memory buffers, one row at a time, with rows packed without padding.
 * Encoding sets its parameters in a fixed order, since some calls overwrite what earlier ones
 * chose, and lowers one quantiser step where needed so that white comes back exact. Decoding takes
 * the picture's size and component count from the stream itself.
 */
#include "common/jpeg_codec.h"

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace {

// A flat block of white has the DC level 127 x 8 = 1016; the decoder gives back
// round(level x q / 8) + 128, so white survives when the quantised level times q is at
// least 1012. Some qualities' luminance DC step misses that by a little.
void keepWhiteExact(JQUANT_TBL* luminance)
{
    // Integer form of round(1016 / q) x q. For q = 18 it gives 56 x 18 = 1008, too low, so the
    // step drops to 17, where 60 x 17 = 1020 passes. The loop ends at 1 at the latest, which gives
    // 1016.
    auto survives = [](unsigned q) { return (1016 + q / 2) / q * q >= 1012; };
    while (!survives(luminance->quantval[0]))
        --luminance->quantval[0];
}

}  // namespace

std::vector<uint8_t> encodeJpeg(int width, int height, int components,
                                const std::vector<uint8_t>& samples, int quality)
{
    return encodeJpeg(width, height, components, samples, quality,
                      quality >= 90 ? JpegColour::FullChroma : JpegColour::HalvedChroma);
}

std::vector<uint8_t> encodeJpeg(int width, int height, int components,
                                const std::vector<uint8_t>& samples, int quality, JpegColour colour)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);

    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    // jpeg_set_defaults picks YCbCr for RGB input, so this has to follow it; it also resets the
    // sampling factors, which are therefore set further down.
    if (colour == JpegColour::RgbPlanes)
        jpeg_set_colorspace(&info, JCS_RGB);
    jpeg_set_quality(&info, quality, TRUE);
    // jpeg_set_quality fills the tables, so the correction must come after it.
    keepWhiteExact(info.quant_tbl_ptrs[0]);
    if (colour != JpegColour::HalvedChroma) {
        for (int c = 0; c < info.num_components; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    }
    info.optimize_coding = TRUE;
    jpeg_start_compress(&info, TRUE);
    const size_t rowBytes = static_cast<size_t>(width) * components;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(samples.data() + info.next_scanline * rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);

    // The library allocates this buffer, its address and size are final only after
    // jpeg_finish_compress, and freeing it is left to the caller.
    std::vector<uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

std::vector<uint8_t> decodeJpeg(const std::vector<uint8_t>& jpeg, int* width, int* height,
                                int* components)
{
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    // This call settles the output size and component count, so the sample buffer is sized after
    // it.
    jpeg_start_decompress(&info);
    *width = static_cast<int>(info.output_width);
    *height = static_cast<int>(info.output_height);
    *components = info.output_components;
    const size_t rowBytes = static_cast<size_t>(*width) * *components;
    std::vector<uint8_t> samples(rowBytes * *height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = samples.data() + info.output_scanline * rowBytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return samples;
}
