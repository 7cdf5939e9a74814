// The device's pixel rules, frame by frame: coverage, texturing, colour, blending, dither,
// culling and wireframe, on both screen formats.
#include "tests/platform/d3d/device_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace devicetest {
namespace {

using platform::ScreenFormat;

class Raster : public ::testing::TestWithParam<ScreenFormat> {
protected:
    Device d {GetParam()};
    uint16_t marker() const { return 0x1234; }
    // Every pixel the last draw changed from the marker is asserted to be expected(x, y);
    // `changed` counts them.
    template <typename Expected>
    void checkChangedPixels(Expected expected, int& changed) const
    {
        changed = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                if (d.pixel(x, y) == marker())
                    continue;
                ++changed;
                ASSERT_EQ(d.pixel(x, y), expected(x, y)) << x << "," << y;
            }
    }
};

INSTANTIATE_TEST_SUITE_P(BothScreens, Raster, ::testing::Values(ScreenFormat::RGB565, ScreenFormat::RGB555),
                         [](const auto& info) { return info.param == ScreenFormat::RGB565 ? "RGB565" : "RGB555"; });

// --- reference arithmetic, written from the rules ------------------------------------------

uint32_t product(uint32_t a, uint32_t b) { return (a * b + 127) / 255; }
uint32_t widened(uint32_t level, int bits) { return bits == 5 ? (level << 3) | (level >> 2) : (level << 2) | (level >> 4); }

uint32_t ditherLevel(uint32_t v, int bits, int x, int y)
{
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const uint32_t top = (1u << bits) - 1;
    uint32_t c = 0;
    while (c < top && widened(c + 1, bits) <= v)
        ++c;
    if (v == widened(c, bits) || c == top)
        return c;
    const uint32_t d = bayer[y & 3][x & 3];
    return 32 * (v - widened(c, bits)) > (2 * d + 1) * (widened(c + 1, bits) - widened(c, bits)) ? c + 1 : c;
}

// --- coverage ----------------------------------------------------------------------------

TEST_P(Raster, ScreenRectanglesCoverExactlyTheirPixels)
{
    struct Case {
        float x0, y0, x1, y1;
    };
    const Case cases[] = {{0, 0, 320, 240}, {10, 20, 11, 21}, {10.5f, 20.25f, 100.5f, 50.75f},
                          {37.45f, 3.01f, 352.7f, 260.3f}, {-30, -8.5f, 5, 4}, {99.999f, 0.001f, 100.001f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1);
        d.fillFrame(marker());
        d.draw(rectangle(c.x0, c.y0, c.x1, c.y1, 0xFFFF0000));
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                ASSERT_EQ(d.pixel(x, y), inside ? d.packTop(255, 0, 0) : marker()) << x << "," << y;
            }
    }
}

TEST_P(Raster, TrianglesSharingAnEdgeWriteEachOfItsPixelsOnce)
{
    // Additive blending: a pixel written twice would show twice the colour.
    d.setBlend(D3DBLEND_ONE, D3DBLEND_ONE);
    d.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    const D3DCOLOR colour = 0xFF404040;
    const float quads[][8] = {{10.3f, 200.5f, 40.1f, 5.7f, 250.6f, 230.2f, 300.4f, 20.5f},
                              {0, 240, 0, 0, 320, 240, 320, 0},
                              {160, 239.5f, 20, 120, 300, 120, 160, 0.5f}};
    for (const auto& q : quads) {
        d.fillFrame(0);
        std::vector<ScreenVertex> strip;
        for (int i = 0; i < 4; ++i)
            strip.push_back({q[2 * i], q[2 * i + 1], 0.5f, 0.5f, colour, 0, 0, 0});
        d.draw(strip);
        int covered = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const uint16_t p = d.pixel(x, y);
                ASSERT_TRUE(p == 0 || p == d.packTop(0x40, 0x40, 0x40)) << x << "," << y;
                covered += p != 0;
            }
        // The quad's area in pixels, give or take its outline.
        const auto cross = [&](int a, int b, int c) {
            return (q[2 * b] - q[2 * a]) * (q[2 * c + 1] - q[2 * a + 1]) -
                   (q[2 * b + 1] - q[2 * a + 1]) * (q[2 * c] - q[2 * a]);
        };
        const double area = (std::fabs(cross(0, 1, 2)) + std::fabs(cross(1, 2, 3))) / 2;
        EXPECT_NEAR(covered, area, 2 * (std::fabs(q[0] - q[6]) + std::fabs(q[1] - q[7])) + 8);
    }
}

TEST_P(Raster, NothingOutsideTheViewportIsWritten)
{
    D3DVIEWPORT7 viewport {20, 30, 100, 50, 0.0f, 1.0f};
    ASSERT_EQ(d.device->SetViewport(&viewport), DD_OK);
    d.fillFrame(marker());
    d.draw(rectangle(-50, -50, 400, 300, 0xFF00FF00));
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool inside = x >= 20 && x < 120 && y >= 30 && y < 80;
            ASSERT_EQ(d.pixel(x, y), inside ? d.packTop(0, 255, 0) : marker()) << x << "," << y;
        }
    // A viewport along the bottom edge holds no pixel: blended edges across it touch nothing.
    D3DVIEWPORT7 edge {0, 240, 320, 0, 0.0f, 1.0f};
    ASSERT_EQ(d.device->SetViewport(&edge), DD_OK);
    d.setBlend(D3DBLEND_ONE, D3DBLEND_ONE);
    d.device->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME);
    d.fillFrame(marker());
    d.draw(rectangle(-50, 200, 400, 300, 0xFF00FF00));
    for (uint16_t pixel : d.frame())
        ASSERT_EQ(pixel, marker());
}

// --- texturing ---------------------------------------------------------------------------

// A texture whose texels hold their row (or column): each pixel shows what it sampled.
IDirectDrawSurface7* indexTexture(Device& d, int width, int height, bool byRow)
{
    const DDPIXELFORMAT layout = layoutOf(d.is565() ? "R5G6B5" : "X1R5G5B5");
    return d.makeTexture(width, height, layout,
                         byRow ? [](int, int y) { return static_cast<uint32_t>(y); }
                               : [](int x, int) { return static_cast<uint32_t>(x); });
}


TEST_P(Raster, StretchedTexturesSampleTheirTexelsExactly)
{
    // Each texel's value is its column (as an RGB565 value), so each pixel shows which texel it sampled.
    for (int width : {320, 256, 100, 640}) {
        SCOPED_TRACE(width);
        d.device->SetTexture(0, d.makeTexture(width, 3, layoutOf(d.is565() ? "R5G6B5" : "X1R5G5B5"),
                                              [](int x, int) { return static_cast<uint32_t>(x); }));
        d.draw(rectangle(0, 0, 320, 240));
        for (int y : {0, 100, 239})
            for (int x = 0; x < 320; ++x)
                ASSERT_EQ(d.pixel(x, y), x * width / 320) << x << "," << y;
    }
}

TEST_P(Raster, TexturesRepeatBeyondTheirEdges)
{
    d.device->SetTexture(0, d.makeTexture(16, 16, layoutOf("R5G6B5"),
                                          [](int x, int y) { return static_cast<uint32_t>(x + 16 * y); }));
    // u from -1 to 3 over 320 pixels: four copies of the texture across the screen.
    std::vector<ScreenVertex> strip = rectangle(0, 0, 320, 16);
    for (ScreenVertex& v : strip) {
        v.u = v.u * 4 - 1;
        v.v = v.v + 2;
    }
    d.draw(strip);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint32_t texel = (x * 64 / 320) % 16 + 16 * y;  // floor((4x/320 - 1) x 16) mod 16
            const uint32_t r = widened(texel >> 11, 5), g = widened((texel >> 5) & 63, 6), b = widened(texel & 31, 5);
            ASSERT_EQ(d.pixel(x, y), d.packTop(r, g, b)) << x << "," << y;
        }
}

TEST_P(Raster, TextureColumnsFollowScreenColumnsInThinSlantedTriangles)
{
    // u = x / 256 + repeat over a 256-texel row whose texels hold their column, v the same
    // everywhere: pixel x shows texel x mod 256, whichever repeat, though the rows' spans
    // jump far from one row to the next.
    d.device->SetTexture(0, indexTexture(d, 256, 2, false));
    d.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    const float slivers[][6] = {{0, 0, 320, 12, 310, 0}, {319, 100, 2, 107, 0, 108}, {5, 200, 300, 239, 40, 230}};
    for (const float repeat : {0.0f, -1.0f, 2.0f})
        for (const auto& q : slivers) {
            SCOPED_TRACE(testing::Message() << repeat << " " << q[0] << "," << q[1]);
            std::vector<ScreenVertex> strip;
            for (int i = 0; i < 3; ++i)
                strip.push_back({q[2 * i], q[2 * i + 1], 0.5f, 0.5f, 0xFFFFFFFF, 0, q[2 * i] / 256.0f + repeat, 0.25f});
            d.fillFrame(marker());
            d.draw(strip);
            int covered = 0;
            ASSERT_NO_FATAL_FAILURE(checkChangedPixels([](int x, int) { return x % 256; }, covered));
            EXPECT_GT(covered, 100);
        }
}

TEST_P(Raster, TexturePositionsFollowBothScreenAxesInShearedRectangles)
{
    // v the same everywhere, u = (a x + b y) / 256 over a 256-texel row whose texels hold their
    // column: pixel (x, y) shows texel floor(a x + b y) mod 256, with u changing down the rows too.
    d.device->SetTexture(0, indexTexture(d, 256, 2, false));
    const float planes[][2] = {{1.25f, 1.25f}, {0.5f, -2.0f}, {-1.0f, 0.75f}};
    for (const auto& p : planes) {
        SCOPED_TRACE(testing::Message() << p[0] << " " << p[1]);
        std::vector<ScreenVertex> strip = rectangle(10, 20, 300, 220);
        for (ScreenVertex& v : strip) {
            v.u = (p[0] * v.x + p[1] * v.y) / 256.0f;
            v.v = 0.25f;
        }
        d.draw(strip);
        for (int y = 20; y < 220; ++y)
            for (int x = 10; x < 300; ++x) {
                const int texel = static_cast<int>(std::floor(double(p[0]) * x + double(p[1]) * y));
                ASSERT_EQ(d.pixel(x, y), (texel % 256 + 256) % 256) << x << "," << y;
            }
    }
}

TEST_P(Raster, TextureFormatsAreWidenedByRepeatingTopBits)
{
    struct Case {
        const char* layout;
        uint32_t texel;
        uint32_t r, g, b;
    };
    const Case cases[] = {
        {"R5G6B5", 0x8A51, widened(0x11, 5), widened(0x12, 6), widened(0x11, 5)},
        {"X1R5G5B5", 0x4631, widened(0x11, 5), widened(0x11, 5), widened(0x11, 5)},
        {"A1R5G5B5", 0xC631, widened(0x11, 5), widened(0x11, 5), widened(0x11, 5)},
        {"X8R8G8B8", 0x00C08040, 0xC0, 0x80, 0x40},
        {"A8R8G8B8", 0x7FC08040, 0xC0, 0x80, 0x40},
    };
    // Modulating with a grey diffuse colour shows the widened 8-bit values, not only their top bits.
    const D3DCOLOR grey = 0xFF808080;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        static uint32_t texel;
        texel = c.texel;
        d.device->SetTexture(0, d.makeTexture(4, 4, layoutOf(c.layout), [](int, int) { return texel; }));
        d.draw(rectangle(0, 0, 8, 8, grey));
        EXPECT_EQ(d.pixel(3, 3), d.packTop(product(c.r, 0x80), product(c.g, 0x80), product(c.b, 0x80)));
    }
}

TEST_P(Raster, EverySixteenBitTexelIsWidened)
{
    // All 65536 values of a 256 x 256 texture, a quarter at a time at 1:1, modulated with grey
    // so that the widened low bits show.
    struct Case {
        const char* layout;
        int shifts[4];  // alpha, red, green, blue
        int bits[4];
    };
    const Case cases[] = {{"R5G6B5", {0, 11, 5, 0}, {0, 5, 6, 5}},
                          {"X1R5G5B5", {0, 10, 5, 0}, {0, 5, 5, 5}},
                          {"A1R5G5B5", {15, 10, 5, 0}, {1, 5, 5, 5}},
                          {"A4R4G4B4", {12, 8, 4, 0}, {4, 4, 4, 4}}};
    const auto widen = [](uint32_t value, int bits) {
        return bits == 1 ? value * 255 : bits == 4 ? value * 17 : widened(value, bits);
    };
    d.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        d.device->SetTexture(0, d.makeTexture(256, 256, layoutOf(c.layout),
                                              [](int x, int y) { return static_cast<uint32_t>(y * 256 + x); }));
        for (int quarter = 0; quarter < 4; ++quarter) {
            std::vector<ScreenVertex> strip = rectangle(0, 0, 256, 64, 0xFF808080);
            for (ScreenVertex& v : strip)
                v.v = (quarter + v.v) / 4;
            d.draw(strip);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 256; ++x) {
                    const uint32_t texel = (quarter * 64 + y) * 256 + x;
                    uint32_t channel[4];
                    for (int i = 0; i < 4; ++i)
                        channel[i] = c.bits[i] ? widen((texel >> c.shifts[i]) & ((1u << c.bits[i]) - 1), c.bits[i]) : 255;
                    ASSERT_EQ(d.pixel(x, y), d.packTop(product(channel[1], 0x80), product(channel[2], 0x80),
                                                       product(channel[3], 0x80)))
                        << std::hex << texel;
                }
        }
    }
}

TEST_P(Raster, PerspectiveCorrectInterpolationOfScreenVertices)
{
    // The right edge lies four times as far away as the left one: 1/w and u/w are linear in x.
    // u runs from -1 to 3, so the texture repeats four times, once and more beyond its edges;
    // on sides of powers of two and others alike.
    const auto u = [](double f) { return (-1.0 + 1.75 * f) / (1.0 - 0.75 * f); };
    const auto column = [&](float x, float y) {
        const float f = x / 320.0f;
        return ScreenVertex {x, y, 0.5f, 1.0f - 0.75f * f, 0xFFFFFFFF, 0, static_cast<float>(u(f)), 0.5f};
    };
    for (const int side : {64, 48}) {
        d.device->SetTexture(0, d.makeTexture(side, 1, layoutOf(d.is565() ? "R5G6B5" : "X1R5G5B5"),
                                              [](int x, int) { return static_cast<uint32_t>(x); }));
        // One rectangle, and the same as a strip of columns a few pixels wide (every span short).
        for (const float width : {320.0f, 3.0f}) {
            SCOPED_TRACE(testing::Message() << side << " texels, columns of " << width);
            std::vector<ScreenVertex> strip;
            for (float x = 0.0f; x < 320.0f + width / 2; x += width) {
                strip.push_back(column(std::min(x, 320.0f), 4.0f));
                strip.push_back(column(std::min(x, 320.0f), 0.0f));
            }
            d.fillFrame(marker());
            d.draw(strip);
            for (int x = 0; x < 320; ++x) {
                const double s = u(x / 320.0) * side;
                if (std::fabs(s - std::round(s)) < 0.01)
                    continue;  // too close to a texel boundary to pin
                const int texel = static_cast<int>(std::floor(s));
                ASSERT_EQ(d.pixel(x, 2), (texel % side + side) % side) << x;
            }
        }
    }
}

// Whole texel positions under perspective: each case draws with rhw differing from vertex to
// vertex, where single-precision division lands a rounding error below the whole number.
struct WholeCase {
    const char* name;
    float x[3], y[3], rhw[3];
};
const WholeCase wholeCases[] = {
    {"wide", {5, 300, 40}, {10, 30, 230}, {1.0f, 0.3f, 0.11f}},
    {"narrow", {100, 104, 101}, {5, 200, 220}, {0.9f, 0.05f, 0.45f}},
    {"small", {50, 61, 53}, {50, 54, 62}, {0.013f, 0.0071f, 0.0093f}},
    {"tilted", {310, 2, 160}, {235, 120, 3}, {0.02f, 0.5f, 0.137f}},
};

TEST_P(Raster, WholeTexturePositionsInPerspectiveTrianglesSampleTheirTexel)
{
    // v = 0.875 at every vertex of a 64-row texture: row 56 in every pixel, u anything.
    d.device->SetTexture(0, indexTexture(d, 4, 64, true));
    d.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    for (const WholeCase& c : wholeCases) {
        SCOPED_TRACE(c.name);
        std::vector<ScreenVertex> strip;
        for (int i = 0; i < 3; ++i)
            strip.push_back({c.x[i], c.y[i], 0.5f, c.rhw[i], 0xFFFFFFFF, 0, 0.37f * i - 0.2f, 0.875f});
        d.fillFrame(marker());
        d.draw(strip);
        int covered = 0;
        ASSERT_NO_FATAL_FAILURE(checkChangedPixels([](int, int) { return 56; }, covered));
        EXPECT_GT(covered, 20);
    }
}

TEST_P(Raster, WholeTexturePositionsAlongPerspectiveLinesSampleTheirTexel)
{
    // u = 0.875 at every vertex of a 64-column texture: column 56 along every edge.
    d.device->SetTexture(0, indexTexture(d, 64, 4, false));
    d.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    d.device->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME);
    for (const WholeCase& c : wholeCases) {
        SCOPED_TRACE(c.name);
        std::vector<ScreenVertex> strip;
        for (int i = 0; i < 3; ++i)
            strip.push_back({c.x[i], c.y[i], 0.5f, c.rhw[i], 0xFFFFFFFF, 0, 0.875f, 0.29f * i + 0.1f});
        d.fillFrame(marker());
        d.draw(strip);
        int drawn = 0;
        ASSERT_NO_FATAL_FAILURE(checkChangedPixels([](int, int) { return 56; }, drawn));
        EXPECT_GT(drawn, 15);
    }
}

TEST_P(Raster, LinesCrossingTheViewportKeepExactlyTheirPixelsInsideIt)
{
    // Edges leave the viewport across its sides on their minor axis (the top for the shallow
    // one, the left for the steep one). Unblended texels of the screen's own layout are stored
    // as they are made, blended ones go through the write pass: both leave exactly the
    // full-screen drawing's pixels inside the viewport and nothing outside.
    d.device->SetTexture(0, indexTexture(d, 64, 4, false));
    d.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    d.device->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME);
    const std::vector<ScreenVertex> triangle = {{20, 30, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0.1f, 0.5f},
                                                {310, 200, 0.5f, 0.25f, 0xFFFFFFFF, 0, 0.9f, 0.5f},
                                                {120, 235, 0.5f, 0.5f, 0xFFFFFFFF, 0, 0.5f, 0.5f}};
    d.fillFrame(marker());
    d.draw(triangle);
    const std::vector<uint16_t> whole = d.frame();
    D3DVIEWPORT7 viewport {40, 50, 150, 120, 0.0f, 1.0f};
    ASSERT_EQ(d.device->SetViewport(&viewport), DD_OK);
    for (bool blend : {false, true}) {
        SCOPED_TRACE(blend);
        if (blend)
            d.setBlend(D3DBLEND_ONE, D3DBLEND_ZERO);
        d.fillFrame(marker());
        d.draw(triangle);
        int inside = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const bool kept = x >= 40 && x < 190 && y >= 50 && y < 170;
                inside += kept && whole[y * 320 + x] != marker();
                ASSERT_EQ(d.pixel(x, y), kept ? whole[y * 320 + x] : marker()) << x << "," << y;
            }
        EXPECT_GT(inside, 150);
    }
}

TEST_P(Raster, SweepOfWholeTexturePositionsHitsEachTexelAtItsStartColumn)
{
    // Columns 0 to 256 of a strip carry u = x / 64, so u runs 0 to 4 over four repeats of a
    // 64-texel row; rhw falls from top to bottom. Pixel column x lies on its triangle's left
    // edge, where the position is exactly x texels: it shows texel x mod 64, never the one before.
    d.device->SetTexture(0, indexTexture(d, 64, 4, false));
    d.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    for (const float bottomRhw : {0.25f, 0.031f, 0.9f}) {
        SCOPED_TRACE(bottomRhw);
        std::vector<ScreenVertex> strip;
        for (int x = 0; x <= 256; ++x) {
            const float u = static_cast<float>(x) / 64.0f;
            strip.push_back({static_cast<float>(x) + 20.0f, 200.0f, 0.5f, bottomRhw, 0xFFFFFFFF, 0, u, 0.5f});
            strip.push_back({static_cast<float>(x) + 20.0f, 3.0f, 0.5f, 1.0f, 0xFFFFFFFF, 0, u, 0.5f});
        }
        d.fillFrame(marker());
        d.draw(strip);
        for (int y = 3; y < 200; ++y)
            for (int x = 0; x < 256; ++x)
                ASSERT_EQ(d.pixel(x + 20, y), x % 64) << x << "," << y;
    }
}

// --- colour and blending -----------------------------------------------------------------

TEST_P(Raster, WithoutATextureTheDiffuseColourIsDrawn)
{
    d.device->SetTexture(0, d.makeTexture(4, 4, layoutOf("R5G6B5"), [](int, int) { return 0u; }));
    d.device->SetTexture(0, nullptr);
    d.draw(rectangle(0, 0, 16, 16, 0xFF20A0E0));
    EXPECT_EQ(d.pixel(8, 8), d.packTop(0x20, 0xA0, 0xE0));
}

TEST_P(Raster, TextureTimesDiffusePlusSpecular)
{
    d.device->SetTexture(0, d.makeTexture(4, 4, layoutOf("X8R8G8B8"), [](int, int) { return 0x00C86432u; }));
    struct Case {
        bool specularOn;
        D3DCOLOR diffuse, specular;
        uint32_t r, g, b;
    };
    const Case cases[] = {
        {false, 0xFFFFFFFF, 0x00FFFFFF, 0xC8, 0x64, 0x32},
        {false, 0xFF808080, 0, product(0xC8, 0x80), product(0x64, 0x80), product(0x32, 0x80)},
        {true, 0xFF808080, 0x00A01000, 255, product(0x64, 0x80) + 0x10, product(0x32, 0x80)},
        {true, 0xFFFFFFFF, 0x00000000, 0xC8, 0x64, 0x32},
    };
    for (const Case& c : cases) {
        d.device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, c.specularOn);
        d.draw(rectangle(0, 0, 16, 16, c.diffuse, c.specular));
        EXPECT_EQ(d.pixel(5, 5), d.packTop(c.r, c.g, c.b)) << c.diffuse << " " << c.specular;
    }
}

// The frame's starting pixel and the source colour drawn over it with the given factors.
struct BlendCase {
    D3DBLEND source, destination;
    uint32_t texel;  // A8R8G8B8
    uint32_t frameR, frameG, frameB;
};

TEST_P(Raster, BlendingCombinesSourceAndFrameByTheFactors)
{
    const BlendCase cases[] = {
        // Multiply: white texels leave the frame alone, black ones blacken it.
        {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, 0xFFFFFFFF, 0xF8, 0x7C, 0x18},
        {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, 0xFF000000, 0xF8, 0x7C, 0x18},
        {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, 0xFF80C040, 0xF8, 0x7C, 0x18},
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x00C86432, 0x10, 0xF0, 0x80},
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x80C86432, 0x10, 0xF0, 0x80},
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFFC86432, 0x10, 0xF0, 0x80},
        // Additive, saturating.
        {D3DBLEND_ONE, D3DBLEND_ONE, 0xFFC86432, 0x80, 0x80, 0xF8},
        {D3DBLEND_ONE, D3DBLEND_ZERO, 0xFFC86432, 0x80, 0x80, 0xF8},
    };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << "/" << c.destination << " texel " << std::hex << c.texel);
        static uint32_t texel;
        texel = c.texel;
        d.device->SetTexture(0, d.makeTexture(2, 2, layoutOf("A8R8G8B8"), [](int, int) { return texel; }));
        d.setBlend(c.source, c.destination);
        const uint16_t start = d.packTop(c.frameR, c.frameG, c.frameB);
        d.fillFrame(start);
        d.draw(rectangle(0, 0, 8, 8));
        const Rgb f = d.levels(0, 100);  // the frame as widened, per channel
        const int greenBits = d.is565() ? 6 : 5;
        const uint32_t frame[3] = {widened(f.r, 5), widened(f.g, greenBits), widened(f.b, 5)};
        const uint32_t src[3] = {(c.texel >> 16) & 255, (c.texel >> 8) & 255, c.texel & 255};
        const uint32_t alpha = c.texel >> 24;
        const auto factor = [&](D3DBLEND b, int i) -> uint32_t {
            switch (b) {
            case D3DBLEND_ZERO:
                return 0;
            case D3DBLEND_ONE:
                return 255;
            case D3DBLEND_SRCCOLOR:
                return src[i];
            case D3DBLEND_SRCALPHA:
                return alpha;
            case D3DBLEND_INVSRCALPHA:
                return 255 - alpha;
            default:
                return 0;
            }
        };
        uint32_t out[3];
        for (int i = 0; i < 3; ++i)
            out[i] = std::min(255u, product(src[i], factor(c.source, i)) + product(frame[i], factor(c.destination, i)));
        EXPECT_EQ(d.pixel(4, 4), d.packTop(out[0], out[1], out[2]));
        if (c.texel == 0xFFFFFFFF && c.destination == D3DBLEND_SRCCOLOR) {
            EXPECT_EQ(d.pixel(4, 4), start);
        }
        if (c.texel == 0xFF000000) {
            EXPECT_EQ(d.pixel(4, 4), 0);
        }
        if (c.source == D3DBLEND_SRCALPHA && alpha == 0) {
            EXPECT_EQ(d.pixel(4, 4), start);
        }
    }
}

TEST_P(Raster, LaterTrianglesCoverAndBlendOverEarlierOnes)
{
    // A strip of A, B, C, A, B is the same small triangle three times over.
    d.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    const ScreenVertex a {10, 10, 0.5f, 0.5f, 0xFF202020, 0, 0, 0}, b {18, 10, 0.5f, 0.5f, 0xFF202020, 0, 0, 0},
                       c {10, 18, 0.5f, 0.5f, 0xFF202020, 0, 0, 0};
    d.setBlend(D3DBLEND_ONE, D3DBLEND_ONE);
    d.draw({a, b, c, a, b});
    EXPECT_EQ(d.pixel(12, 12), d.packTop(0x60, 0x60, 0x60));
    d.device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    ScreenVertex last = a;
    last.diffuse = 0xFF0000FF;
    d.draw({a, b, c, last, b});  // the third copy is blue at one corner
    EXPECT_NE(d.pixel(11, 11), d.packTop(0x20, 0x20, 0x20));
    // A wide blue triangle after the small one, in the same call (the two between are empty):
    // its long rows land over the small one's short ones.
    const ScreenVertex wide[3] = {{10, 18, 0.5f, 0.5f, 0xFF0000FF, 0, 0, 0}, {0, 0, 0.5f, 0.5f, 0xFF0000FF, 0, 0, 0},
                                  {300, 0, 0.5f, 0.5f, 0xFF0000FF, 0, 0, 0}};
    d.draw({a, b, c, wide[0], wide[1], wide[2]});
    EXPECT_EQ(d.pixel(12, 12), d.packTop(0, 0, 0xFF));
}

TEST_P(Raster, ColoursAreInterpolatedAtPixelCentres)
{
    // Red runs from 0 at x = 0 to 255 at x = 255 along the rows.
    std::vector<ScreenVertex> strip = rectangle(0, 0, 255, 4, 0xFF000000);
    strip[2].diffuse = strip[3].diffuse = 0xFFFF0000;
    d.draw(strip);
    for (int x = 0; x < 255; ++x)
        ASSERT_EQ(d.pixel(x, 1), d.packTop(static_cast<uint32_t>(x), 0, 0)) << x;
}

// --- the dither --------------------------------------------------------------------------

TEST_P(Raster, DitherLeavesExactLevelsAndSpreadsValuesBetweenThem)
{
    d.device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE);
    const int greenBits = d.is565() ? 6 : 5;
    // Every 8-bit value in each channel, drawn as an 8x8 block; checked against the rule.
    for (uint32_t v = 0; v < 256; v += 1) {
        const uint32_t r = v, g = 255 - v, b = (v * 7) & 255;
        d.draw(rectangle(0, 0, 8, 8, 0xFF000000 | r << 16 | g << 8 | b));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const Rgb expected {ditherLevel(r, 5, x, y), ditherLevel(g, greenBits, x, y), ditherLevel(b, 5, x, y)};
                ASSERT_EQ(d.levels(x, y), expected) << "v " << v << " at " << x << "," << y;
            }
    }
    // Exact levels come out unchanged everywhere.
    for (uint32_t level = 0; level < 32; ++level) {
        const uint32_t e = widened(level, 5);
        d.draw(rectangle(0, 0, 4, 4, 0xFF000000 | e << 16 | e));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                EXPECT_EQ(d.levels(x, y).r, level);
                EXPECT_EQ(d.levels(x, y).b, level);
            }
    }
}

TEST_P(Raster, WithoutDitherChannelsKeepTheirTopBits)
{
    for (uint32_t v : {0u, 7u, 8u, 130u, 252u, 255u}) {
        d.draw(rectangle(0, 0, 4, 4, 0xFF000000 | v << 16 | v << 8 | v));
        EXPECT_EQ(d.pixel(1, 2), d.packTop(v, v, v)) << v;
    }
}

// --- winding, culling, wireframe ---------------------------------------------------------

TEST_P(Raster, CullingRemovesTrianglesByTheirScreenWinding)
{
    const ScreenVertex a {20, 20, 0.5f, 0.5f, 0xFFFFFFFF, 0, 0, 0}, b {80, 20, 0.5f, 0.5f, 0xFFFFFFFF, 0, 0, 0},
                       c {20, 80, 0.5f, 0.5f, 0xFFFFFFFF, 0, 0, 0};
    struct Case {
        D3DCULL cull;
        bool clockwise;
        bool drawn;
    };
    const Case cases[] = {{D3DCULL_CCW, true, true},  {D3DCULL_CCW, false, false}, {D3DCULL_CW, true, false},
                          {D3DCULL_CW, false, true},  {D3DCULL_NONE, true, true},  {D3DCULL_NONE, false, true}};
    for (const Case& k : cases) {
        d.fillFrame(0);
        d.device->SetRenderState(D3DRENDERSTATE_CULLMODE, k.cull);
        // a, b, c runs clockwise on screen (right, then down-left).
        d.draw(k.clockwise ? std::vector {a, b, c} : std::vector {a, c, b});
        EXPECT_EQ(d.pixel(30, 30) != 0, k.drawn) << k.cull << " " << k.clockwise;
    }
    for (D3DCULL cull : {D3DCULL_CCW, D3DCULL_NONE}) {
        d.fillFrame(0);
        d.device->SetRenderState(D3DRENDERSTATE_CULLMODE, cull);
        d.draw(rectangle(0, 0, 320, 240, 0xFFFFFFFF));
        for (int y = 0; y < 240; y += 7)
            for (int x = 0; x < 320; x += 7)
                ASSERT_NE(d.pixel(x, y), 0) << x << "," << y;
    }
}

TEST_P(Raster, WireframeDrawsEachEdgeWithoutItsEndPixel)
{
    d.device->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME);
    d.fillFrame(0);
    d.draw({{10, 10, 0.5f, 0.5f, 0xFFFFFFFF, 0, 0, 0},
            {50, 10, 0.5f, 0.5f, 0xFFFFFFFF, 0, 0, 0},
            {10, 30, 0.5f, 0.5f, 0xFFFFFFFF, 0, 0, 0}});
    std::set<std::pair<int, int>> expected;
    for (int x = 10; x < 50; ++x)
        expected.insert({x, 10});  // (10,10) -> (50,10)
    for (int x = 50; x > 10; --x)
        expected.insert({x, static_cast<int>(std::floor(10 + (50 - x) * 0.5 + 0.5))});  // (50,10) -> (10,30)
    for (int y = 30; y > 10; --y)
        expected.insert({10, y});  // (10,30) -> (10,10)
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(d.pixel(x, y) != 0, expected.count({x, y}) == 1) << x << "," << y;
}

}  // namespace
}  // namespace devicetest
