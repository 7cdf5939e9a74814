/*
 * Loads a JPEG entry of the pack as a block of 16-bit pixels. loadImage16 opens the entry, hands
 * the stream to decodeImage16 and shows a message for a missing or oversized picture.
 * decodeImage16 packs each row as soon as it is decoded, eight pixels at a time when the decoder
 * gives the four-byte layout and one by one otherwise. The block comes from malloc and belongs to
 * the caller.
 */
#include "assets/image16.h"

#include "assets/jpeg_decode.h"
#include "display/pixels.h"
#include "platform/target_clones.h"
#include "platform/win32.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// One decoded row packed into 16-bit pixels, whatever the order of its samples.
void packRow(const JSAMPLE* samples, Image16* pixels, uint32_t width, SampleOffsets at, PixelShifts s)
{
    for (uint32_t x = 0; x < width; ++x, samples += at.step)
        pixels[x] = packPixel(samples[at.red], samples[at.green], samples[at.blue], s);
}

// A row in the four-byte layout, eight pixels a step: the same packing on the pixel's word
// (padding, red, green, blue from its low byte up), the screen layout a constant.
template <bool is565>
VESK_AVX2_CLONES void packXrgbRow(const JSAMPLE* samples, Image16* pixels, uint32_t width)
{
    using Words = uint32_t __attribute__((vector_size(32)));
    using Pixels = uint16_t __attribute__((vector_size(16)));
    constexpr PixelShifts s = pixelShifts(is565);
    uint32_t x = 0;
    // Eight four-byte pixels fill the 32-byte vector. A width of 20 takes two steps and leaves 4
    // pixels to packRow, so nothing is read past the row.
    for (; x + 8 <= width; x += 8) {
        Words p;
        // Copied rather than cast because a row need not be aligned for the vector type.
        std::memcpy(&p, samples + 4 * x, sizeof p);
        // Blue is the top byte, so shifting by 27 keeps just its upper five bits: 200 becomes 25.
        // Red is masked with 0xF8 to keep its upper five before it is moved into place.
        const Words packed = (((p >> 16) & s.greenMask) << s.greenShift) + (((p >> 8) & 0xF8) << s.redShift) + (p >> 27);
        const Pixels narrow = __builtin_convertvector(packed, Pixels);
        std::memcpy(pixels + x, &narrow, sizeof narrow);
    }
    packRow(samples + 4 * x, pixels + x, width - x, XRGB_OUTPUT.at, s);
}

}  // namespace

Image16* loadImage16(const char* packPath, const PackEntry* directory, const char* name, bool is565)
{
    uint32_t width = 0;
    uint32_t height = 0;
    return loadImage16(packPath, directory, name, is565, &width, &height);
}

Image16* loadImage16(const char* packPath, const PackEntry* directory, const char* name, bool is565,
                     uint32_t* width, uint32_t* height)
{
    FILE* stream = openImage16(packPath, directory, name);
    if (!stream) {
        showMissingImage16(name);
        // Nothing to decode: the caller gets no picture rather than a read from no stream.
        *width = 0;
        *height = 0;
        return nullptr;
    }
    const PictureSource source {packPath, name, directory};
    Image16* image = decodeImage16(stream, source, is565, width, height);
    // decodeImage16 stores the header's size even when it fails, which is how an oversized picture
    // is told from other failures. A side of exactly MAX_PICTURE_SIDE is not too large.
    if (!image && (*width > MAX_PICTURE_SIDE || *height > MAX_PICTURE_SIDE)) {
        showPictureTooLarge(name, *width, *height);
        *width = 0;
        *height = 0;
    }
    return image;
}

FILE* openImage16(const char* packPath, const PackEntry* directory, const char* name)
{
    uint32_t size = 0;
    return openPackEntry(packPath, directory, name, &size);
}

void showMissingImage16(const char* name) { MessageBoxA(nullptr, "JPG", name, MB_OK); }

// Takes over the stream and closes it on every return, so the caller must not use it again.
Image16* decodeImage16(FILE* stream, const PictureSource& source, bool is565, uint32_t* width, uint32_t* height)
{
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    const bool started = startDecompress(info, errors, stream, source, MAX_PICTURE_SIDE, &XRGB_OUTPUT);
    *width = info.image_width;
    *height = info.image_height;
    if (!started) {
        std::fclose(stream);
        return nullptr;
    }

    // Each decoded row is packed while it is in the cache, straight into the kept block.
    const SampleOffsets at = sampleOffsets(info, &XRGB_OUTPUT);
    const size_t pixels = static_cast<size_t>(info.output_width) * info.output_height;
    auto* image = static_cast<Image16*>(std::malloc(pixels * 2));
    auto* row = static_cast<JSAMPLE*>(std::malloc(static_cast<size_t>(info.output_width) * at.step));
    if (!image || !row) {
        std::free(image);
        std::free(row);
        jpeg_destroy_decompress(&info);
        std::fclose(stream);
        return nullptr;
    }
    const PixelShifts s = pixelShifts(is565);
    while (info.output_scanline < info.output_height) {
        // Worked out before the read, because jpeg_read_scanlines moves output_scanline on.
        Image16* target = image + static_cast<size_t>(info.output_scanline) * info.output_width;
        jpeg_read_scanlines(&info, &row, 1);
        if (at != XRGB_OUTPUT.at)
            packRow(row, target, info.output_width, at, s);
        else if (is565)
            packXrgbRow<true>(row, target, info.output_width);
        else
            packXrgbRow<false>(row, target, info.output_width);
    }

    // Finishing comes after the last row and before the stream is closed, as the library may still
    // read up to the end of the image data.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(stream);
    std::free(row);
    return image;
}
