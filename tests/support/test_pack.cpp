/*
 * Builds the packs, pictures and show folders that tests feed to the programs, and reads results
 * back. writeShowData ties the pack functions together: it runs vesk-makedata, reads the pack with
 * readPackEntries, lays the overrides over the entries and writes them all out with writeTestPack.
 * The JPEG helpers either encode samples or patch the bytes of a finished JPEG without encoding it
 * again. Failures while writing or patching throw, while the readers return what they could get,
 * possibly nothing.
 */
#include "tests/support/test_pack.h"

#include "assets/datapack.h"
#include "common/files.h"
#include "common/jpeg_codec.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

void writeTestPack(const std::string& path, const PackContents& entries, uint32_t count)
{
    if (!writeFile(path, buildPack(entries, count)))
        throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> gradientPicture(int width, int height)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            // Scaled so that the last column gets 255: with width 320, x = 319 gives 319 * 255 /
            // 319. The max keeps a one-pixel width from dividing by zero.
            p[0] = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
            p[1] = static_cast<uint8_t>(y * 255 / std::max(1, height - 1));
            p[2] = static_cast<uint8_t>((x * 7 + y * 13) & 0xFF);
        }
    }
    return rgb;
}

std::vector<uint8_t> withDeclaredSize(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height)
{
    // Markers from the start of image on: FF, type, then a big-endian length for all but the
    // start marker; the frame headers (C0 to C3) hold the height, then the width.
    for (size_t at = 2; at + 9 <= jpeg.size() && jpeg[at] == 0xFF;) {
        const uint8_t type = jpeg[at + 1];
        if (type >= 0xC0 && type <= 0xC3) {
            // Marker, length and a one-byte sample precision take five bytes, so the height starts
            // at offset 5 and the width at 7.
            jpeg[at + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[at + 6] = static_cast<uint8_t>(height);
            jpeg[at + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[at + 8] = static_cast<uint8_t>(width);
            return jpeg;
        }
        // The length counts its own two bytes but not the marker's: a segment of length 16 moves
        // `at` on by 18.
        at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
    }
    throw std::runtime_error("no frame header");
}

std::vector<uint8_t> withCommentBeforeEnd(std::vector<uint8_t> jpeg, size_t bytes)
{
    // A segment's 16-bit length includes its own two bytes, so 65533 bytes of text is the limit:
    // 65533 + 2 = 65535.
    if (jpeg.size() < 2 || jpeg[jpeg.size() - 2] != 0xFF || jpeg.back() != 0xD9 || bytes > 65533)
        throw std::runtime_error("no end marker, or too long a comment");
    std::vector<uint8_t> comment = {0xFF, 0xFE, static_cast<uint8_t>((bytes + 2) >> 8), static_cast<uint8_t>(bytes + 2)};
    comment.resize(comment.size() + bytes, 'c');
    jpeg.insert(jpeg.end() - 2, comment.begin(), comment.end());
    return jpeg;
}

std::vector<uint8_t> rgbJpeg(int width, int height, const std::vector<uint8_t>& rgb, int quality)
{
    return encodeJpeg(width, height, 3, rgb, quality);
}

static std::vector<uint8_t> flatSamples(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = r;
        rgb[i + 1] = g;
        rgb[i + 2] = b;
    }
    return rgb;
}

std::vector<uint8_t> flatJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    return rgbJpeg(width, height, flatSamples(width, height, r, g, b));
}

std::vector<uint8_t> exactFlatJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    // Takes the same samples and quality as flatJpeg; the difference is RgbPlanes in place of
    // encodeJpeg's default colour.
    return encodeJpeg(width, height, 3, flatSamples(width, height, r, g, b), 100, JpegColour::RgbPlanes);
}

std::string freshDirectory(const std::string& name)
{
    // Relative names live in the build's scratch folder, wherever the test was started from.
    const std::filesystem::path path = std::filesystem::path(VESK_SCRATCH_DIR) / name;
    // Joining an absolute `name` drops the scratch folder from the path, so that folder itself is
    // then emptied.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path.string();
}

PackContents readPackEntries(const std::string& path)
{
    PackContents entries;
    // Walks the built-in directory in order and stops at the first entry that does not open, so
    // the rows after it are not tried. A short read shrinks the entry to the bytes that came.
    for (const PackEntry& entry : PackDirectory) {
        uint32_t size = 0;
        FILE* stream = openPackEntry(path.c_str(), PackDirectory, entry.name, &size);
        if (!stream)
            break;
        std::vector<uint8_t> data(size);
        data.resize(std::fread(data.data(), 1, size, stream));
        std::fclose(stream);
        entries[entry.name] = std::move(data);
    }
    return entries;
}

void writeShowData(const std::string& folder, const PackContents& overrides, bool withModule)
{
    const std::string command = std::string(VESK_BIN_DIR) + "/vesk-makedata '" + folder + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("vesk-makedata failed");
    // Without overrides the pack would be rewritten with the bytes it already holds.
    if (!overrides.empty()) {
        const std::string pack = folder + "/datas.pac";
        PackContents entries = readPackEntries(pack);
        for (const auto& [name, data] : overrides)
            entries[name] = data;
        writeTestPack(pack, entries);
    }
    if (!withModule)
        std::filesystem::remove(folder + "/Musiques.mo3");
}

std::vector<uint8_t> decodeWithImageMagick(const std::string& path)
{
    std::vector<uint8_t> rgb;
    FILE* pipe = popen(("convert " + path + " -depth 8 rgb:- 2>/dev/null").c_str(), "r");
    if (!pipe)
        return rgb;
    // An int, because EOF must stay distinct from the byte 0xFF.
    int c;
    while ((c = std::fgetc(pipe)) != EOF)
        rgb.push_back(static_cast<uint8_t>(c));
    pclose(pipe);
    return rgb;
}
