/*
 * Builds a 320 by 240, 16-bit flip chain with a 3D device on its back buffer, and gives tests
 * direct access to that buffer's memory. A test sets states on `device`, draws, then reads the
 * result through `pixel`, `levels` or `frame`, without presenting anything. The pixel helpers
 * follow the chosen screen format, so one test body can serve both 5/6/5 and 5/5/5. The headless
 * backend is installed before the first DirectDraw call and removed after the last release.
 */
#include "tests/platform/d3d/device_fixture.h"

#include <cmath>

#include <cstring>
#include <ostream>

namespace devicetest {

// In strip order the two triangles share the diagonal from top-left to bottom-right. With x0 < x1
// and y0 < y1 the first runs clockwise on screen, so the default culling of counter-clockwise
// faces keeps it. Equal `rhw` at all corners makes the texture mapping linear.
std::vector<ScreenVertex> rectangle(float x0, float y0, float x1, float y1, D3DCOLOR diffuse, D3DCOLOR specular)
{
    return {{x0, y1, 0.5f, 0.5f, diffuse, specular, 0.0f, 1.0f},
            {x0, y0, 0.5f, 0.5f, diffuse, specular, 0.0f, 0.0f},
            {x1, y1, 0.5f, 0.5f, diffuse, specular, 1.0f, 1.0f},
            {x1, y0, 0.5f, 0.5f, diffuse, specular, 1.0f, 0.0f}};
}

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Uses EXPECT because gtest's ASSERT macros return from the function and cannot be used in a
// constructor.
Device::Device(platform::ScreenFormat format) : format(format), backend(platform::HeadlessOptions {format})
{
    platform::setBackend(&backend);
    EXPECT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7, nullptr), DD_OK);
    EXPECT_EQ(directDraw->SetDisplayMode(320, 240, 16, 0, 0), DD_OK);
    DDSURFACEDESC2 desc {};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 1;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    EXPECT_EQ(directDraw->CreateSurface(&desc, &primary, nullptr), DD_OK);
    // The same description now serves as the search key for the attached surface, so its caps are
    // replaced and not added to.
    desc.ddsCaps.dwCaps = DDSCAPS_BACKBUFFER;
    EXPECT_EQ(primary->GetAttachedSurface(&desc.ddsCaps, &backBuffer), DD_OK);
    EXPECT_EQ(directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3D)), DD_OK);
    EXPECT_EQ(direct3D->CreateDevice(IID_IDirect3DHALDevice, backBuffer, &device), DD_OK);
    D3DVIEWPORT7 viewport {0, 0, 320, 240, 0.0f, 1.0f};
    EXPECT_EQ(device->SetViewport(&viewport), DD_OK);
    // Starts from black, so a test can tell drawn pixels from untouched ones.
    fillFrame(0);
}

Device::~Device()
{
    // Unbinds stage 0 first, since the texture bound there may be one of those released next.
    device->SetTexture(0, nullptr);
    for (IDirectDrawSurface7* texture : textures)
        texture->Release();
    // The show's order: DirectDraw, the chain, Direct3D, then the device.
    directDraw->Release();
    primary->Release();
    direct3D->Release();
    device->Release();
    platform::setBackend(nullptr);
}

// Coordinates are not checked: x must be in 0..319 and y in 0..239. The pitch counts bytes, so
// with a pitch of 640 pixel (3, 2) lies at 2 * 640 + 6 = 1286.
uint16_t Device::pixel(int x, int y) const
{
    uint16_t value;
    std::memcpy(&value, backBuffer->pixels() + y * backBuffer->pitch + 2 * x, 2);
    return value;
}

void Device::setPixel(int x, int y, uint16_t value)
{
    std::memcpy(backBuffer->pixels() + y * backBuffer->pitch + 2 * x, &value, 2);
}

void Device::fillFrame(uint16_t value)
{
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            setPixel(x, y, value);
}

// Undone exactly by `pack`. In 5/5/5 red is not masked, so a stray bit 15 shows as a red level
// above 31 instead of being hidden.
Rgb Device::levels(int x, int y) const
{
    const uint16_t p = pixel(x, y);
    return is565() ? Rgb {uint32_t(p >> 11), uint32_t((p >> 5) & 63), uint32_t(p & 31)}
                   : Rgb {uint32_t(p >> 10), uint32_t((p >> 5) & 31), uint32_t(p & 31)};
}

// Levels must already fit their fields, as a larger one would run into the channel above it.
uint16_t Device::pack(Rgb c) const
{
    return static_cast<uint16_t>(is565() ? c.r << 11 | c.g << 5 | c.b : c.r << 10 | c.g << 5 | c.b);
}

// For example (0xFF, 0x80, 0x40) becomes levels 31, 32, 8 and 0xFC08 in 5/6/5, or 31, 16, 8 and
// 0x7E08 in 5/5/5.
uint16_t Device::packTop(uint32_t r, uint32_t g, uint32_t b) const
{
    return is565() ? pack({r >> 3, g >> 2, b >> 3}) : pack({r >> 3, g >> 3, b >> 3});
}

// Row by row, so pixel (x, y) is at index y * 320 + x.
std::vector<uint16_t> Device::frame() const
{
    std::vector<uint16_t> pixels;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            pixels.push_back(pixel(x, y));
    return pixels;
}

void Device::draw(const std::vector<ScreenVertex>& strip)
{
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, screenFormat, const_cast<ScreenVertex*>(strip.data()),
                                    static_cast<DWORD>(strip.size()), 0),
              DD_OK);
}

// The fixture keeps the surface in `textures` and releases it in its destructor, so callers must
// not release it themselves. `texel` is a plain function pointer: a lambda passed here cannot
// capture.
IDirectDrawSurface7* Device::makeTexture(int width, int height, const DDPIXELFORMAT& layout,
                                         uint32_t (*texel)(int x, int y))
{
    DDSURFACEDESC2 desc {};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddpfPixelFormat = layout;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    IDirectDrawSurface7* surface = nullptr;
    EXPECT_EQ(directDraw->CreateSurface(&desc, &surface, nullptr), DD_OK);
    DDSURFACEDESC2 locked {};
    locked.dwSize = sizeof locked;
    EXPECT_EQ(surface->Lock(nullptr, &locked, 0, nullptr), DD_OK);
    auto* bytes = static_cast<uint8_t*>(locked.lpSurface);
    const int size = static_cast<int>(layout.dwRGBBitCount / 8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t value = texel(x, y);
            // Copies the low bytes of the value, which relies on little-endian order: 2 bytes for
            // a 16-bit layout, 4 for a 32-bit one. Rows are stepped by the locked pitch, which may
            // exceed width * size.
            std::memcpy(bytes + y * locked.lPitch + x * size, &value, size);
        }
    surface->Unlock(nullptr);
    textures.push_back(surface);
    return surface;
}

void Device::setBlend(D3DBLEND source, D3DBLEND destination)
{
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, source);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, destination);
}

// Pairs names with formats by position, so `names` must keep the order of `defaultTextureFormats`.
// It looks at the defaults even when a test has installed other formats. An unknown name fails the
// test and returns a zeroed layout.
DDPIXELFORMAT layoutOf(const char* name)
{
    const std::vector<DDPIXELFORMAT> formats = platform::defaultTextureFormats();
    const char* names[] = {"R5G6B5", "X1R5G5B5", "A1R5G5B5", "A4R4G4B4", "X8R8G8B8", "A8R8G8B8"};
    for (size_t i = 0; i < formats.size(); ++i)
        if (std::strcmp(names[i], name) == 0)
            return formats[i];
    ADD_FAILURE() << name;
    return {};
}

D3DMATRIX showProjection()
{
    // `h` is the cotangent of half the field of view. `q` is far / (far - near), which maps z = 1
    // to depth (q - q) / 1 = 0 and z = 2000 to (2000q - q) / 2000 = 1.
    const float h = std::cos(0.3f) / std::sin(0.3f), q = 2000.0f / 1999.0f;
    D3DMATRIX m {};
    m.m[0][0] = 0.8f * h;
    m.m[1][1] = h;
    m.m[2][2] = q;
    m.m[2][3] = 1.0f;
    m.m[3][2] = -q;
    return m;
}

}  // namespace devicetest
