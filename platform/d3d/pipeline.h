// The vertex pipeline: screen-space strips, untransformed indexed lists (transform, clip,
// project), ProcessVertices and drawing from processed buffers, all into the rasteriser.
#pragma once

#include "platform/d3d/device_core.h"

namespace d3d {

// Vertices as DrawPrimitive receives them, in screen space, drawn as a triangle strip.
void drawScreenStrip(DeviceCore& core, IDirectDrawSurface7& target, const uint8_t* vertices,
                     const VertexLayout& layout, DWORD count);
// Untransformed vertices drawn as an indexed triangle list.
void drawIndexedList(DeviceCore& core, IDirectDrawSurface7& target, const uint8_t* vertices,
                     const VertexLayout& layout, DWORD vertexCount, const WORD* indices,
                     DWORD indexCount);
// Transforms `count` source vertices into `destination` from `destinationIndex` on: its
// bytes get the screen-space form, its core the clip-space form.
void processVertices(const DeviceCore& core, const IDirectDrawSurface7& target, const VertexBufferCore& source,
                     DWORD sourceIndex, VertexBufferCore& destination, DWORD destinationIndex, DWORD count);
// Triangles of a processed buffer, clipped as the untransformed path clips.
void drawProcessedList(DeviceCore& core, IDirectDrawSurface7& target,
                       const VertexBufferCore& buffer, DWORD startVertex, DWORD vertexCount,
                       const WORD* indices, DWORD indexCount);
// D3DCLEAR_TARGET: the rectangles (cut to the viewport) filled with the colour's top bits.
void clearTarget(const DeviceCore& core, IDirectDrawSurface7& target, DWORD count,
                 const D3DRECT* rects, D3DCOLOR colour);

}  // namespace d3d
