#include "assets/image16.h"
#include "display/pixels.h"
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

struct PictureCase {
    int width, height, components;
    JpegColour colour;
    bool is565;
};

// Every pixel equals the library's own decode, packed: across widths that are and are not
// whole steps of the row packing, both screens, grey, YCbCr and RGB-plane pictures, and a
// CMYK one, which the library gives only as its own four samples (the first three packed).
TEST(LoadImage16, KeepsEveryPixelOfAPictureInPlace)
{
    ScratchDirectory folder(currentTestName());
    const PictureCase cases[] = {
        {9, 5, 3, JpegColour::HalvedChroma, true},  {21, 6, 3, JpegColour::FullChroma, false},
        {37, 7, 1, JpegColour::FullChroma, true},  {23, 4, 3, JpegColour::RgbPlanes, false},
        {16, 3, 3, JpegColour::HalvedChroma, false}, {11, 4, 4, JpegColour::FullChroma, true},
    };
    for (const PictureCase& c : cases) {
        std::vector<uint8_t> samples(static_cast<size_t>(c.width) * c.height * c.components);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<uint8_t>(i * 37);
        const std::vector<uint8_t> jpeg = encodeJpeg(c.width, c.height, c.components, samples, 95, c.colour);
        writeTestPack("datas.pac", {{"LOGO.JPG", jpeg}});
        int w = 0;
        int h = 0;
        int components = 0;
        const std::vector<uint8_t> decoded = decodeJpeg(jpeg, &w, &h, &components);
        ASSERT_EQ(components, c.components);
        Image16* image = loadImage16("datas.pac", PackDirectory, "LOGO.JPG", c.is565);
        ASSERT_NE(image, nullptr);
        const PixelShifts s = pixelShifts(c.is565);
        for (int i = 0; i < c.width * c.height; ++i) {
            const uint8_t* p = &decoded[static_cast<size_t>(i) * components];
            const int green = components >= 3 ? 1 : 0;
            const int blue = components >= 3 ? 2 : 0;
            ASSERT_EQ(image[i], packPixel(p[0], p[green], p[blue], s)) << c.width << " wide, pixel " << i;
        }
        std::free(image);
    }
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
    platform::HeadlessBackend backend;
    platform::setBackend(&backend);
    // The library's text, under the pack and entry it came from.
    EXPECT_EXIT(loadImage16("datas.pac", PackDirectory, "LOGO.JPG", true), testing::ExitedWithCode(1),
                "datas.pac: LOGO.JPG: [^\n]*(JPEG|jpeg)");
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
