// The screen-space rectangles the segments draw through the device, and the jittering
// edges of the dirt overlays.
#pragma once

#include "platform/d3d7.h"

#include <cstdint>

// A pre-transformed vertex: XYZRHW | DIFFUSE | SPECULAR | TEX1.
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float tu, tv;
};
static_assert(sizeof(ScreenVertex) == 32);
constexpr DWORD SCREEN_VERTEX_FORMAT = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// The whole texture in force over left..right, top..bottom at depth z, white, as a strip
// bottom-left, top-left, bottom-right, top-right.
void drawScreenQuad(IDirect3DDevice7* device, float left, float top, float right, float bottom, float z);

// The same with `texture` multiplying the frame (blend ZERO, SRCCOLOR), as the dirt overlays
// draw; blending stays on.
void drawMultipliedQuad(IDirect3DDevice7* device, IDirectDrawSurface7* texture, float left, float top, float right,
                        float bottom, float z);

// Four draws of the shared generator, in this order: a and b from 0 to 99.99, c from 0 to
// 19.998, d from 0 to 99.99.
struct DirtJitter {
    float a, b, c, d;
};
DirtJitter nextDirtJitter();
constexpr uint32_t dirtJitterDraws = 4;
