/*
 * Composes sliding sprites in the locked back buffer, then blends a dirt quad over them through
 * the device. place derives positions from local time before drawing, and finishFrame picks the
 * animation frame for the next call. skip runs the same two steps without drawing, so both routes
 * change the sprite state alike. The sprite methods share target, which is set only while the lock
 * is held and makes them do nothing otherwise.
 */
#include "segments/segment3.h"

#include "segments/frame_pixels.h"
#include "segments/screen_quad.h"
#include "segments/sized_picture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

constexpr int32_t screenWidth = 320;
constexpr int32_t screenHeight = 240;

// Rows first..last of a picture `width` wide with its column 0, row 0 at (x, y), clipped to
// the screen; keyed sprites leave pixels equal to `key` out.
template <bool keyed>
void blit(const FramePixels& target, const Image16* picture, int32_t width, int32_t first, int32_t last, int32_t x,
          int32_t y, uint16_t key)
{
    if (!target || !picture || x + width < 0 || x > screenWidth)
        return;
    // Visible source columns: a 200-wide sprite at x = -50 gives 50 to 199, landing on screen
    // columns 0 to 149. A sprite just touching an edge gives an empty range.
    const int32_t c0 = std::max(0, -x);
    const int32_t c1 = std::min(width, screenWidth - x);
    // r is both the source row and the offset from y, so skipped top rows still take up space: row
    // 18 at y = 40 lands on screen row 58.
    const int32_t r0 = std::max(first, -y);
    const int32_t r1 = std::min(last + 1, screenHeight - y);
    for (int32_t r = r0; r < r1; ++r) {
        const Image16* source = picture + static_cast<ptrdiff_t>(r) * width;
        if constexpr (keyed)
            putKeyedRow(target, x + c0, y + r, source + c0, c1 - c0, key);
        else
            putRow(target, x + c0, y + r, source + c0, c1 - c0);
    }
}

}  // namespace

Segment3::~Segment3()
{
    std::free(wall);
    for (Image16* frame : frames)
        std::free(frame);
    std::free(panel);
    std::free(logo);
    delete overlay;
}

void Segment3::load()
{
    // The wall, the panel, the logo and every animation frame, decoded together.
    char frameNames[SEGMENT3_FRAME_COUNT][16];
    // The order must match the unpacking below: wall, panel, logo, then the frames from index 3.
    SizedPicture requests[3 + SEGMENT3_FRAME_COUNT] = {{"MUR.JPG", 320, 185}, {"PANNEAU.JPG", 200, 198},
                                                       {"LOGO.JPG", 44, 22}};
    for (int i = 0; i < SEGMENT3_FRAME_COUNT; ++i) {
        std::snprintf(frameNames[i], sizeof frameNames[i], "TUBLO%04d.JPG", i);
        requests[3 + i] = {frameNames[i], 200, 175};
    }
    Image16* pictures[3 + SEGMENT3_FRAME_COUNT];
    loadSizedPictures(*display, requests, std::size(requests), pictures);
    wall = pictures[0];
    panel = pictures[1];
    logo = pictures[2];
    std::copy(pictures + 3, std::end(pictures), frames);

    overlay = new Texture;
    overlay->load(display->device, "KORVELINS.JPG", TEXLOAD_ALPHA);
    // Packed in the display's own format so it compares directly with picture pixels; only exact
    // white is left out.
    colourKey = display->pack(0xFF, 0xFF, 0xFF);
}

void Segment3::start()
{
    startTime = display->seconds;
    frameIndex = 0;
    renderCount = 0;
    // Sprites start just outside the screen, the animation one width to the left and the others at
    // the right edge.
    framesX = -200;
    framesY = 40;
    wallX = 320;
    wallY = 0;
    panelX = 320;
    panelY = 40;
    logoShown = false;
    target = {};
}

void Segment3::render()
{
    const float t = display->seconds - startTime;
    IDirect3DDevice7* device = display->device;
    D3DRECT screen {0, 0, screenWidth, screenHeight};
    device->Clear(1, &screen, D3DCLEAR_TARGET, 0x00FFFFFF, 1.0f, 0);

    target = lockBackBuffer(*display, 0);
    if (t < 2.5f && target) {
        // Black to white: 102 at 1 s, reaching 255 at 2.5 s, where the white from Clear takes over
        // as background.
        const auto greyLevel = static_cast<uint16_t>(static_cast<int32_t>(t * 102.0f));
        fillFrame(target, display->pack(greyLevel, greyLevel, greyLevel));
    }
    place(t);
    // Painted back to front: the logo passes behind the animation and the panel covers both.
    drawWall(wallX, wallY);
    if (logoShown && t <= 18.0f)
        drawLogo(140, 125);
    drawFrame(framesX, framesY);
    if (t > 7.0f && t < 14.0f)
        drawPanel(panelX, panelY);
    if (target)
        unlockBackBuffer(*display);
    target = {};

    if (t > 15.0f) {
        device->BeginScene();
        drawOverlay(t);
        device->EndScene();
    }
    // From 18 s the logo needs a second lock after the overlay, so that the dirt no longer covers
    // it.
    if (logoShown && t > 18.0f) {
        target = lockBackBuffer(*display, 0);
        drawLogo(140, 125);
        if (target)
            unlockBackBuffer(*display);
        target = {};
    }

    display->present();
    finishFrame(t, display->seconds);
}

uint32_t Segment3::skip(float next)
{
    const float t = display->seconds - startTime;
    place(t);
    finishFrame(t, next);
    return t > 15.0f ? dirtJitterDraws : 0;
}

void Segment3::place(float t)
{
    // Moves from 320 to 0 in five seconds, then keeps its last value.
    if (t > 5.8f && t < 10.8f)
        wallX = static_cast<int32_t>(320.0f - (t - 5.8f) * 64.0f);
    // frameIndex still comes from the previous frame. It reaches 65 at about 14.5 s (217 % 76 =
    // 65); from 15 s the short cycle keeps it below 10, so the latch has to be set in that last
    // half second.
    if (frameIndex >= 65 && !logoShown && t > 14.0f)
        logoShown = true;
    // Slides from -200 to 55 in four seconds, rests there, then leaves from 55 at 15 s and passes
    // the right edge about 4.6 s later.
    if (t >= 2.5f && t < 6.5f)
        framesX = static_cast<int32_t>((t - 2.5f) * 63.75f - 200.0f);
    else if (t > 15.0f)
        framesX = static_cast<int32_t>(55.0f + (t - 15.0f) * 57.0f);
    // The panel has crossed to -200 by about 11.3 s; after that blit finds nothing visible.
    if (t > 7.0f && t < 14.0f)
        panelX = static_cast<int32_t>(320.0f - (t - 7.0f) * 120.0f);
}

void Segment3::finishFrame(float t, float next)
{
    // Fifteen frames a second, looping the first 10 except between 10 and 15 s, when all 76 play:
    // 5 s gives 75 % 10 = 5, 12 s gives 180 % 76 = 28.
    const int32_t cycle = (t >= 10.0f && t < 15.0f) ? SEGMENT3_FRAME_COUNT : 10;
    frameIndex = static_cast<int32_t>(t * 15.0f) % cycle;
    // Only the first frame after start moves the time origin, so the second begins again near
    // local time 0.
    if (renderCount++ == 0)
        startTime = next;
}

void Segment3::drawWall(int32_t x, int32_t y)
{
    blit<false>(target, wall, 320, 35, 184, x, y, colourKey);
}

void Segment3::drawFrame(int32_t x, int32_t y)
{
    if (frameIndex < 0 || frameIndex >= SEGMENT3_FRAME_COUNT)
        return;
    blit<true>(target, frames[frameIndex], 200, 18, 174, x, y, colourKey);
}

void Segment3::drawPanel(int32_t x, int32_t y)
{
    blit<true>(target, panel, 200, 74, 197, x, y, colourKey);
}

void Segment3::drawLogo(int32_t x, int32_t y)
{
    blit<true>(target, logo, 44, 0, 21, x, y, colourKey);
}

void Segment3::drawOverlay(float t)
{
    IDirect3DDevice7* device = display->device;
    const DirtJitter j = nextDirtJitter();
    // Alpha rises from 0 at 15 s to 1 at 23 s; 19 s gives 0.5.
    overlay->setUniformAlpha((t - 15.0f) * 0.125f);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTexture(0, overlay->surface);
    // All four edges move outwards, so the quad always covers the 320x240 frame while the texture
    // stretches.
    drawScreenQuad(device, -j.a, -j.c, 320.0f + j.b, 240.0f + j.d, 0.5f);
}
