// What a device and a vertex buffer keep behind their interfaces: the state the show sets,
// the vertex pipeline's working storage and the rasteriser.
#pragma once

#include "platform/d3d/vertex_format.h"
#include "platform/d3d7.h"
#include "platform/raster/raster.h"

#include <array>
#include <optional>
#include <vector>

namespace d3d {

// A vertex after the transform, before clipping: clip-space position and the attributes
// drawing interpolates (colours as 0..255 channels, in the rasteriser's order).
struct ClipVertex {
    float x, y, z, w;
    float u, v;
    float colour[raster::colourChannels];
};

// The viewport mapping of a transform, and the guard band: x and y are clipped at
// +-guard x w, which keeps every projected position within the rasteriser's range; the
// scissor does the rest.
struct Projection {
    float x, y, halfWidth, halfHeight, minZ, depth, guard;
};

// A transformed vertex with its screen-space form and the clip planes it lies outside of,
// so that triangles wholly inside skip clipping.
struct ProcessedVertex {
    ClipVertex clip;
    raster::Vertex screen;
    unsigned outside;
};

struct Light {
    D3DLIGHT7 light {};
    bool enabled = false;
};

// Render states are numbered below 256 in Direct3D 7; anything above is accepted and ignored.
constexpr DWORD renderStateCount = 256;
// Light indices beyond this are refused, so a scene file cannot make the device allocate
// without bound; room for the first few is made with the device.
constexpr DWORD maxLights = 4096;
constexpr DWORD reservedLights = 16;

D3DMATRIX identityMatrix();

// The rasteriser's name for a texture surface's layout; none for layouts it cannot sample.
std::optional<raster::TexelFormat> textureFormatOf(const DDPIXELFORMAT& format);

struct DeviceCore {
    DeviceCore(IDirectDrawSurface7* renderTarget, const D3DDEVICEDESC7& caps,
               std::vector<DDPIXELFORMAT> textureFormats);

    D3DDEVICEDESC7 caps;
    std::vector<DDPIXELFORMAT> textureFormats;

    std::array<DWORD, renderStateCount> renderStates {};
    D3DMATRIX world = identityMatrix();
    D3DMATRIX view = identityMatrix();
    D3DMATRIX projection = identityMatrix();
    D3DVIEWPORT7 viewport {};
    D3DMATERIAL7 material {};
    std::vector<Light> lights;
    IDirectDrawSurface7* texture = nullptr;  // holds a reference
    bool inScene = false;

    raster::Rasterizer rasterizer;
};

struct VertexBufferCore {
    VertexBufferCore(const VertexLayout& layout, DWORD vertexCount);

    VertexLayout layout;
    std::vector<uint8_t> vertices;
    // A processed buffer also keeps each vertex's clip-space form and the viewport mapping
    // it was processed with, so that its triangles can be clipped when drawn.
    std::vector<ProcessedVertex> processed;
    Projection projection {};
    bool locked = false;
};

}  // namespace d3d
