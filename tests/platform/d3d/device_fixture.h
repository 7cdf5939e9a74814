// A display chain and a device on the headless backend, as the show builds them, and
// helpers to draw small frames and read their pixels.
#pragma once

#include "platform/backends/headless/headless_backend.h"
#include "platform/d3d7.h"
#include "platform/ddraw7.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace devicetest {

// The show's screen-space vertex (0x1C4).
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
    float u, v;
};
constexpr DWORD screenFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// A mesh vertex as DrawIndexedPrimitive receives it (0x112).
struct MeshVertex {
    float x, y, z, nx, ny, nz, u, v;
};
constexpr DWORD meshFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// The show's rectangle: bottom-left, top-left, bottom-right, top-right, texture stretched over it.
std::vector<ScreenVertex> rectangle(float x0, float y0, float x1, float y1, D3DCOLOR diffuse = 0xFFFFFFFF,
                                    D3DCOLOR specular = 0);

struct Rgb {
    uint32_t r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& c);

class Device {
public:
    explicit Device(platform::ScreenFormat format = platform::ScreenFormat::RGB565);
    ~Device();

    bool is565() const { return format == platform::ScreenFormat::RGB565; }
    uint16_t pixel(int x, int y) const;
    void setPixel(int x, int y, uint16_t value);
    void fillFrame(uint16_t value);
    // A screen pixel's levels (5/6/5 or 5/5/5 bits) and the 16-bit value of levels.
    Rgb levels(int x, int y) const;
    uint16_t pack(Rgb levels) const;
    // The 16-bit value of 8-bit channels by dropping low bits.
    uint16_t packTop(uint32_t r, uint32_t g, uint32_t b) const;
    std::vector<uint16_t> frame() const;

    void draw(const std::vector<ScreenVertex>& strip);
    // A texture surface of the given layout; its texels set by `texel(x, y)` (raw value).
    IDirectDrawSurface7* makeTexture(int width, int height, const DDPIXELFORMAT& layout,
                                     uint32_t (*texel)(int x, int y));
    void setBlend(D3DBLEND source, D3DBLEND destination);

    platform::ScreenFormat format;
    platform::HeadlessBackend backend;
    IDirectDraw7* directDraw = nullptr;
    IDirectDrawSurface7* primary = nullptr;
    IDirectDrawSurface7* backBuffer = nullptr;
    IDirect3D7* direct3D = nullptr;
    IDirect3DDevice7* device = nullptr;
    std::vector<IDirectDrawSurface7*> textures;
};

DDPIXELFORMAT layoutOf(const char* name);

// The show's projection: fov 0.6, aspect 0.8, near 1, far 2000.
D3DMATRIX showProjection();

}  // namespace devicetest
