/*
 * Shows one picture for eight seconds and then fades it out by subtraction: load fills the planes,
 * start records the time origin, and render works from the time elapsed since then.
 */
#include "segments/segment1.h"

#include "segments/frame_pixels.h"
#include "segments/sized_picture.h"

void Segment1::load()
{
    picture = loadSizedPicture(*display, "MIRE.JPG", 320, 240);
    splitPlanes(picture, *display, redPlane, greenPlane, bluePlane);
}

void Segment1::start()
{
    display->device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFFFFFFFF);
    display->device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE);
    display->clock.reset();
    startTime = display->seconds;
    fadeLevel = 0;
    BASS_MusicPlay(display->music);
}

// Nothing to carry over: render recomputes fadeLevel from the time and draws no random numbers.
uint32_t Segment1::skip(float) { return 0; }

void Segment1::render()
{
    if (const FramePixels target = lockBackBuffer(*display, DDLOCK_WRITEONLY)) {
        const float t = display->seconds - startTime;
        if (t < 8.0f) {
            writePicture(target, picture);
        } else {
            // Rises from 0 at 8 s to 255 at 10 s; at 9 s, 127.5 truncates to 127.
            fadeLevel = static_cast<uint8_t>(static_cast<int32_t>((t - 8.0f) * 0.5f * 255.0f));
            writeFade(target, redPlane, greenPlane, bluePlane, fadeLevel, Fade::Subtract, *display);
        }
        unlockBackBuffer(*display);
    }
    display->present();
}
