/*
 * Keeps the table that ties DirectDraw pixel formats to the rasteriser's texel formats, and sets
 * up the starting state of devices and vertex buffers. The table is read in both directions:
 * defaultTextureFormats turns its rows into pixel formats, and textureFormatOf finds the row that
 * matches a surface. A row added there is therefore both offered and recognised. A new device
 * takes its render states and viewport from its constructor, and its matrices start as identity.
 */
#include "platform/d3d/device_core.h"

namespace {

// The layouts the rasteriser samples, in the order EnumTextureFormats offers them.
struct KnownFormat {
    DWORD bits, red, green, blue, alpha;
    raster::TexelFormat texel;
};
constexpr KnownFormat knownFormats[] = {
    {16, 0xF800, 0x07E0, 0x001F, 0, raster::TexelFormat::R5G6B5},
    {16, 0x7C00, 0x03E0, 0x001F, 0, raster::TexelFormat::X1R5G5B5},
    {16, 0x7C00, 0x03E0, 0x001F, 0x8000, raster::TexelFormat::A1R5G5B5},
    {16, 0x0F00, 0x00F0, 0x000F, 0xF000, raster::TexelFormat::A4R4G4B4},
    {32, 0xFF0000, 0xFF00, 0xFF, 0, raster::TexelFormat::X8R8G8B8},
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, raster::TexelFormat::A8R8G8B8},
};

}  // namespace

std::vector<DDPIXELFORMAT> platform::defaultTextureFormats()
{
    std::vector<DDPIXELFORMAT> formats;
    for (const KnownFormat& k : knownFormats)
        formats.push_back(rgbPixelFormat(k.bits, k.red, k.green, k.blue, k.alpha));
    return formats;
}

namespace d3d {

D3DMATRIX identityMatrix()
{
    D3DMATRIX matrix {};
    for (int i = 0; i < 4; ++i)
        matrix.m[i][i] = 1.0f;
    return matrix;
}

std::optional<raster::TexelFormat> textureFormatOf(const DDPIXELFORMAT& format)
{
    // The alpha mask counts only when the flag is set, so a 32-bit format without DDPF_ALPHAPIXELS
    // matches X8R8G8B8 even if its alpha mask field holds leftover bits.
    const DWORD alpha = (format.dwFlags & DDPF_ALPHAPIXELS) ? format.dwRGBAlphaBitMask : 0;
    for (const KnownFormat& k : knownFormats)
        if (format.dwRGBBitCount == k.bits && format.dwRBitMask == k.red && format.dwGBitMask == k.green &&
            format.dwBBitMask == k.blue && alpha == k.alpha)
            return k.texel;
    return std::nullopt;
}

DeviceCore::DeviceCore(IDirectDrawSurface7* renderTarget, const D3DDEVICEDESC7& caps,
                       std::vector<DDPIXELFORMAT> textureFormats)
    : caps(caps), textureFormats(std::move(textureFormats)), rasterizer(static_cast<int>(renderTarget->width))
{
    lights.reserve(reservedLights);
    // Direct3D 7's defaults for the states the show sets.
    renderStates[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
    renderStates[D3DRENDERSTATE_ZWRITEENABLE] = TRUE;
    renderStates[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    renderStates[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    renderStates[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    renderStates[D3DRENDERSTATE_DITHERENABLE] = FALSE;
    renderStates[D3DRENDERSTATE_ALPHABLENDENABLE] = FALSE;
    renderStates[D3DRENDERSTATE_SPECULARENABLE] = FALSE;
    renderStates[D3DRENDERSTATE_LIGHTING] = TRUE;
    renderStates[D3DRENDERSTATE_AMBIENT] = 0;
    // Viewports are kept in display pixels, so the surface size is divided by its scale: a target
    // 1280 wide at scale 2 gives a viewport 640 wide.
    viewport = {0, 0, renderTarget->width / renderTarget->scale, renderTarget->height / renderTarget->scale, 0.0f, 1.0f};
}

// Only a transformed layout gets processed entries, one per vertex; for other layouts that vector
// stays empty.
VertexBufferCore::VertexBufferCore(const VertexLayout& layout, DWORD vertexCount)
    : layout(layout), vertices(static_cast<size_t>(layout.size) * vertexCount),
      processed(layout.transformed ? vertexCount : 0)
{
}

}  // namespace d3d
