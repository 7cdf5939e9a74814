/*
 * Turns pixels into PNG files. widenFrame expands a 16-bit frame to the R, G, B bytes that
 * writePng takes; writePng puts a filter byte before each row, wraps the rows in a zlib stream
 * without compressing them, and frames that in checksummed chunks. The whole file is built in
 * memory and written in one go.
 */
#include "tools/common/png_writer.h"

#include "platform/pixel_layout.h"
#include "tools/common/files.h"

#include <algorithm>
#include <array>

namespace {

// Inverting on the way in and out lets calls be chained: passing one call's result as `crc` to the
// next gives the checksum of the joined data.
uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t {};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void putU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void putChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data)
{
    // The length counts the data alone, while the checksum also covers the four type bytes, hence
    // `start` is taken after the length.
    putU32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putU32(out, crc32(out.data() + start, out.size() - start));
}

// The filtered scanlines (filter type 0 on every row) as a zlib stream of stored blocks.
std::vector<uint8_t> zlibStored(const std::vector<uint8_t>& raw)
{
    // Read as one big-endian number the two header bytes must divide by 31: 0x7801 is 30721, or 31
    // x 991.
    std::vector<uint8_t> z {0x78, 0x01};
    const size_t maxBlock = 65535;
    size_t at = 0;
    // The body runs once even for empty input, since the stream needs a final block.
    do {
        const size_t n = std::min(maxBlock, raw.size() - at);
        // 100000 bytes make two blocks, 65535 with flag 0 and 34465 with flag 1. Each length is
        // followed by its complement, both low byte first, unlike the big-endian checksum at the
        // end.
        const bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        // Reducing at each step keeps both sums below 65521, so `b` fits the upper 16 bits.
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putU32(z, (b << 16) | a);
    return z;
}

}  // namespace

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb8)
{
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    if (width <= 0 || height <= 0 || rgb8.size() < rowBytes * height)
        return false;
    std::vector<uint8_t> raw;
    raw.reserve((rowBytes + 1) * height);
    for (int y = 0; y < height; ++y) {
        // Filter type 0, the row as it is. A 2 x 2 picture thus takes 2 x (6 + 1) = 14 bytes.
        raw.push_back(0);
        const auto row = rgb8.begin() + static_cast<std::ptrdiff_t>(y * rowBytes);
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
    }

    std::vector<uint8_t> file {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putU32(header, static_cast<uint32_t>(width));
    putU32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no interlace
    putChunk(file, "IHDR", header);
    putChunk(file, "IDAT", zlibStored(raw));
    putChunk(file, "IEND", {});
    return writeFile(path, file);
}

std::vector<uint8_t> widenFrame(const platform::FrameView& view)
{
    const bool is565 = view.format == platform::ScreenFormat::RGB565;
    const platform::Channel red = platform::channelOf(is565 ? 0xF800 : 0x7C00);
    const platform::Channel green = platform::channelOf(is565 ? 0x07E0 : 0x03E0);
    const platform::Channel blue = platform::channelOf(0x001F);
    std::vector<uint8_t> rgb(static_cast<size_t>(view.width) * view.height * 3);
    uint8_t* out = rgb.data();
    for (int y = 0; y < view.height; ++y) {
        // Rows are found by the pitch in bytes, which may be more than 2 x width.
        const uint8_t* row = view.pixels + static_cast<ptrdiff_t>(y) * view.pitch;
        for (int x = 0; x < view.width; ++x) {
            const uint32_t p = row[2 * x] | row[2 * x + 1] << 8;
            for (const platform::Channel& c : {red, green, blue})
                *out++ = static_cast<uint8_t>(platform::widenChannel((p >> c.shift) & ((1u << c.bits) - 1), c.bits));
        }
    }
    return rgb;
}
