#include "segments/segment4.h"

#include "show/show.h"
#include "assets/texture.h"
#include "render/render.h"
#include "scene3ds/load.h"
#include "segments/show_random.h"
#include "tests/render/test_scene.h"
#include "tests/support/show_harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint16_t white565 = 0xFFFF;

// A credits picture with dark and light tones and some pure white, so the fade's white
// test and its grey formula both show.
std::vector<uint8_t> creditPicture(int width, int height)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            // Every third 16 x 16 block along a row or a column is pure white. Elsewhere blue is
            // 90, so no pixel there counts as white; at x = 16, y = 0 the colour is (20, 0, 90).
            const bool blank = (x / 16 + y / 16) % 3 == 0;
            p[0] = blank ? 255 : static_cast<uint8_t>(x * 255 / width);
            p[1] = blank ? 255 : static_cast<uint8_t>(y * 255 / height);
            p[2] = blank ? 255 : 90;
        }
    }
    return rgb;
}

// Segment 4 on a display, with its pictures from a test pack and a scene built in code.
class Segment4Test : public testing::Test {
protected:
    // The comma operator runs writePack() before the display is built. It already assigns credit1
    // and credit2, so these must stay declared above harness, as members are constructed in the
    // order of their declaration.
    explicit Segment4Test(const platform::HeadlessOptions& options = {}, bool darkCredits = false)
        : folder(currentTestName()), harness((writePack(darkCredits), options))
    {
        segment.display = harness.display;
        IDirect3DDevice7* device = harness.display->device;
        // The textures are loaded here one by one, since segment.load() would also need the
        // scene's file in the pack.
        for (auto [texture, name] : {std::pair {&segment.dirt, "KORVELINS.JPG"}, {&segment.flash, "KORVELINS2.JPG"},
                                     {&segment.credit1, "CREDIT1.JPG"}, {&segment.credit2, "CREDIT2.JPG"}}) {
            *texture = new Texture;
            (*texture)->load(device, name, 0);
        }
        segment.scene = new Scene;
    }

    void writePack(bool darkCredits)
    {
        // White dirt: multiplying by it leaves the frame as it is.
        credit1 = creditPicture(200, 64);
        credit2 = creditPicture(240, 114);
        if (darkCredits)
            std::fill(credit1.begin(), credit1.end(), 0);
        writeTestPack("datas.pac", {{"KORVELINS.JPG", exactFlatJpeg(64, 64, 255, 255, 255)},
                                    {"KORVELINS2.JPG", exactFlatJpeg(320, 240, 255, 128, 0)},
                                    {"CREDIT1.JPG", rgbJpeg(200, 64, credit1)},
                                    {"CREDIT2.JPG", rgbJpeg(240, 114, credit2)}});
        int w, h, c;
        // JPEG loses detail, so the comparison pictures are decoded from the same encoding as went
        // into the pack, not kept as drawn.
        credit1 = decodeJpeg(rgbJpeg(200, 64, credit1), &w, &h, &c);
        credit2 = decodeJpeg(rgbJpeg(240, 114, credit2), &w, &h, &c);
    }

    // One frame at show time `now`.
    void renderAt(float now)
    {
        harness.setSeconds(now);
        segment.render();
    }

    // The textured square of the first mesh, drawn in plain white (its material has no
    // texture map), so only a wireframe copy in the credits' colours shows on white.
    Mesh& addSquareMesh()
    {
        // Call this once and before segment.start(), which prepares the vertex buffers of the
        // meshes the scene holds at that moment.
        Scene& scene = *segment.scene;
        scene.meshes = new Mesh[1];
        scene.meshCount = 1;
        scene.materials = new Material[1];
        scene.materialCount = 1;
        setMesh(scene.meshes[0], squareVertices(-1, -1, 1, 1, 10), squareTriangles, true);
        scene.meshes[0].material = &scene.materials[0];
        return scene.meshes[0];
    }

    ScratchDirectory folder;
    std::vector<uint8_t> credit1, credit2;  // as decoded
    DisplayHarness harness;
    Segment4 segment;
};

class Segment4Dark : public Segment4Test {
protected:
    Segment4Dark() : Segment4Test({}, true) {}
};

// Counts the pixels that differ from `white` in rows y0 up to but not including y1. Another colour
// can be passed: the flash test passes the flash colour and expects 0.
size_t nonWhite(const std::vector<uint16_t>& frame, int y0, int y1, uint16_t white)
{
    size_t count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < 320; ++x)
            count += frame[static_cast<size_t>(y) * 320 + x] != white;
    return count;
}

}  // namespace

TEST(Segment4Fade, LevelFollowsTheCycleAndStaysWithin255)
{
    // The first fall fits 255 x (1 - t / 5): 3 s gives 102. Between 16.5 and 18.1 s the level
    // climbs by 130, about 8 each tenth, so at 18.2 s it would pass 255 and has to be held there.
    const std::pair<float, uint32_t> cases[] = {{0.0f, 255},  {3.0f, 102}, {4.99f, 0},   {5.0f, 0},     {6.9f, 0},
                                                {8.5f, 124},  {9.99f, 248}, {10.0f, 255}, {11.0f, 174}, {13.0f, 0},
                                                {16.5f, 121}, {18.1f, 251}, {18.2f, 255}, {500.0f, 255}};
    for (auto [t, level] : cases)
        EXPECT_EQ(Segment4::fadeLevel(t), level) << t;
}

TEST_F(Segment4Test, FlashesInTheirWindowsDrawNoRandomNumbers)
{
    segment.start();
    const uint16_t flash = harness.display->pack(255, 128, 0);
    const std::pair<float, bool> cases[] = {{2.0f, true}, {2.05f, true}, {2.06f, false}, {4.55f, true},
                                            {4.56f, false}, {15.0f, true}, {15.05f, true}};
    for (auto [t, isFlash] : cases) {
        uint32_t expected = showRandomState();
        // A normal frame takes six random numbers, the first two for the credits' shake; a flash
        // frame takes none, so it must leave the generator's state alone.
        for (int i = 0; i < (isFlash ? 0 : 6); ++i)
            nextRandom(expected);
        renderAt(t);
        EXPECT_EQ(showRandomState(), expected) << t;
        EXPECT_EQ(nonWhite(harness.frame, 0, 240, flash) == 0, isFlash) << t;
        EXPECT_EQ(harness.pixel(0, 0), isFlash ? flash : white565) << t;
    }
}

class Segment4Credits : public Segment4Test, public testing::WithParamInterface<platform::ScreenFormat> {
protected:
    // Both options() and GetParam() are static, which lets them run here before any base class is
    // constructed.
    Segment4Credits() : Segment4Test(options(GetParam())) {}
    static platform::HeadlessOptions options(platform::ScreenFormat format)
    {
        platform::HeadlessOptions o;
        o.format = format;
        return o;
    }
};

TEST_P(Segment4Credits, PictureShakesAndFadesPixelByPixel)
{
    const Display& display = *harness.display;
    const uint16_t white = display.pack(255, 255, 255);
    segment.start();
    for (const float t : {0.0f, 3.0f, 6.0f, 8.5f, 9.9f, 10.0f, 11.0f, 13.5f, 16.5f, 17.9f}) {
        uint32_t state = showRandomState();
        // Same order as the segment: the first draw shifts the picture by 0 or 1 column, the
        // second by 0 to 3 rows.
        const int a = static_cast<int>(nextRandom(state) % 2);
        const int b = static_cast<int>(nextRandom(state) % 4);
        renderAt(t);
        const bool first = t < 10.0f;
        const int x0 = (first ? 60 : 40) + a, y0 = (first ? 140 : 120) + b;
        const int w = first ? 200 : 240, h = first ? 64 : 114;
        const std::vector<uint8_t>& picture = first ? credit1 : credit2;
        const uint32_t level = Segment4::fadeLevel(t);
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                uint16_t expected = white;
                if (x >= x0 && x < x0 + w && y >= y0 && y < y0 + h) {
                    const uint8_t* p = &picture[(static_cast<size_t>(y - y0) * w + (x - x0)) * 3];
                    expected = display.pack(p[0], p[1], p[2]);
                }
                // The fade works on a fixed rectangle, 40..279 by 120..237, that does not shake
                // with the picture. The second picture is 240 wide, so with a = 1 its last column
                // is 280 and stays unfaded. White pixels are passed over.
                if (x >= 40 && x < 280 && y >= 120 && y < 238 && expected != white) {
                    // Only the red channel is read, and the result goes to all three, so the faded
                    // picture is grey. Red 200 at level 102 gives 200 + (55 x 102 >> 8) = 221.
                    const uint32_t c = (expected >> display.shifts().redShift) & 0xF8;
                    const uint32_t v = c + (((255 - c) * level) >> 8);
                    // At level 255 any c gives 254, which still packs to full white.
                    ASSERT_LT(v, 255u);
                    expected = display.pack(v, v, v);
                }
                ASSERT_EQ(harness.pixel(x, y), expected) << "t " << t << " at " << x << "," << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, Segment4Credits,
                         testing::Values(platform::ScreenFormat::RGB565, platform::ScreenFormat::RGB555));

TEST_F(Segment4Dark, WireframeCopyInItsWindowsAndFrom9Point6On)
{
    addSquareMesh();
    segment.start();
    // u, the time since the start, is set apart from the cycle's t of about 3 (no flash).
    const std::pair<float, bool> cases[] = {{4.69f, false}, {4.7f, true},  {4.75f, true}, {4.8f, false},
                                            {7.95f, true},  {9.5f, true},  {9.55f, false}, {9.59f, false},
                                            {9.6f, true},   {30.0f, true}};
    for (auto [u, copy] : cases) {
        segment.cycleStart = u - 3.0f;
        segment.ghostStart = 0.0f;
        renderAt(u);
        // Above the credits only the enlarged copy can leave marks.
        EXPECT_EQ(nonWhite(harness.frame, 0, 110, white565) > 100, copy) << u;
        // Together with the check above: a due copy must leave over 100 marks, and without one
        // there must be none at all, so a few stray pixels fail too.
        EXPECT_EQ(nonWhite(harness.frame, 0, 110, white565) == 0, !copy) << u;
    }
    // The last case drew the copy, so a wireframe fill mode left set would show here.
    DWORD fill = 0;
    harness.display->device->GetRenderState(D3DRENDERSTATE_FILLMODE, &fill);
    EXPECT_EQ(fill, DWORD {D3DFILL_SOLID});
}

TEST_F(Segment4Dark, WithoutMeshesOrCameraNothingButTheCreditsIsDrawnAndTheViewStays)
{
    segment.start();
    D3DMATRIX view {};
    // Twice the identity, so that a view matrix written by the renderer, even a plain identity,
    // would be noticed.
    view.m[0][0] = view.m[1][1] = view.m[2][2] = view.m[3][3] = 2.0f;
    harness.display->device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    segment.scene->endFrame = 100;
    renderAt(12.0f);  // u past 9.6: the copy is due but has nothing to draw
    renderAt(13.5f);
    D3DMATRIX after;
    harness.display->device->GetTransform(D3DTRANSFORMSTATE_VIEW, &after);
    EXPECT_EQ(std::memcmp(&after, &view, sizeof view), 0);
    EXPECT_EQ(nonWhite(harness.frame, 0, 110, white565), 0u);
}

TEST_F(Segment4Dark, AFailedLockLeavesTheCreditsUnfaded)
{
    segment.start();
    renderAt(0.5f);  // L = 229: dark credits lifted almost to white
    EXPECT_GT(harness.pixel(160, 150), 0xC000);
    DDSURFACEDESC2 desc {};
    desc.dwSize = sizeof desc;
    // The test holds the lock itself, so the segment's own attempt during render() fails.
    // DirectDraw needs dwSize filled in before the call.
    ASSERT_EQ(harness.display->backBuffer->Lock(nullptr, &desc, 0, nullptr), DD_OK);
    harness.setSeconds(1.0f);
    segment.render();
    harness.display->backBuffer->Unlock(nullptr);
    const std::vector<uint16_t> frame = backBufferPixels(*harness.display);  // the flip was refused too
    EXPECT_EQ(frame[150 * 320 + 160], 0u);
}

TEST_F(Segment4Test, AnimationLoopsFromFrame60AndShortScenesKeepTheirLastPose)
{
    struct Step {
        float now;
        bool posed;
        float frame, animationStart;
    };
    struct Case {
        uint32_t endFrame;
        std::vector<Step> steps;
    };
    // Time runs at 24 frames a second. At 4.3 s the frame would be 103.2, past the end of 100, so
    // it goes back to 60 and the start becomes 4.3 - 60 / 24 = 1.8. Reaching the end exactly also
    // loops, as 100 s x 24 = 2400 shows. With an end of 60 or less the loop lands on or past the
    // end, and after that the mesh is no longer posed.
    const Case cases[] = {
        {100, {{1.0f, true, 24.0f, 0.0f}, {4.3f, true, 60.0f, 1.8f}, {5.0f, true, 76.8f, 1.8f}}},
        {2400, {{100.0f, true, 60.0f, 97.5f}, {100.5f, true, 72.0f, 97.5f}}},
        {60, {{1.5f, true, 36.0f, 0.0f}, {3.0f, true, 60.0f, 0.5f}, {3.5f, false, 60.0f, 1.0f}}},
        {0, {{0.5f, false, 60.0f, -2.0f}, {1.0f, false, 60.0f, -1.5f}}},
    };
    Mesh& mesh = addSquareMesh();
    Scene& scene = *segment.scene;
    scene.nodes = new SceneNode[1];
    scene.nodeCount = 1;
    scene.nodes[0].kind = NodeKind::ObjectNode;
    scene.nodes[0].mesh = &mesh;
    scene.nodes[0].positionTrack.count = 1;
    scene.nodes[0].positionTrack.keys = new PositionKey[1];
    scene.nodes[0].positionTrack.keys[0].frame = 0;
    scene.nodes[0].positionTrack.keys[0].value = {1, 2, 3};
    segment.start();
    for (const Case& c : cases) {
        scene.endFrame = c.endFrame;
        // One segment serves all cases, so the state that the case before left behind is reset.
        segment.frame = 0.0f;
        segment.animationStart = segment.cycleStart = segment.ghostStart = 0.0f;
        for (const Step& s : c.steps) {
            // A position that no key gives, so x = 1 afterwards proves that this render posed the
            // mesh.
            mesh.position = {-7, -7, -7};
            renderAt(s.now);
            EXPECT_EQ(mesh.position.x == 1.0f, s.posed) << c.endFrame << " at " << s.now;
            EXPECT_FLOAT_EQ(segment.frame, s.frame) << c.endFrame << " at " << s.now;
            EXPECT_FLOAT_EQ(segment.animationStart, s.animationStart) << c.endFrame << " at " << s.now;
        }
    }
}

TEST(Segment4Load, TheStandInSceneLoadsWithItsTexturesAndDraws)
{
    ScratchDirectory folder(currentTestName());
    ASSERT_EQ(std::system((std::string(VESK_BIN_DIR) + "/vesk-makedata . >/dev/null").c_str()), 0);
    DisplayHarness harness;
    Segment4 segment;
    segment.display = harness.display;
    segment.load();
    ASSERT_NE(segment.scene, nullptr);
    const Scene& scene = *segment.scene;
    ASSERT_GT(scene.meshCount, 0u);
    ASSERT_GT(scene.cameraCount, 0u);
    EXPECT_GT(scene.endFrame, 60u);
    for (Texture* texture : {segment.dirt, segment.flash, segment.credit1, segment.credit2})
        EXPECT_NE(texture->surface, nullptr);
    for (uint32_t i = 0; i < scene.meshCount; ++i) {
        const Mesh& mesh = scene.meshes[i];
        if (mesh.hasTexCoords == 1 && mesh.material && (mesh.material->flags & MaterialFlags::TextureMap)) {
            EXPECT_NE(mesh.material->texture->surface, nullptr) << mesh.name;
        }
    }
    segment.start();
    for (uint32_t i = 0; i < scene.meshCount; ++i)
        EXPECT_NE(scene.meshes[i].processedVertexBuffer, nullptr) << scene.meshes[i].name;
    harness.setSeconds(3.0f);
    segment.render();
    EXPECT_GT(nonWhite(harness.frame, 0, 120, white565), 2000u);  // the logo above the credits
}

TEST(Segment4Load, AMissingSceneEndsTheShowInOrder)
{
    ScratchDirectory folder(currentTestName());
    ASSERT_EQ(std::system((std::string(VESK_BIN_DIR) + "/vesk-makedata . >/dev/null").c_str()), 0);
    // The pack's row count stops just before the scene's row: every earlier picture is there.
    uint32_t rows = 0;
    // The loop has no other end, so the scene's name must be in PackDirectory.
    while (std::strcmp(PackDirectory[rows].name, "LOGOLUMUNWRAP.3DS") != 0)
        ++rows;
    {
        // Opened for update, which keeps the rest of the pack: only its first four bytes are
        // replaced.
        std::FILE* pack = std::fopen("datas.pac", "r+b");
        ASSERT_NE(pack, nullptr);
        // The count is little-endian and only its lowest byte is filled, which holds for up to 255
        // rows.
        const uint8_t count[4] = {static_cast<uint8_t>(rows), 0, 0, 0};
        std::fwrite(count, 1, 4, pack);
        std::fclose(pack);
    }
    platform::HeadlessBackend backend;
    int frames = 0;
    backend.onFrame = [&](const platform::FrameView&) { ++frames; };
    platform::setBackend(&backend);
    testing::internal::CaptureStderr();
    EXPECT_EQ(showMain(nullptr, nullptr, nullptr, 0), 1);
    const std::string messages = testing::internal::GetCapturedStderr();
    platform::setBackend(nullptr);
    EXPECT_NE(messages.find("Error: beurk"), std::string::npos) << messages;
    EXPECT_EQ(frames, 1);  // the opening picture only: nothing is drawn on the released display
    ASSERT_NE(gDisplay, nullptr);
    EXPECT_EQ(gDisplay->device, nullptr);
    EXPECT_EQ(gDisplay->directDraw, nullptr);
    // The display outlives showMain and is deleted here; clearing the pointer keeps later tests
    // from seeing a freed object.
    delete gDisplay;
    gDisplay = nullptr;
}

namespace {

// A frame of Segment 4 on the stand-in data at render scale `scale`, 13 s into its cycle
// with the second credits picture at full strength, posed as the frame before left it; the
// wireframe copy drawn or not, the device dithering or not.
std::vector<uint16_t> standInFrame(int scale, bool wireframe, bool dither)
{
    DisplayHarness harness;
    harness.display->setRenderScale(scale);
    harness.display->device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, dither);
    Segment4 segment;
    segment.display = harness.display;
    segment.load();
    harness.setSeconds(42.0f);
    segment.start();
    harness.setSeconds(54.98f);
    segment.render();
    harness.setSeconds(55.0f);
    // The copy is drawn from 9.6 s after the segment's start; 4 s after it, none is.
    segment.ghostStart = wireframe ? 42.0f : 51.0f;
    setShowRandomState(12345);
    segment.render();
    return harness.frame;
}

struct Channels {
    int r, g, b;
};
Channels channelsOf(uint16_t p) { return {p >> 11, (p >> 5) & 0x3F, p & 0x1F}; }

}  // namespace

// The device's pixel centres lie on whole coordinates, so pixel (N x, N y) of a frame at
// render scale N samples the very screen position pixel (x, y) of the 1x frame does:
// decimated to those pixels, a frame at 2 and at 3 is the 1x frame but for the two things
// drawn at the larger frame's own size. The ordered dither works on the larger frame's
// grid (its pattern at (N x, N y) is another entry of the 4x4 matrix), moving a channel by
// one level a dithered write: the scene's and then the dirt's multiplied over it, so by two
// at most. The wireframe copy's lines are one pixel of the larger frame wide, so the
// decimated pixels miss most of its pixels and meet others beside the 1x line (about 0.9%
// of the pixels). Nothing else differs: with the dither off, all but the lines' pixels are
// the same.
TEST(Segment4AtRenderScale, DecimatedTheFrameDiffersOnlyByTheDitherAndTheWireframeLines)
{
    ScratchDirectory folder(currentTestName());
    writeShowData(".", {}, false);
    for (const bool dither : {false, true}) {
        const std::vector<uint16_t> plain = standInFrame(1, true, dither);
        const std::vector<uint16_t> plainWithout = standInFrame(1, false, dither);
        for (const int n : {2, 3}) {
            const std::vector<uint16_t> scaled = standInFrame(n, true, dither);
            const std::vector<uint16_t> scaledWithout = standInFrame(n, false, dither);
            ASSERT_EQ(scaled.size(), plain.size() * n * n);
            int byDither = 0, byLines = 0;
            for (int y = 0; y < 240; ++y) {
                for (int x = 0; x < 320; ++x) {
                    const size_t at = static_cast<size_t>(y) * 320 + x, big = static_cast<size_t>(y) * n * 320 * n + x * n;
                    if (plain[at] == scaled[big])
                        continue;
                    // A pixel of the copy's lines at either size.
                    if (plain[at] != plainWithout[at] || scaled[big] != scaledWithout[big]) {
                        ++byLines;
                        continue;
                    }
                    ++byDither;
                    ASSERT_TRUE(dither) << "N = " << n << " (" << x << ", " << y << ")";
                    const Channels p = channelsOf(plain[at]), q = channelsOf(scaled[big]);
                    EXPECT_LE(std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)}), 2)
                        << "N = " << n << " (" << x << ", " << y << ")";
                }
            }
            std::printf("N = %d, dither %s: %d pixels differ by the dither, %d by the lines (%.2f%%)\n", n,
                        dither ? "on" : "off", byDither, byLines, 100.0 * byLines / (320 * 240));
            EXPECT_GT(byLines, 320 * 240 / 400) << n;
            EXPECT_LT(byLines, 320 * 240 / 50) << n;
            if (dither) {
                EXPECT_GT(byDither, 0) << n;
            }
        }
    }
}
