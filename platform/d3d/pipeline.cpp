#include "platform/d3d/pipeline.h"

#include <algorithm>

namespace d3d {

namespace {

raster::Target targetOf(IDirectDrawSurface7& surface)
{
    return {reinterpret_cast<uint16_t*>(surface.pixels()), static_cast<int>(surface.pitch / 2),
            static_cast<int>(surface.width), static_cast<int>(surface.height),
            surface.format.dwGBitMask == 0x07E0};
}

// The viewport cut to the target: nothing outside either is ever written.
raster::Scissor viewportScissor(const DeviceCore& core, const raster::Target& target)
{
    const auto clampTo = [](DWORD value, int limit) {
        return static_cast<int>(std::min<DWORD>(value, static_cast<DWORD>(limit)));
    };
    const D3DVIEWPORT7& v = core.viewport;
    const int x0 = clampTo(v.dwX, target.width);
    const int y0 = clampTo(v.dwY, target.height);
    const int x1 = clampTo(v.dwX + std::min<DWORD>(v.dwWidth, 0x10000), target.width);
    const int y1 = clampTo(v.dwY + std::min<DWORD>(v.dwHeight, 0x10000), target.height);
    return {x0, y0, std::max(x0, x1), std::max(y0, y1)};
}

}  // namespace

void drawScreenStrip(DeviceCore&, IDirectDrawSurface7&, const uint8_t*, const VertexLayout&, DWORD) {}

void drawIndexedList(DeviceCore&, IDirectDrawSurface7&, const uint8_t*, const VertexLayout&, DWORD,
                     const WORD*, DWORD)
{
}

void processVertices(const DeviceCore&, const VertexBufferCore&, DWORD, VertexBufferCore&, DWORD, DWORD) {}

void drawProcessedList(DeviceCore&, IDirectDrawSurface7&, const VertexBufferCore&, DWORD, DWORD,
                       const WORD*, DWORD)
{
}

void clearTarget(const DeviceCore& core, IDirectDrawSurface7& surface, DWORD count,
                 const D3DRECT* rects, D3DCOLOR colour)
{
    const raster::Target target = targetOf(surface);
    const raster::Scissor view = viewportScissor(core, target);
    const uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    const uint16_t value = static_cast<uint16_t>(
        target.is565 ? (r >> 3) << 11 | (g >> 2) << 5 | b >> 3 : (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    const D3DRECT whole {view.x0, view.y0, view.x1, view.y1};
    const D3DRECT* list = count ? rects : &whole;
    for (DWORD i = 0; i < std::max<DWORD>(count, 1); ++i) {
        const D3DRECT& rect = list[i];
        const raster::Scissor cut {std::max<int>(rect.x1, view.x0), std::max<int>(rect.y1, view.y0),
                                   std::min<int>(rect.x2, view.x1), std::min<int>(rect.y2, view.y1)};
        if (cut.x0 < cut.x1 && cut.y0 < cut.y1)
            raster::fill(target, cut, value);
    }
}

}  // namespace d3d
