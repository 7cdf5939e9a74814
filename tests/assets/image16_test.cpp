#include "assets/image16.h"
#include "tests/support/show_harness.h"
#include "tests/support/test_pack.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct PackCase {
    uint8_t r, g, b;
    bool is565;
    uint16_t pixel;
};

}  // namespace

TEST(LoadImage16, PacksDecodedPixelsForTheScreen)
{
    ScratchDirectory folder(currentTestName());
    const PackCase cases[] = {
        {255, 255, 255, true, 0xFFFF},
        {255, 255, 255, false, 0x7FFF},
        {7, 3, 7, true, 0},  // low bits are dropped, not rounded
        {7, 3, 7, false, 0},
        {0, 0, 0, true, 0},
    };
    for (const PackCase& c : cases) {
        writeTestPack("datas.pac", {{"LOGO.JPG", exactFlatJpeg(44, 22, c.r, c.g, c.b)}});
        uint32_t width = 0;
        uint32_t height = 0;
        Image16* image = loadImage16("datas.pac", PackDirectory, "LOGO.JPG", c.is565, &width, &height);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(width, 44u);
        EXPECT_EQ(height, 22u);
        // Every pixel, the last one included, so a gap between rows would show.
        for (uint32_t i = 0; i < width * height; ++i)
            ASSERT_EQ(image[i], c.pixel) << int(c.r) << "," << int(c.g) << "," << int(c.b) << " at " << i;
        std::free(image);
    }
}

TEST(LoadImage16, KeepsEveryPixelOfAPictureInPlace)
{
    ScratchDirectory folder(currentTestName());
    const int width = 9;
    const int height = 5;
    std::vector<uint8_t> rgb(width * height * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>(i * 37);
    const std::vector<uint8_t> jpeg = rgbJpeg(width, height, rgb);
    writeTestPack("datas.pac", {{"LOGO.JPG", jpeg}});
    int w = 0;
    int h = 0;
    int components = 0;
    const std::vector<uint8_t> decoded = decodeJpeg(jpeg, &w, &h, &components);
    Image16* image = loadImage16("datas.pac", PackDirectory, "LOGO.JPG", true);
    ASSERT_NE(image, nullptr);
    for (int i = 0; i < width * height; ++i) {
        const uint8_t* p = &decoded[i * 3];
        EXPECT_EQ(image[i], ((p[1] & 0xFC) << 3) + ((p[0] & 0xF8) << 8) + (p[2] >> 3)) << i;
    }
    std::free(image);
}

TEST(LoadImage16, AMissingEntryShowsTheJpgBoxAndDecodesNothing)
{
    ScratchDirectory folder(currentTestName());
    writeTestPack("datas.pac", {}, 78);  // LOGO.JPG is row 78, beyond the rows covered
    testing::internal::CaptureStderr();
    platform::HeadlessBackend backend;
    platform::setBackend(&backend);
    EXPECT_EQ(loadImage16("datas.pac", PackDirectory, "LOGO.JPG", true), nullptr);
    EXPECT_EQ(loadImage16("nothing.pac", PackDirectory, "MUR.JPG", true), nullptr);
    platform::setBackend(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "LOGO.JPG: JPG\nMUR.JPG: JPG\n");
}

TEST(LoadImage16DeathTest, ACorruptJpegEndsWithTheLibrarysMessage)
{
    ScratchDirectory folder(currentTestName());
    std::vector<uint8_t> jpeg = flatJpeg(44, 22, 10, 20, 30);
    jpeg.resize(40);  // inside the tables: not a picture the library can decode
    writeTestPack("datas.pac", {{"LOGO.JPG", jpeg}});
    EXPECT_EXIT(loadImage16("datas.pac", PackDirectory, "LOGO.JPG", true), testing::ExitedWithCode(1), "JPEG|jpeg");
}

TEST(LoadImage16, RefusesADeclaredSizeBeyondTheCapBeforeDecoding)
{
    ScratchDirectory folder(currentTestName());
    platform::HeadlessBackend backend;
    platform::setBackend(&backend);
    struct Case {
        uint16_t width, height;
        bool refused;
    };
    // Only the header says how big the picture is; its scans are those of a 16x8 picture.
    const Case cases[] = {{4097, 8, true}, {16, 4097, true}, {65500, 65500, true}, {4096, 8, false}, {16, 4096, false}};
    for (const Case& c : cases) {
        writeTestPack("datas.pac", {{"LOGO.JPG", withDeclaredSize(flatJpeg(16, 8, 90, 90, 90), c.width, c.height)}});
        testing::internal::CaptureStderr();
        uint32_t width = 0;
        uint32_t height = 0;
        Image16* image = loadImage16("datas.pac", PackDirectory, "LOGO.JPG", true, &width, &height);
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_EQ(image == nullptr, c.refused) << c.width << "x" << c.height;
        if (c.refused) {
            EXPECT_EQ(width, 0u);
            EXPECT_EQ(messages, "LOGO.JPG: picture of " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                                    " pixels, larger than the 4096x4096 the show takes\n");
        } else {
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(height, c.height);
        }
        std::free(image);
    }
    platform::setBackend(nullptr);
}
