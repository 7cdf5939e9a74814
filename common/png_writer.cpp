#include "common/png_writer.h"

#include "platform/file_names.h"
#include "platform/pixel_layout.h"
#include "common/files.h"

#include <algorithm>
#include <array>
#include <cerrno>

namespace {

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
    putU32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putU32(out, crc32(out.data() + start, out.size() - start));
}

// Stored deflate blocks hold at most this many bytes.
constexpr size_t maxBlock = 65535;

}  // namespace

PngFile::~PngFile() { discard(); }

bool PngFile::open(const std::string& name, int rowWidth)
{
    path = name;
    width = rowWidth;
    if (width <= 0) {
        errno = EINVAL;
        return false;
    }
    file = platform::openFile(path, "wb");
    if (!file)
        return false;
    std::vector<uint8_t> start {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putU32(header, static_cast<uint32_t>(width));
    putU32(header, 0);  // the height, filled in by finish
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no interlace
    putChunk(start, "IHDR", header);
    put(start);
    return !failed;
}

void PngFile::put(const std::vector<uint8_t>& bytes)
{
    if (!failed && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        failed = true;
        reason = errno;
    }
}

bool PngFile::addRows(const uint8_t* rgb8, int rows)
{
    if (!file || failed)
        return false;
    // The filtered scanlines (filter type 0 on every row) as stored blocks of one zlib
    // stream, which runs on through the IDAT chunks; each band is one chunk.
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    std::vector<uint8_t> raw;
    raw.reserve((rowBytes + 1) * rows);
    for (int y = 0; y < rows; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgb8 + y * rowBytes, rgb8 + (y + 1) * rowBytes);
    }
    std::vector<uint8_t> z;
    if (height == 0)
        z = {0x78, 0x01};
    for (size_t at = 0; at < raw.size(); at += maxBlock) {
        const size_t n = std::min(maxBlock, raw.size() - at);
        z.insert(z.end(), {0, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(~n),
                           static_cast<uint8_t>(~n >> 8)});
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    for (uint8_t byte : raw) {
        adlerA = (adlerA + byte) % 65521;
        adlerB = (adlerB + adlerA) % 65521;
    }
    std::vector<uint8_t> chunk;
    putChunk(chunk, "IDAT", z);
    put(chunk);
    height += static_cast<uint32_t>(rows);
    return !failed;
}

bool PngFile::finish()
{
    if (!file)
        return false;
    if (height == 0 && !failed) {
        failed = true;
        reason = EINVAL;
    }
    // An empty last block ends the stream.
    std::vector<uint8_t> last {1, 0, 0, 0xFF, 0xFF};
    putU32(last, (adlerB << 16) | adlerA);
    std::vector<uint8_t> end;
    putChunk(end, "IDAT", last);
    putChunk(end, "IEND", {});
    put(end);
    // The height and the header's checksum, now that both are known: the header's data
    // starts at byte 16, its checksum at byte 29.
    std::vector<uint8_t> header {'I', 'H', 'D', 'R'};
    putU32(header, static_cast<uint32_t>(width));
    putU32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    std::vector<uint8_t> patch(header.begin() + 4, header.end());
    putU32(patch, crc32(header.data(), header.size()));
    if (!failed && std::fseek(file, 16, SEEK_SET) != 0) {
        failed = true;
        reason = errno;
    }
    put(patch);
    if (failed) {
        discard();
        return false;
    }
    FILE* closing = file;
    file = nullptr;
    if (std::fclose(closing) != 0) {
        reason = errno;
        removeUnfinished(path);
        errno = reason;
        return false;
    }
    return true;
}

void PngFile::discard()
{
    if (!file)
        return;
    std::fclose(file);
    file = nullptr;
    removeUnfinished(path);
    errno = reason;
}

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb8)
{
    if (width <= 0 || height <= 0 || rgb8.size() < static_cast<size_t>(width) * 3 * height) {
        errno = EINVAL;
        return false;
    }
    PngFile png;
    return png.open(path, width) && png.addRows(rgb8.data(), height) && png.finish();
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
        const uint8_t* row = view.pixels + static_cast<ptrdiff_t>(y) * view.pitch;
        for (int x = 0; x < view.width; ++x) {
            const uint32_t p = row[2 * x] | row[2 * x + 1] << 8;
            for (const platform::Channel& c : {red, green, blue})
                *out++ = static_cast<uint8_t>(platform::widenChannel((p >> c.shift) & ((1u << c.bits) - 1), c.bits));
        }
    }
    return rgb;
}
