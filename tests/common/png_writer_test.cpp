/*
 * Checks writePng by decoding its files with a separate reader, then by making it fail. Pictures
 * must come back byte for byte, and bad input or paths must return false. A write cut short must
 * leave no file and keep its reason in errno, which is asked of writeFile too. That last test
 * changes a process-wide limit and signal handler, and restores both before judging the results.
 */
#include "tests/support/test_pack.h"
#include "common/files.h"
#include "common/png_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// Noise, which no compression shrinks much.
std::vector<uint8_t> noise(size_t size)
{
    std::vector<uint8_t> bytes(size);
    // The fixed seed gives the same bytes on every run. The top byte is taken because the low bits
    // of a generator modulo 2^32 repeat after short periods.
    uint32_t state = 1;
    for (uint8_t& value : bytes)
        value = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
    return bytes;
}

TEST(PngWriter, WritesPicturesThatAnotherReaderDecodesExactly)
{
    const std::string folder = freshDirectory("png");
    // A single pixel, small pictures, and noise whose compressed rows fill several chunks.
    for (auto [width, height] : {std::pair {1, 1}, std::pair {7, 3}, std::pair {256, 86}, std::pair {300, 200},
                                 std::pair {640, 480}}) {
        std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = static_cast<uint8_t>(i * 7 + i / 3);
        if (width == 640)
            rgb = noise(rgb.size());
        const std::string path = folder + "/p" + std::to_string(width) + ".png";
        ASSERT_TRUE(writePng(path, width, height, rgb));
        EXPECT_EQ(decodeWithImageMagick(path), rgb) << width << "x" << height;
    }
}

TEST(PngWriter, RefusesTooFewPixelsAndUnwritablePaths)
{
    // A 4 by 4 RGB picture needs 48 bytes, so 10 are too few.
    EXPECT_FALSE(writePng(freshDirectory("png-short") + "/short.png", 4, 4, std::vector<uint8_t>(10)));
    EXPECT_FALSE(writePng("/nonexistent-folder/x.png", 1, 1, {1, 2, 3}));
}

TEST(PngWriter, AFileThatCannotBeFinishedIsRemovedWithTheReason)
{
    // A file size limit fails writes as a full disk does, without a filesystem to fill.
    const std::string folder = freshDirectory("png-limited");
    rlimit previous {};
    getrlimit(RLIMIT_FSIZE, &previous);
    // By default SIGXFSZ ends the process; ignored, it lets the write fail with EFBIG.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // The hard limit stays as it was, so the soft one can be raised again without privileges.
    rlimit limited = previous;
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    errno = 0;
    const bool png = writePng(folder + "/big.png", 100, 100, noise(100 * 100 * 3));
    const int pngReason = errno;
    errno = 0;
    const bool file = writeFile(folder + "/big.bin", std::vector<uint8_t>(100000, 7));
    const int fileReason = errno;
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(png);
    EXPECT_EQ(pngReason, EFBIG);
    EXPECT_FALSE(std::filesystem::exists(folder + "/big.png"));
    EXPECT_FALSE(file);
    EXPECT_EQ(fileReason, EFBIG);
    EXPECT_FALSE(std::filesystem::exists(folder + "/big.bin"));
}

}  // namespace
