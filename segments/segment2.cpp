/*
 * Writes a picture into the back buffer, faded by the time since start, then has the device
 * multiply a jittering dirt texture over it; load must come first, since render needs its planes
 * and texture.
 */
#include "segments/segment2.h"

#include "segments/frame_pixels.h"
#include "segments/screen_quad.h"
#include "segments/sized_picture.h"

#include <cstdlib>

Segment2::~Segment2()
{
    std::free(picture);
    delete dirt;
}

void Segment2::load()
{
    picture = loadSizedPicture(*display, "TUBLOPIC.JPG", 320, 240);
    dirt = new Texture;
    dirt->load(display->device, "KORVELINS.JPG", 0);
    splitPlanes(picture, *display, redPlane, greenPlane, bluePlane);
}

void Segment2::start()
{
    startTime = display->seconds;
    fadeLevel = 0;
}

// Must equal the draws render makes through nextDirtJitter, so that skipped frames leave the
// shared generator where drawn ones would.
uint32_t Segment2::skip(float) { return dirtJitterDraws; }

void Segment2::render()
{
    if (const FramePixels target = lockBackBuffer(*display, DDLOCK_WRITEONLY)) {
        const float t = display->seconds - startTime;
        if (t < 3.0f) {
            fadeLevel = static_cast<uint8_t>(static_cast<int32_t>(t * 0.33333334f * 255.0f));
            writeFade(target, redPlane, greenPlane, bluePlane, fadeLevel, Fade::Scale, *display);
        } else if (t < 5.0f) {
            writePicture(target, picture);
        } else if (t < 9.0f) {
            fadeLevel = static_cast<uint8_t>(static_cast<int32_t>((t - 5.0f) * 0.25f * 255.0f));
            writeFade(target, redPlane, greenPlane, bluePlane, fadeLevel, Fade::Subtract, *display);
        } else {
            // Black: every channel scaled by 0.
            writeFade(target, redPlane, greenPlane, bluePlane, 0, Fade::Scale, *display);
        }
        // Unlocked before the quad, because the device cannot draw to a locked surface.
        unlockBackBuffer(*display);
    }

    IDirect3DDevice7* device = display->device;
    device->BeginScene();
    const DirtJitter j = nextDirtJitter();
    // Left and top move inwards while right and bottom move outwards, so a varying strip at the
    // left and top stays free of dirt.
    drawMultipliedQuad(device, dirt->surface, j.a, j.c, 320.0f + j.b, 240.0f + j.d, 3.5f);
    device->EndScene();
    display->present();
}
