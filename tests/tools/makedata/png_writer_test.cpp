#include "tests/support/test_pack.h"
#include "tools/common/png_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Decodes with ImageMagick, an independent reader, to raw RGB bytes.
std::vector<uint8_t> decodeWithImageMagick(const std::string& path)
{
    std::vector<uint8_t> rgb;
    FILE* pipe = popen(("convert " + path + " -depth 8 rgb:- 2>/dev/null").c_str(), "r");
    if (!pipe)
        return rgb;
    int c;
    while ((c = std::fgetc(pipe)) != EOF)
        rgb.push_back(static_cast<uint8_t>(c));
    pclose(pipe);
    return rgb;
}

TEST(PngWriter, WritesPicturesThatAnotherReaderDecodesExactly)
{
    const std::string folder = freshDirectory("png");
    // Sizes around the 65535-byte stored-block limit and a single pixel.
    for (auto [width, height] : {std::pair {1, 1}, std::pair {7, 3}, std::pair {256, 86}, std::pair {300, 200}}) {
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
    EXPECT_FALSE(writePng(freshDirectory("png-short") + "/short.png", 4, 4, std::vector<uint8_t>(10)));
    EXPECT_FALSE(writePng("/nonexistent-folder/x.png", 1, 1, {1, 2, 3}));
}

}  // namespace
