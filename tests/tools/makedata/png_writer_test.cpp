/*
 * Writes generated pictures with writePng and compares ImageMagick's decoding byte for byte, then
 * checks that bad input gives false.
 */
#include "tests/support/test_pack.h"
#include "tools/common/png_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PngWriter, WritesPicturesThatAnotherReaderDecodesExactly)
{
    const std::string folder = freshDirectory("png");
    // Sizes around the 65535-byte stored-block limit and a single pixel.
    for (auto [width, height] : {std::pair {1, 1}, std::pair {7, 3}, std::pair {256, 86}, std::pair {300, 200}}) {
        // 256 by 86 makes 66048 bytes, just over the limit. The pattern wraps at 256 and differs
        // between neighbouring bytes, so shifted or swapped data shows.
        std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = static_cast<uint8_t>(i * 7 + i / 3);
        const std::string path = folder + "/p" + std::to_string(width) + ".png";
        ASSERT_TRUE(writePng(path, width, height, rgb));
        EXPECT_EQ(decodeWithImageMagick(path), rgb) << width << "x" << height;
    }
}

TEST(PngWriter, RefusesTooFewPixelsAndUnwritablePaths)
{
    // 4 by 4 pixels need 48 bytes; only 10 are given.
    EXPECT_FALSE(writePng(freshDirectory("png-short") + "/short.png", 4, 4, std::vector<uint8_t>(10)));
    EXPECT_FALSE(writePng("/nonexistent-folder/x.png", 1, 1, {1, 2, 3}));
}

}  // namespace
