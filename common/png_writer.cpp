#include "common/png_writer.h"

#include "platform/pixel_layout.h"
#include "common/files.h"

#include <cerrno>
#include <zlib.h>

namespace {

void putU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void putChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size)
{
    putU32(out, static_cast<uint32_t>(size));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    putU32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// The image header of 8-bit RGB rows, deflate, no interlace.
std::vector<uint8_t> headerData(int width, uint32_t height)
{
    std::vector<uint8_t> data;
    putU32(data, static_cast<uint32_t>(width));
    putU32(data, height);
    data.insert(data.end(), {8, 2, 0, 0, 0});
    return data;
}

// Compressed output goes into the file in IDAT chunks of this size, the last one shorter.
constexpr size_t chunkBytes = 1 << 17;

// The fastest levels' last: a sheet of every frame of the show is written faster than the
// uncompressed one was, and a frame of the show's busiest scenes still shrinks three times.
// The level, strategy, window and memory level fix the bytes for a given zlib, the same
// source on every target.
constexpr int compressionLevel = 3;

}  // namespace

void PngFile::EndDeflate::operator()(z_stream_s* ended) const
{
    deflateEnd(ended);
    delete ended;
}

PngFile::~PngFile() { discard(); }

bool PngFile::open(const std::string& name, int rowWidth)
{
    width = rowWidth;
    if (width <= 0) {
        errno = EINVAL;
        return false;
    }
    auto starting = std::make_unique<z_stream>();
    if (deflateInit2(starting.get(), compressionLevel, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        errno = ENOMEM;
        return false;
    }
    stream.reset(starting.release());
    pending.emplace(name);
    file = pending->open();
    if (!file) {
        stream.reset();
        pending.reset();
        return false;
    }
    std::vector<uint8_t> start {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The height is filled in by finish.
    const std::vector<uint8_t> header = headerData(width, 0);
    putChunk(start, "IHDR", header.data(), header.size());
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

void PngFile::deflateRows(const uint8_t* bytes, size_t size, bool finish)
{
    stream->next_in = const_cast<uint8_t*>(bytes);
    stream->avail_in = static_cast<uInt>(size);
    int result = Z_OK;
    while (!failed && (stream->avail_in > 0 || (finish && result != Z_STREAM_END))) {
        const size_t done = compressed.size();
        compressed.resize(chunkBytes);
        stream->next_out = compressed.data() + done;
        stream->avail_out = static_cast<uInt>(chunkBytes - done);
        result = deflate(stream.get(), finish ? Z_FINISH : Z_NO_FLUSH);
        compressed.resize(chunkBytes - stream->avail_out);
        if (result == Z_STREAM_ERROR) {
            failed = true;
            reason = EINVAL;
        }
        if (compressed.size() == chunkBytes || (result == Z_STREAM_END && !compressed.empty())) {
            std::vector<uint8_t> chunk;
            putChunk(chunk, "IDAT", compressed.data(), compressed.size());
            put(chunk);
            compressed.clear();
        }
    }
}

bool PngFile::addRows(const uint8_t* rgb8, int rows)
{
    if (!file || failed)
        return false;
    // The scanlines, each after its filter type: 0, the rows as they are, which deflate
    // shrinks well enough at its fastest level.
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    std::vector<uint8_t> raw;
    raw.reserve((rowBytes + 1) * rows);
    for (int y = 0; y < rows; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgb8 + y * rowBytes, rgb8 + (y + 1) * rowBytes);
    }
    deflateRows(raw.data(), raw.size(), false);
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
    deflateRows(nullptr, 0, true);
    std::vector<uint8_t> end;
    putChunk(end, "IEND", nullptr, 0);
    put(end);
    // The height and the header's checksum, now that both are known: the header's data
    // starts at byte 16, its checksum at byte 29.
    std::vector<uint8_t> header;
    putChunk(header, "IHDR", headerData(width, height).data(), 13);
    if (!failed && std::fseek(file, 16, SEEK_SET) != 0) {
        failed = true;
        reason = errno;
    }
    put(std::vector<uint8_t>(header.begin() + 8, header.end()));
    if (failed) {
        discard();
        return false;
    }
    stream.reset();
    file = nullptr;
    return pending->complete();
}

void PngFile::discard()
{
    stream.reset();
    if (!file)
        return;
    file = nullptr;
    errno = reason;
    pending->remove();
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
