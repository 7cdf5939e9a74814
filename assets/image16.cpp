#include "assets/image16.h"

#include "assets/jpeg_decode.h"
#include "display/pixels.h"
#include "platform/win32.h"

#include <cstdlib>

Image16* loadImage16(const char* packPath, const PackEntry* directory, const char* name, bool is565)
{
    uint32_t width = 0;
    uint32_t height = 0;
    return loadImage16(packPath, directory, name, is565, &width, &height);
}

Image16* loadImage16(const char* packPath, const PackEntry* directory, const char* name, bool is565,
                     uint32_t* width, uint32_t* height)
{
    uint32_t size = 0;
    FILE* stream = openPackEntry(packPath, directory, name, &size);
    if (!stream) {
        MessageBoxA(nullptr, "JPG", name, MB_OK);
        // Nothing to decode: the caller gets no picture rather than a read from no stream.
        *width = 0;
        *height = 0;
        return nullptr;
    }

    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    if (!startDecompress(info, errors, stream, name)) {
        std::fclose(stream);
        *width = 0;
        *height = 0;
        return nullptr;
    }
    *width = info.image_width;
    *height = info.image_height;

    const size_t pixels = static_cast<size_t>(info.output_width) * info.output_height;
    const size_t rowBytes = static_cast<size_t>(info.output_width) * info.output_components;
    auto* image = static_cast<Image16*>(std::malloc(pixels * 2));
    auto** rows = static_cast<JSAMPROW*>(std::malloc(sizeof(JSAMPROW) * info.output_height));
    auto* rgb = static_cast<JSAMPLE*>(std::malloc(rowBytes * info.output_height));
    if (!image || !rows || !rgb) {
        std::free(image);
        std::free(rows);
        std::free(rgb);
        jpeg_destroy_decompress(&info);
        std::fclose(stream);
        return nullptr;
    }
    for (JDIMENSION i = 0; i < info.output_height; ++i)
        rows[i] = rgb + i * rowBytes;
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, rows + info.output_scanline, info.output_height - info.output_scanline);

    const SampleOffsets at = sampleOffsets(info);
    const PixelShifts s = pixelShifts(is565);
    const JSAMPLE* sample = rgb;
    for (size_t i = 0; i < pixels; ++i, sample += at.step)
        image[i] = packPixel(sample[0], sample[at.green], sample[at.blue], s);

    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(stream);
    std::free(rgb);
    std::free(rows);
    return image;
}
