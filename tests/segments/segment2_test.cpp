/*
 * Checks a segment that fades a picture in, holds it, fades it out to black, and draws a dirt
 * texture over it at random positions. Fixture prepares the pack, display and segment, and its
 * expected() computes the frame before the dirt multiplies it. White dirt leaves that frame
 * unchanged, which isolates the fades; black dirt leaves a black rectangle, whose edges are
 * predicted by drawing the same random numbers ahead of the render.
 */
#include "segments/segment2.h"
#include "segments/show_random.h"
#include "tests/support/show_harness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Fixture {
    Fixture(platform::ScreenFormat format, uint8_t dirtLevel) : folder(currentTestName()), harness(options(format))
    {
        const std::vector<uint8_t> jpeg = rgbJpeg(320, 240, gradientPicture(320, 240), 80);
        // The pack has to exist before load() below reads the two pictures from it.
        writeTestPack("datas.pac",
                      {{"TUBLOPIC.JPG", jpeg}, {"KORVELINS.JPG", exactFlatJpeg(64, 64, dirtLevel, dirtLevel, dirtLevel)}});
        int w = 0, h = 0, components = 0;
        decoded = decodeJpeg(jpeg, &w, &h, &components);
        segment.display = harness.display;
        segment.load();
        harness.setSeconds(0.0f);
        segment.start();
    }
    static platform::HeadlessOptions options(platform::ScreenFormat format)
    {
        platform::HeadlessOptions o;
        o.format = format;
        return o;
    }
    // The frame before the dirt at `level` (negative: the picture itself).
    uint16_t expected(int x, int y, int level, bool subtract) const
    {
        const PixelShifts s = pixelShifts(harness.display->is565);
        const uint8_t* p = &decoded[(y * 320 + x) * 3];
        uint32_t c[3] = {p[0] & 0xF8u, p[1] & s.greenMask, p[2] & 0xF8u};
        if (level >= 0) {
            // Fading in multiplies and fading out subtracts the product, so the same level means
            // opposite things: 248 at level 254 gives 246 when multiplied and 2 when subtracted,
            // which packs to 0.
            for (uint32_t& v : c)
                v = subtract ? v - ((v * level) >> 8) : (v * level) >> 8;
        }
        return packPixel(c[0], c[1], c[2], s);
    }
    void renderAt(float t)
    {
        harness.setSeconds(t);
        segment.render();
    }

    ScratchDirectory folder;
    DisplayHarness harness;
    Segment2 segment;
    std::vector<uint8_t> decoded;
};

struct FadeCase {
    float t;
    int level;  // -1: the picture; -2: black
    bool subtract;
};

class Segment2Frames : public testing::TestWithParam<platform::ScreenFormat> {};

}  // namespace

TEST_P(Segment2Frames, FadesUnderAWhiteDirtTextureLeaveThePixelsAsComputed)
{
    Fixture f(GetParam(), 255);
    // White dirt leaves no trace in the pixels, so its loading is checked separately.
    ASSERT_NE(f.segment.dirt->surface, nullptr);
    const FadeCase cases[] = {{0.0f, 0, false},  {1.5f, 127, false}, {2.999f, 254, false}, {3.0f, -1, false},
                              {4.99f, -1, false}, {5.0f, 0, true},    {7.0f, 127, true},    {8.999f, 254, true},
                              {9.5f, -2, false}};
    for (const FadeCase& c : cases) {
        f.renderAt(c.t);
        if (c.level >= 0) {
            EXPECT_EQ(f.segment.fadeLevel, c.level) << c.t;
        }
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                // expected() takes a negative level as the plain picture, so black has to be
                // chosen here.
                const uint16_t want = c.level == -2 ? 0 : f.expected(x, y, c.level, c.subtract);
                ASSERT_EQ(f.harness.pixel(x, y), want) << "t " << c.t << " at " << x << "," << y;
            }
        }
    }
}

TEST_P(Segment2Frames, BlackDirtBlackensItsJitteredRectangleOnly)
{
    Fixture f(GetParam(), 0);
    for (float t : {3.5f, 4.0f, 4.5f}) {
        // A copy of the generator's state taken before the render: replaying the segment's draws
        // on it, in the same order, gives the edges that the coming frame will use.
        uint32_t state = showRandomState();
        // a lies between 0 and 99.99 and c between 0 and 19.998; a = 12.34 leaves columns 0 to 12
        // uncovered.
        const float a = static_cast<float>(nextRandom(state) % 10000) * 0.01f;
        nextRandom(state);  // b: the right edge stays beyond the screen
        const float c = static_cast<float>(nextRandom(state) % 10000) * 0.002f;
        nextRandom(state);  // d: the bottom edge too
        f.renderAt(t);
        EXPECT_EQ(showRandomState(), state) << "four draws per frame";
        // Pixel centres on whole coordinates: covered from ceil(edge) on.
        const int left = static_cast<int>(std::ceil(a));
        const int top = static_cast<int>(std::ceil(c));
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                const bool covered = x >= left && y >= top;
                ASSERT_EQ(f.harness.pixel(x, y), covered ? 0 : f.expected(x, y, -1, false))
                    << "t " << t << " at " << x << "," << y << " a " << a << " c " << c;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, Segment2Frames,
                         testing::Values(platform::ScreenFormat::RGB565, platform::ScreenFormat::RGB555));
