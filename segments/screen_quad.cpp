/*
 * Draws textured rectangles as pre-transformed strips, so corners are given in screen pixels.
 * drawMultipliedQuad sets the blending and texture and then calls drawScreenQuad, which draws with
 * whatever state the device holds.
 */
#include "segments/screen_quad.h"

#include "segments/show_random.h"

void drawScreenQuad(IDirect3DDevice7* device, float left, float top, float right, float bottom, float z)
{
    // The same rhw at all four corners keeps the texture interpolation linear across the
    // rectangle.
    ScreenVertex strip[4] = {{left, bottom, z, 0.5f, 0xFFFFFFFF, 0, 0.0f, 1.0f},
                             {left, top, z, 0.5f, 0xFFFFFFFF, 0, 0.0f, 0.0f},
                             {right, bottom, z, 0.5f, 0xFFFFFFFF, 0, 1.0f, 1.0f},
                             {right, top, z, 0.5f, 0xFFFFFFFF, 0, 1.0f, 0.0f}};
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, SCREEN_VERTEX_FORMAT, strip, 4, 0);
}

void drawMultipliedQuad(IDirect3DDevice7* device, IDirectDrawSurface7* texture, float left, float top, float right,
                        float bottom, float z)
{
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    // The result is the frame times the texture colour: white texels leave a pixel alone, black
    // ones blacken it.
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_SRCCOLOR);
    device->SetTexture(0, texture);
    drawScreenQuad(device, left, top, right, bottom, z);
}

DirtJitter nextDirtJitter()
{
    DirtJitter jitter {};
    jitter.a = static_cast<float>(showRandom() % 10000) * 0.01f;
    jitter.b = static_cast<float>(showRandom() % 10000) * 0.01f;
    jitter.c = static_cast<float>(showRandom() % 10000) * 0.002f;
    jitter.d = static_cast<float>(showRandom() % 10000) * 0.01f;
    return jitter;
}
