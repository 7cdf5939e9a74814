/*
 * Checks the display layer's arithmetic and its clock on the headless backend, so each expected
 * value is exact. The first tests call the bit and packing helpers directly, while the later ones
 * build a `DisplayHarness` and read what its `Display` took from the screen surface. Time advances
 * by presented frames rather than by waiting, which lets the clock tests demand whole
 * milliseconds.
 */
#include "display/display.h"
#include "tests/support/show_harness.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(LowestSetBit, CountsTrailingZeros)
{
    // 0x7C00 is 31 shifted left by 10, so it gives 10. Zero has no set bit and must still give 0,
    // or empty masks would have no defined shift.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0xF800, 11}, {0x07E0, 5}, {0x001F, 0}, {0x7C00, 10}, {0x03E0, 5}, {0x80000000u, 31}, {0, 0},
    };
    for (auto [mask, bit] : cases)
        EXPECT_EQ(lowestSetBit(mask), bit) << std::hex << mask;
}

TEST(PixelPacking, PacksByTheScreensShifts)
{
    struct Case {
        bool is565;
        uint32_t r, g, b;
        uint16_t pixel;
    };
    // Pure red in 5/6/5 is (255 & 0xF8) << 8 = 0xF800. The last case lies just below the lowest
    // kept bits, 8 for red and blue and 4 for green, so it must vanish without spilling into a
    // neighbour.
    const Case cases[] = {
        {true, 255, 255, 255, 0xFFFF},  {false, 255, 255, 255, 0x7FFF}, {true, 0, 0, 0, 0},
        {false, 0, 0, 0, 0},            {true, 255, 0, 0, 0xF800},      {false, 255, 0, 0, 0x7C00},
        {true, 0, 255, 0, 0x07E0},      {false, 0, 255, 0, 0x03E0},     {true, 7, 3, 7, 0},
    };
    for (const Case& c : cases) {
        const PixelShifts s = pixelShifts(c.is565);
        EXPECT_EQ(packPixel(c.r, c.g, c.b, s), c.pixel);
    }
}

TEST(Display, ReadsThePixelFormatOfEitherScreen)
{
    for (platform::ScreenFormat format : {platform::ScreenFormat::RGB565, platform::ScreenFormat::RGB555}) {
        platform::HeadlessOptions options;
        options.format = format;
        DisplayHarness harness(options);
        const Display& d = *harness.display;
        const bool is565 = format == platform::ScreenFormat::RGB565;
        EXPECT_EQ(d.is565, is565);
        EXPECT_EQ(d.shifts().redShift, is565 ? 8u : 7u);
        EXPECT_EQ(d.shifts().greenShift, is565 ? 3u : 2u);
        EXPECT_EQ(d.shifts().greenMask, is565 ? 0xFCu : 0xF8u);
        EXPECT_EQ(d.pitchPixels, 320);
        EXPECT_EQ(d.seconds, 0.0f);
    }
}

TEST(Display, TreatsAnUnknownLayoutAsRgb555)
{
    DisplayHarness harness;
    Display& d = *harness.display;
    // A primary surface whose masks are all zero: every lowest bit counts as 0.
    IDirectDrawSurface7* real = d.primary;
    IDirectDrawSurface7 odd(d.directDraw, 4, 4, 8, rgbPixelFormat(16, 0, 0, 0, 0), {});
    d.primary = &odd;
    d.readPixelFormat();
    EXPECT_FALSE(d.is565);
    EXPECT_EQ(d.shifts().redShift, 7u);
    EXPECT_EQ(d.shifts().greenShift, 2u);
    EXPECT_EQ(d.shifts().greenMask, 0xF8u);
    // `odd` is destroyed before `harness`, which would otherwise be left pointing at a dead
    // surface.
    d.primary = real;
}

TEST(Display, MeasuresAWiderPitchOnce)
{
    platform::HeadlessOptions options;
    // In bytes: 704 / 2 = 352 pixels a row, 32 more than are visible.
    options.pitch = 704;
    DisplayHarness harness(options);
    EXPECT_EQ(harness.display->pitchPixels, 352);
}

TEST(Stopwatch, CountsAcrossAWrapOfTheTickCount)
{
    platform::HeadlessOptions options;
    // The count starts 501 ms before it wraps. 120 frames add 2000 ms, leaving it at 1499, yet the
    // elapsed time must still be 2000.
    options.tickBase = 0xFFFFFFFFu - 500;
    platform::HeadlessBackend backend(options);
    platform::setBackend(&backend);
    Stopwatch clock;
    clock.reset();
    const uint8_t pixels[2] = {};
    for (int frame = 0; frame < 120; ++frame)
        backend.present({pixels, 1, 1, 2, platform::ScreenFormat::RGB565});
    EXPECT_LT(GetTickCount(), 2000u);  // wrapped
    EXPECT_EQ(clock.elapsed(), 2000u);
    platform::setBackend(nullptr);
}

TEST(Display, PresentSetsSecondsFromTheClock)
{
    platform::HeadlessOptions options;
    options.fps = 50;
    DisplayHarness harness(options);
    harness.display->clock.reset();
    for (int frame = 0; frame < 75; ++frame)
        harness.display->present();
    // Written as a product because the comparison is exact: in float it rounds to the value just
    // above 1.5.
    EXPECT_EQ(harness.display->seconds, 1500.0f * 0.001f);
}

TEST(InitMaterial, ZeroesAllButDiffuseAndAmbient)
{
    D3DMATERIAL7 material;
    // Fills the struct with non-zero bytes, so that a field `initMaterial` leaves unwritten fails
    // the zero checks below.
    std::memset(&material, 0xAB, sizeof material);
    initMaterial(material, 0.25f, 0.5f, 0.75f, 1.0f);
    for (const D3DCOLORVALUE& c : {material.dcvDiffuse, material.dcvAmbient}) {
        EXPECT_EQ(c.r, 0.25f);
        EXPECT_EQ(c.g, 0.5f);
        EXPECT_EQ(c.b, 0.75f);
        EXPECT_EQ(c.a, 1.0f);
    }
    for (const D3DCOLORVALUE& c : {material.dcvSpecular, material.dcvEmissive})
        EXPECT_EQ(c.r + c.g + c.b + c.a, 0.0f);
    EXPECT_EQ(material.dvPower, 0.0f);
}
