#include "segments/segment4.h"

#include "assets/texture.h"
#include "display/pixels.h"
#include "platform/target_clones.h"
#include "render/render.h"
#include "scene3ds/load.h"
#include "segments/frame_pixels.h"
#include "segments/screen_quad.h"
#include "segments/show_random.h"

#include <algorithm>

namespace {

struct TimeWindow {
    float from, to;  // both included
};

template <size_t N>
bool inWindows(float t, const TimeWindow (&windows)[N])
{
    return std::any_of(windows, windows + N, [t](const TimeWindow& w) { return t >= w.from && t <= w.to; });
}

// Seconds into the 18-second cycle, so the flashes come back in each cycle.
constexpr TimeWindow flashWindows[] = {{2.0f, 2.05f},   {4.0f, 4.05f},   {4.5f, 4.55f},   {7.0f, 7.05f},
                                       {12.0f, 12.05f}, {14.0f, 14.05f}, {14.5f, 14.55f}, {15.0f, 15.05f}};
// drawCredits draws the credits' offsets.
constexpr uint32_t creditsDraws = 2;

// Seconds since start, not since the cycle began, so these windows pass once.
constexpr TimeWindow ghostWindows[] = {{4.7f, 4.75f}, {5.5f, 5.6f}, {6.8f, 6.9f},
                                       {7.4f, 7.5f},  {7.7f, 7.85f}, {7.9f, 9.5f}};

// Every rectangle of this segment lies at depth 0.5.
void drawRectangle(IDirect3DDevice7* device, float x0, float x1, float y0, float y1)
{
    drawScreenQuad(device, x0, y0, x1, y1, 0.5f);
}

// A null surface unbinds the stage, and the rectangle is then drawn untextured.
IDirectDrawSurface7* surfaceOf(const Texture* texture) { return texture ? texture->surface : nullptr; }

Texture* loadTexture(IDirect3DDevice7* device, const char* name)
{
    auto* texture = new Texture;
    texture->load(device, name, 0);
    return texture;
}

}  // namespace

Segment4::~Segment4()
{
    delete scene;
    delete dirt;
    delete credit1;
    delete credit2;
    delete flash;
}

void Segment4::load()
{
    scene = new Scene;
    if (!loadScene(DataPack, PackDirectory, "LOGOLUMUNWRAP.3DS", *scene)) {
        MessageBoxA(display->window, "beurk", "Error", MB_ICONERROR);
        display->release();
        // Nothing can be drawn without the scene or the display: the window's end posts the
        // quit that the loop meets before any further frame, as after Escape, but with the
        // failure's status.
        DestroyWindow(display->window);
        PostQuitMessage(1);
        return;
    }
    IDirect3DDevice7* device = display->device;
    loadSceneTextures(device, *scene);
    dirt = loadTexture(device, "KORVELINS.JPG");
    flash = loadTexture(device, "KORVELINS2.JPG");
    credit1 = loadTexture(device, "CREDIT1.JPG");
    credit2 = loadTexture(device, "CREDIT2.JPG");
}

void Segment4::start()
{
    IDirect3DDevice7* device = display->device;
    setupSceneLights(device, *scene);
    createSceneVertexBuffers(device, *scene);
    makeProjection(projection, 0.6f, 0.8f, 1.0f, 2000.0f);
    D3DMATRIX matrix = deviceRecord<D3DMATRIX>(projection);
    device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &matrix);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    frame = 0.0f;
    // The three clocks start together, but advance moves just the cycle and animation ones;
    // ghostStart keeps counting from here.
    animationStart = ghostStart = cycleStart = display->seconds;
}

void Segment4::render()
{
    IDirect3DDevice7* device = display->device;
    D3DRECT screen {0, 0, display->width, display->height};
    device->Clear(1, &screen, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    const float now = display->seconds;
    const float t = now - cycleStart;

    // A flash replaces the whole frame and takes no random numbers, which is why skip reports 0 in
    // these windows.
    if (inWindows(t, flashWindows)) {
        device->BeginScene();
        device->SetTexture(0, surfaceOf(flash));
        drawRectangle(device, 0.0f, 320.0f, 0.0f, 240.0f);
        device->EndScene();
    } else {
        // advance falls back to frame 60, which lies past the end of a scene of 60 frames or
        // fewer; such a scene then keeps its last pose.
        if (frame < static_cast<float>(scene->endFrame)) {
            scene->evaluate(frame);
            applyFirstCameraView(device, *scene);
        }
        // The fade reads back the pixels the credits left, so it must follow them, and it must
        // come before the scene is drawn or the scene would be turned grey as well.
        drawCredits(t);
        fadeCredits(t);
        const float u = now - ghostStart;
        // After a short gap the echo stays on for good, apart from flash frames.
        if (inWindows(u, ghostWindows) || u >= 9.6f)
            drawWireframeCopy();
        device->BeginScene();
        drawScene(device, *scene);
        // The dirt multiplies what is already in the frame, so it has to come after the scene.
        drawDirt();
        device->EndScene();
    }

    // Flash frames advance too, so the animation keeps time behind them.
    advance(now);
    display->present();
}

uint32_t Segment4::skip(float)
{
    const float now = display->seconds;
    // An ordinary frame takes 2 + 4 = 6 numbers; this count must follow any change to the random
    // draws in render.
    const uint32_t draws = inWindows(now - cycleStart, flashWindows) ? 0 : creditsDraws + dirtJitterDraws;
    advance(now);
    return draws;
}

void Segment4::advance(float now)
{
    // The new cycle starts at the current frame's time, so any overshoot past 18 s is dropped.
    if (now - cycleStart >= 18.0f)
        cycleStart = now;
    frame = (now - animationStart) * 24.0f;
    if (frame >= static_cast<float>(scene->endFrame) || frame < 0.0f) {
        // From the second run-through on, the animation loops over frames 60 to the end.
        frame = 60.0f;
        // 60 frames at 24 a second take 2.5 s, so backdating the start lets the loop run on from
        // there: 0.1 s later the frame is 2.6 x 24 = 62.4.
        animationStart = now - 2.5f;
    }
}

uint32_t Segment4::fadeLevel(float t)
{
    float level;
    // Level 255 hides the credits in white and 0 shows them fully. The first picture appears by 5
    // s and fades to 249 as 10 s nears, where drawCredits changes pictures; the second is at 12
    // just before 13 s, then 0, and rises again from 15 s.
    if (t < 5.0f)
        level = 255.0f - 51.0f * t;
    else if (t < 7.0f)
        level = 0.0f;
    else if (t < 10.0f)
        level = (t - 7.0f) * 83.0f;
    else if (t < 13.0f)
        level = 255.0f - (t - 10.0f) * 81.0f;
    else if (t < 15.0f)
        level = 0.0f;
    else
        level = (t - 15.0f) * 81.0f;
    // A frame late in the cycle would pass 255 (and lift v past 255); truncation toward zero
    // keeps what lies within range.
    return static_cast<uint32_t>(std::clamp(level, 0.0f, 255.0f));
}

void Segment4::drawCredits(float t)
{
    IDirect3DDevice7* device = display->device;
    device->BeginScene();
    D3DMATERIAL7 white;
    initMaterial(white, 1.0f, 1.0f, 1.0f, 1.0f);
    device->SetMaterial(&white);
    // Both numbers are drawn whichever picture is shown, as creditsDraws expects. The picture
    // shakes by 0 or 1 pixel across and 0 to 3 down.
    const float a = static_cast<float>(showRandom() % 2);
    const float b = static_cast<float>(showRandom() % 4);
    if (t < 10.0f) {
        device->SetTexture(0, surfaceOf(credit1));
        drawRectangle(device, 60.0f + a, 260.0f + a, 140.0f + b, 204.0f + b);
    } else {
        device->SetTexture(0, surfaceOf(credit2));
        drawRectangle(device, 40.0f + a, 280.0f + a, 120.0f + b, 234.0f + b);
    }
    device->EndScene();
}

// One row of the credits area in 16-bit lanes, the screen layout a constant: every product
// fits ((255 - c) x level < 65536), so the loop vectorises.
template <bool is565>
VESK_AVX2_CLONES static void fadeCreditsRow(uint16_t* __restrict row, int count, uint16_t level)
{
    constexpr PixelShifts s = pixelShifts(is565);
    constexpr uint16_t white = static_cast<uint16_t>((s.greenMask << s.greenShift) + (0xF8 << s.redShift) + 0x1F);
    for (int x = 0; x < count; ++x) {
        const uint16_t p = row[x];
        const uint16_t c = static_cast<uint16_t>((p >> s.redShift) & 0xF8);
        const uint16_t v = static_cast<uint16_t>(c + (static_cast<uint16_t>((255 - c) * level) >> 8));
        const uint16_t grey =
            static_cast<uint16_t>(((v & s.greenMask) << s.greenShift) + ((v & 0xF8) << s.redShift) + (v >> 3));
        row[x] = p == white ? p : grey;
    }
}

void Segment4::fadeCredits(float t)
{
    // A failed lock leaves this frame's credits unfaded rather than writing through a stale
    // pointer.
    const FramePixels frame = lockBackBuffer(*display, 0);
    if (!frame)
        return;
    const uint16_t level = static_cast<uint16_t>(fadeLevel(t));
    // Fixed 320-position rows, whatever the pitch; every pixel is independent, so rows are
    // walked in memory order, columns 40 to 279. The rule works on each pixel's own value, so
    // at a larger render scale on each of the pixels a position covers.
    const int n = frame.scale;
    for (int y = 120 * n; y < 238 * n; ++y) {
        uint16_t* row = frame.pixels + static_cast<ptrdiff_t>(y) * 320 * n + 40 * n;
        if (display->is565)
            fadeCreditsRow<true>(row, 240 * n, level);
        else
            fadeCreditsRow<false>(row, 240 * n, level);
    }
    unlockBackBuffer(*display);
}

void Segment4::drawWireframeCopy()
{
    // Nothing to echo without a first mesh that has its buffers.
    if (scene->meshCount == 0 || !scene->meshes[0].vertexBuffer || !scene->meshes[0].processedVertexBuffer)
        return;
    IDirect3DDevice7* device = display->device;
    Mesh& mesh = scene->meshes[0];
    device->BeginScene();
    D3DMATRIX saved;
    // The world transform is saved so that it can be put back for drawScene, which uses the same
    // device next.
    device->GetTransform(D3DTRANSFORMSTATE_WORLD, &saved);
    const Matrix4 placed = matrixMultiply(mesh.worldMatrix, deviceRecord<Matrix4>(saved));
    D3DMATRIX matrix = deviceRecord<D3DMATRIX>(placed);
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &matrix);
    D3DMATERIAL7 black;
    initMaterial(black, 0.0f, 0.0f, 0.0f, 0.0f);
    device->SetMaterial(&black);
    device->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    Matrix4 enlarge = identityMatrix();
    // The copy is stretched by 1.8 in x and z and 2.5 in y, so it stands out around the solid
    // mesh.
    enlarge.m[0][0] = 1.8f;
    enlarge.m[1][1] = 2.5f;
    enlarge.m[2][2] = 1.8f;
    matrix = deviceRecord<D3DMATRIX>(matrixMultiply(enlarge, placed));
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &matrix);
    // Stage 0 keeps the credits picture.
    meshDrawBuffers(mesh, device);
    // Without this reset the solid scene drawn next would inherit the wireframe fill.
    device->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &saved);
    device->EndScene();
}

void Segment4::drawDirt()
{
    IDirect3DDevice7* device = display->device;
    const DirtJitter jitter = nextDirtJitter();
    drawMultipliedQuad(device, surfaceOf(dirt), -jitter.a, -jitter.c, 320.0f + jitter.b, 240.0f + jitter.d, 0.5f);
    // drawMultipliedQuad leaves blending on, and the next frame's flash or credits would otherwise
    // multiply into the cleared screen.
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
}
