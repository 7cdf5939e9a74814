/*
 * Runs Segment3 on a headless display in both 16-bit screen formats and compares its fields and
 * pixels with values worked out by hand. A fixture writes a pack of flat-colour images, then loads
 * and starts the segment, so a pixel's colour tells which layer was drawn there. Tests of timing
 * set the harness clock and render, while the clipping test calls the draw methods directly on a
 * canvas that takes the place of the segment's target. Timed renders need the first frame behind
 * them, because that frame is black and restarts local time.
 */
#include "segments/segment3.h"
#include "segments/show_random.h"
#include "tests/support/show_harness.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb wallColour {200, 40, 40};
constexpr Rgb panelColour {40, 200, 40};
constexpr Rgb logoColour {40, 40, 200};
// One blue step below white in either format (30 of 31 after packing), so it catches a colour key
// test that is not exact.
constexpr Rgb nearWhite {255, 250, 240};  // 0xFFDE on RGB565, 0x7FFE on RGB555

// Frame 0 is pure white (all colour key), frame 1 near-white, the rest flat colours that
// tell the frames apart.
Rgb frameColour(int i)
{
    if (i == 0)
        return {255, 255, 255};
    if (i == 1)
        return nearWhite;
    // The casts stay in byte range while i is at most 85 for red (255) and 100 for blue (0); a
    // longer animation would wrap.
    return {static_cast<uint8_t>(i * 3), 120, static_cast<uint8_t>(200 - i * 2)};
}

std::string frameName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "TUBLO%04d.JPG", i);
    return name;
}

platform::HeadlessOptions screen(platform::ScreenFormat format)
{
    platform::HeadlessOptions o;
    o.format = format;
    return o;
}

// Members are built in the order folder, harness, segment and destroyed in reverse, so the segment
// goes before the display it points to. The constructor writes the pack and sets the display
// before load, and zeroes the clock before start.
struct Fixture {
    explicit Fixture(platform::ScreenFormat format) : folder(currentTestName()), harness(screen(format))
    {
        PackContents entries {
            {"MUR.JPG", exactFlatJpeg(320, 240, wallColour.r, wallColour.g, wallColour.b)},
            {"PANNEAU.JPG", exactFlatJpeg(200, 240, panelColour.r, panelColour.g, panelColour.b)},
            {"LOGO.JPG", exactFlatJpeg(44, 22, logoColour.r, logoColour.g, logoColour.b)},
            {"KORVELINS.JPG", exactFlatJpeg(64, 64, 0, 0, 0)},
        };
        for (int i = 0; i < SEGMENT3_FRAME_COUNT; ++i) {
            const Rgb c = frameColour(i);
            entries[frameName(i)] = exactFlatJpeg(200, 240, c.r, c.g, c.b);
        }
        writeTestPack("datas.pac", entries);
        segment.display = harness.display;
        segment.load();
        harness.setSeconds(0.0f);
        segment.start();
    }
    uint16_t pack(Rgb c) const { return harness.display->pack(c.r, c.g, c.b); }
    // Renders the first frame, then takes local time as the show time.
    void firstFrame()
    {
        // This render sets startTime to the clock's value at its end. Overwriting it with 0 makes
        // the t given to renderAt equal to local time; without this call first, renderAt would
        // only produce the black frame.
        segment.render();
        segment.startTime = 0.0f;
    }
    void renderAt(float t)
    {
        harness.setSeconds(t);
        segment.render();
    }

    ScratchDirectory folder;
    DisplayHarness harness;
    Segment3 segment;
};

// A frame of its own for the blits: 320x240, pitch 320, filled with a marker.
struct Canvas {
    // The segment keeps a raw pointer into this vector, so the canvas must outlive any drawing and
    // target must be replaced or cleared afterwards.
    explicit Canvas(Segment3& segment) : pixels(320 * 240, marker)
    {
        segment.target = {pixels.data(), 320, 1};
    }
    uint16_t at(int x, int y) const { return pixels[y * 320 + x]; }
    static constexpr uint16_t marker = 0x1234;
    std::vector<uint16_t> pixels;
};

class Segment3Frames : public testing::TestWithParam<platform::ScreenFormat> {};

}  // namespace

TEST_P(Segment3Frames, FirstFrameIsBlackAndLocalTimeRestartsAfterIt)
{
    Fixture f(GetParam());
    EXPECT_EQ(f.segment.colourKey, f.harness.display->is565 ? 0xFFFF : 0x7FFF);
    f.segment.render();
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(f.harness.pixel(x, y), 0) << x << "," << y;
    // The fixture set the clock to 0, so a positive value shows it has moved on, and startTime
    // must hold that later value rather than 0.
    EXPECT_GT(f.harness.display->seconds, 0.0f);
    EXPECT_EQ(f.segment.startTime, f.harness.display->seconds);
    EXPECT_EQ(f.segment.renderCount, 1);
    const float restarted = f.segment.startTime;
    // Only the first render may restart local time; a second one must leave startTime alone.
    f.segment.render();
    EXPECT_EQ(f.segment.startTime, restarted);
}

struct BlitCase {
    const char* what;
    int x;
    int firstColumn, lastColumn;  // screen columns written, inclusive; first > last: none
    int firstRow, lastRow;        // screen rows
};

TEST_P(Segment3Frames, BlitsClipToTheScreenAndSkipTheColourKey)
{
    Fixture f(GetParam());
    const BlitCase cases[] = {
        {"frame", 200, 200, 319, 58, 214}, {"frame", -150, 0, 49, 58, 214}, {"frame", -200, 1, 0, 0, 0},
        {"frame", 320, 1, 0, 0, 0},        {"wall", 0, 0, 319, 35, 184},    {"wall", 320, 1, 0, 0, 0},
        {"wall", -300, 0, 19, 35, 184},    {"panel", 250, 250, 319, 114, 237},
    };
    for (const BlitCase& c : cases) {
        Canvas canvas(f.segment);
        // drawFrame takes its picture from frameIndex, set here by hand since no render runs.
        // Frame 7 is neither white nor near-white, so its whole rectangle must appear.
        f.segment.frameIndex = 7;
        const std::string what = c.what;
        uint16_t colour = 0;
        if (what == "frame") {
            f.segment.drawFrame(c.x, 40);
            colour = f.pack(frameColour(7));
        } else if (what == "wall") {
            f.segment.drawWall(c.x, 0);
            colour = f.pack(wallColour);
        } else {
            f.segment.drawPanel(c.x, 40);
            colour = f.pack(panelColour);
        }
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                // With firstColumn 1 and lastColumn 0 this is false everywhere, so an off-screen
                // blit must leave the whole canvas at the marker. A frame 200 wide at x = -150
                // leaves columns 0 to 49.
                const bool inside = x >= c.firstColumn && x <= c.lastColumn && y >= c.firstRow && y <= c.lastRow;
                ASSERT_EQ(canvas.at(x, y), inside ? colour : Canvas::marker) << what << " x " << c.x << " at " << x << "," << y;
            }
        }
    }

    for (int frame : {0, 1}) {
        Canvas canvas(f.segment);
        f.segment.frameIndex = frame;
        f.segment.drawFrame(0, 40);
        const uint16_t drawn = frame == 0 ? Canvas::marker : f.pack(nearWhite);
        EXPECT_EQ(canvas.at(100, 100), drawn) << frame;
    }
    // The last canvas is destroyed by now, so target would otherwise point into freed pixels.
    f.segment.target = {};
}

TEST_P(Segment3Frames, AnimationLogoAndOverlayFollowLocalTime)
{
    Fixture f(GetParam());
    f.firstFrame();
    const uint16_t logo = f.pack(logoColour);

    // The three indices fit trunc(15 x t) mod 76: 150 gives 74, 180 gives 28 and 217 gives 65.
    f.renderAt(10.0f);
    EXPECT_EQ(f.segment.frameIndex, 74);
    f.renderAt(12.0f);
    EXPECT_EQ(f.segment.frameIndex, 28);
    f.renderAt(14.5f);
    EXPECT_EQ(f.segment.frameIndex, 65);
    EXPECT_FALSE(f.segment.logoShown);
    f.renderAt(14.6f);
    EXPECT_TRUE(f.segment.logoShown);
    EXPECT_EQ(f.harness.pixel(150, 130), logo) << "no sprite over the logo yet";

    // From 15 s on: four draws per frame, the overlay's alpha rising by 0.125 a second.
    uint32_t before = showRandomState();
    f.renderAt(14.9f);
    EXPECT_EQ(showRandomState(), before);
    f.renderAt(17.0f);
    // Advances the saved state by four draws, so one draw more or fewer in the render makes the
    // comparison fail.
    for (int i = 0; i < 4; ++i)
        nextRandom(before);
    EXPECT_EQ(showRandomState(), before);
    IDirectDrawSurface7* overlay = f.segment.overlay->surface;
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->pixels()[3], 63);  // trunc(0.25 x 255)
    // The sprite at x = 55 + 2 x 57 = 169 covers the logo's right part; the logo lies under it.
    EXPECT_EQ(f.segment.framesX, 169);
    // The sprite, 200 wide from x = 169, spans both points, while x = 250 is clear of the 44 wide
    // logo. Equal pixels therefore mean the sprite is what shows at 175.
    EXPECT_EQ(f.harness.pixel(175, 130), f.harness.pixel(250, 130));
    EXPECT_NE(f.harness.pixel(175, 130), logo);

    f.renderAt(19.0f);
    EXPECT_EQ(f.harness.pixel(175, 130), logo) << "on top after 18 s";
    EXPECT_NE(f.harness.pixel(250, 130), logo);
    // Eight seconds after 15 s the alpha is 8 x 0.125 = 1, hence 255; at 23.1 s it would be
    // 1.0125, so the old value stays.
    f.renderAt(23.0f);
    EXPECT_EQ(overlay->pixels()[3], 255);
    f.renderAt(23.1f);
    EXPECT_EQ(overlay->pixels()[3], 255) << "unchanged once it would pass 1";
}

TEST_P(Segment3Frames, SlidesOverWhite)
{
    Fixture f(GetParam());
    f.firstFrame();
    const uint16_t white = f.pack({255, 255, 255});
    f.renderAt(1.0f);
    for (int y = 0; y < 240; y += 7)
        for (int x = 0; x < 320; x += 7)
            ASSERT_EQ(f.harness.pixel(x, y), f.harness.display->pack(102, 102, 102));
    // The 3.9 is 6.4 - 2.5: at 2.5 s the sprite stands at -200, just off the left edge.
    f.renderAt(6.4f);
    EXPECT_EQ(f.segment.framesX, 48);  // trunc(3.9 x 63.75 - 200)
    EXPECT_EQ(f.segment.frameIndex, 6);
    f.renderAt(9.0f);
    // Wall at 115 (rows 35..184), sprite frame 6 at 48 (rows 58..214), panel at 80 (rows
    // 114..237) drawn last, white elsewhere.
    EXPECT_EQ(f.segment.wallX, 115);
    EXPECT_EQ(f.segment.framesX, 48);
    EXPECT_EQ(f.segment.panelX, 80);
    // Several points straddle an edge: 115 and 114 for the wall, 48 and 47 for the sprite, 279 and
    // 280 for the panel, which ends at 80 + 200 - 1. Point (100, 200) lies in both sprite and
    // panel, so it checks the drawing order.
    const struct {
        int x, y;
        uint16_t colour;
    } points[] = {{300, 100, f.pack(wallColour)}, {115, 35, f.pack(wallColour)}, {114, 35, white},
                  {100, 80, f.pack(frameColour(6))}, {48, 58, f.pack(frameColour(6))}, {47, 58, white},
                  {100, 200, f.pack(panelColour)}, {279, 237, f.pack(panelColour)}, {280, 237, white},
                  {10, 20, white},           {300, 230, white}, {20, 100, white}};
    for (const auto& p : points)
        EXPECT_EQ(f.harness.pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
}

INSTANTIATE_TEST_SUITE_P(Screens, Segment3Frames,
                         testing::Values(platform::ScreenFormat::RGB565, platform::ScreenFormat::RGB555));
