/*
 * Checks a segment that shows one picture and fades it to black, by comparing the rendered screen
 * with values computed here from the same JPEG. Each test writes the picture into a pack in a
 * scratch directory, attaches the segment to a headless display, then calls load, start and render
 * in that order. The frame test recomputes every pixel for several times, screen formats and
 * pitches; the other checks the clock and the render states that start leaves behind.
 */
#include "segments/segment1.h"
#include "tests/support/show_harness.h"

#include <gtest/gtest.h>

namespace {

struct FrameCase {
    float t;
    int fadeLevel;  // -1: the picture itself
};

class Segment1Frames : public testing::TestWithParam<std::tuple<platform::ScreenFormat, int>> {};

}  // namespace

TEST_P(Segment1Frames, MatchThePictureAndItsFade)
{
    const auto [format, pitch] = GetParam();
    ScratchDirectory folder(currentTestName());
    const std::vector<uint8_t> jpeg = rgbJpeg(320, 240, gradientPicture(320, 240), 80);
    writeTestPack("datas.pac", {{"MIRE.JPG", jpeg}});
    int w = 0, h = 0, components = 0;
    const std::vector<uint8_t> decoded = decodeJpeg(jpeg, &w, &h, &components);

    platform::HeadlessOptions options;
    options.format = format;
    options.pitch = pitch;
    DisplayHarness harness(options);
    Segment1 segment;
    segment.display = harness.display;
    segment.load();
    segment.start();
    const bool is565 = format == platform::ScreenFormat::RGB565;
    const PixelShifts s = pixelShifts(is565);

    // From 8 s the levels fit trunc((t - 8) x 127.5): 9.004 gives 128.01, so 128, and 9.99 gives
    // 253.7, so 253. The pair 7.99 and 8.0 brackets the start of the fade.
    const FrameCase cases[] = {{0.0f, -1}, {7.99f, -1}, {8.0f, 0}, {9.004f, 128}, {9.9f, 242}, {9.99f, 253}, {9.997f, 254}};
    for (const FrameCase& c : cases) {
        harness.setSeconds(c.t);
        segment.render();
        if (c.fadeLevel >= 0) {
            EXPECT_EQ(segment.fadeLevel, c.fadeLevel) << c.t;
        }
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                const uint8_t* p = &decoded[(y * 320 + x) * 3];
                // Split as the screen packs it, then darkened by level / 256.
                uint32_t r = p[0] & 0xF8;
                uint32_t g = p[1] & s.greenMask;
                uint32_t b = p[2] & 0xF8;
                if (c.fadeLevel >= 0) {
                    r -= (r * c.fadeLevel) >> 8;
                    g -= (g * c.fadeLevel) >> 8;
                    b -= (b * c.fadeLevel) >> 8;
                }
                const uint16_t expected = packPixel(r, g, b, s);
                ASSERT_EQ(harness.pixel(x, y), expected) << "t " << c.t << " at " << x << "," << y;
                // At 253 the brightest red, 248, loses 248 x 253 >> 8 = 245; the 3 that is left is
                // dropped by packing, so the screen is already black before 10 s.
                if (c.fadeLevel >= 253) {
                    ASSERT_EQ(expected, 0);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, Segment1Frames,
                         testing::Combine(testing::Values(platform::ScreenFormat::RGB565, platform::ScreenFormat::RGB555),
                                          testing::Values(0, 1024)));

TEST(Segment1, StartsTheClockAndSetsTheLastingStates)
{
    ScratchDirectory folder(currentTestName());
    writeTestPack("datas.pac", {{"MIRE.JPG", flatJpeg(320, 240, 255, 255, 255)}});
    platform::HeadlessOptions options;
    // A non-zero tick base shows that start reads the clock instead of assuming zero.
    options.tickBase = 123456;
    DisplayHarness harness(options);
    Segment1 segment;
    segment.display = harness.display;
    segment.load();
    segment.start();
    EXPECT_EQ(harness.display->clock.start, 123456u);
    EXPECT_EQ(segment.startTime, 0.0f);
    DWORD value = 0;
    harness.display->device->GetRenderState(D3DRENDERSTATE_DITHERENABLE, &value);
    EXPECT_EQ(value, 1u);
    harness.display->device->GetRenderState(D3DRENDERSTATE_AMBIENT, &value);
    EXPECT_EQ(value, 0xFFFFFFFFu);
    segment.render();
    EXPECT_EQ(harness.pixel(319, 239), 0xFFFF);
}
