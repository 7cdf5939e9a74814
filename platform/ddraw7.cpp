/*
 * Implements DirectDraw surfaces in ordinary memory and hands finished frames to the platform
 * backend. A display mode must be set before a primary surface can be created; a flipping primary
 * owns one back buffer, and Flip swaps the two surfaces' memory and presents the result. The
 * render scale applies to that pair and resizes both together. Lock and GetDC share one flag per
 * surface, which makes Flip, Blt and rescaling refuse while pixels may be in use. StretchDIBits
 * writes bitmaps into a surface through the device context GetDC returned.
 */
#include "platform/ddraw7.h"

#include "platform/backend.h"
#include "platform/d3d7.h"
#include "platform/pixel_layout.h"

#include <algorithm>
#include <cstring>

const GUID IID_IDirectDraw7 = {0x15e65ec0, 0x3b9c, 0x11d2, {0xb9, 0x2f, 0x00, 0x60, 0x97, 0x97, 0xea, 0x5b}};
const GUID IID_IDirect3D7 = {0xf5049e77, 0x4861, 0x11d2, {0xa4, 0x07, 0x00, 0xa0, 0xc9, 0x06, 0x29, 0xa8}};
const GUID IID_IDirect3DHALDevice = {0x84e63de0, 0x46aa, 0x11cf, {0x81, 0x6f, 0x00, 0x00, 0xc0, 0x20, 0x15, 0x6e}};
const GUID IID_IDirect3DTnLHalDevice = {0xf5049e78, 0x4861, 0x11d2, {0xa4, 0x07, 0x00, 0xa0, 0xc9, 0x06, 0x29, 0xa8}};

// What an HDC points to here. GetDC allocates it and ReleaseDC deletes it; it does not add a
// reference to the surface.
struct DeviceContext {
    IDirectDrawSurface7* surface;
};

// An alpha mask of 0 means the format has no alpha, so DDPF_ALPHAPIXELS is left off.
DDPIXELFORMAT rgbPixelFormat(DWORD bitCount, DWORD red, DWORD green, DWORD blue, DWORD alpha)
{
    DDPIXELFORMAT format {};
    format.dwSize = sizeof(DDPIXELFORMAT);
    format.dwFlags = DDPF_RGB | (alpha ? DDPF_ALPHAPIXELS : 0);
    format.dwRGBBitCount = bitCount;
    format.dwRBitMask = red;
    format.dwGBitMask = green;
    format.dwBBitMask = blue;
    format.dwRGBAlphaBitMask = alpha;
    return format;
}

// The green mask alone tells the layouts apart: six bits of green mean 5-6-5. Anything else counts
// as not 5-6-5, and Flip then presents it as RGB555.
bool is565(const DDPIXELFORMAT& format) { return format.dwGBitMask == 0x07E0; }

static DDPIXELFORMAT screenPixelFormat()
{
    return platform::backend().screenFormat() == platform::ScreenFormat::RGB565
               ? rgbPixelFormat(16, 0xF800, 0x07E0, 0x001F, 0)
               : rgbPixelFormat(16, 0x7C00, 0x03E0, 0x001F, 0);
}

HRESULT DirectDrawCreateEx(GUID*, void** object, REFIID iid, void* outer)
{
    // Aggregation through an outer object is not supported, and IDirectDraw7 is the only interface
    // given out.
    if (!object || outer || !(iid == IID_IDirectDraw7))
        return DDERR_INVALIDPARAMS;
    *object = new IDirectDraw7();
    return DD_OK;
}

HRESULT IDirectDraw7::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return DDERR_INVALIDPARAMS;
    if (iid == IID_IDirectDraw7) {
        // The caller receives a further reference to this same object and must release it
        // separately.
        AddRef();
        *object = this;
        return DD_OK;
    }
    if (iid == IID_IDirect3D7) {
        *object = new IDirect3D7(this);
        return DD_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT IDirectDraw7::SetCooperativeLevel(HWND window, DWORD)
{
    return window ? DD_OK : DDERR_INVALIDPARAMS;
}

HRESULT IDirectDraw7::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD, DWORD)
{
    // The monitor keeps its mode; this fixes the frame the backend presents.
    if (bitsPerPixel != 16 || width == 0 || height == 0)
        return DDERR_INVALIDMODE;
    // Kept for CreateSurface, which sizes the primary surface by it and refuses to make one while
    // the width is still 0.
    displayWidth = width;
    displayHeight = height;
    return DD_OK;
}

HRESULT IDirectDraw7::setRenderScale(DWORD scale)
{
    if (scale < 1 || scale > static_cast<DWORD>(platform::maxRenderScale))
        return DDERR_INVALIDPARAMS;
    // Resizing replaces the pixel memory, which would leave a pointer handed out by Lock, or a
    // device context in use, on storage that is gone.
    if (chain && (chain->locked || (chain->backBuffer && chain->backBuffer->locked)))
        return DDERR_SURFACEBUSY;
    // Stored even when no chain exists yet, so that CreateSurface can apply it to the chain it
    // makes later.
    renderScale = scale;
    if (!chain)
        return DD_OK;
    // Each row as the display's row, `scale` times over: the backend's pitch for one scaled up.
    const LONG pitch = platform::backend().backBufferPitch(static_cast<int>(displayWidth)) * static_cast<LONG>(scale);
    // Both surfaces must keep the same size, pitch and scale, because Flip swaps their memory but
    // not those fields. Resizing also clears their contents.
    for (IDirectDrawSurface7* surface : {chain, chain->backBuffer})
        if (surface)
            surface->resize(displayWidth * scale, displayHeight * scale, pitch, scale);
    return DD_OK;
}

HRESULT IDirectDraw7::RestoreDisplayMode() { return DD_OK; }
HRESULT IDirectDraw7::TestCooperativeLevel() { return DD_OK; }
// Surfaces live in ordinary memory and are not lost on a mode change, so there is nothing to
// restore.
HRESULT IDirectDraw7::RestoreAllSurfaces() { return DD_OK; }

// Makes either the primary surface, whose size and format come from the display mode and the
// backend, or an off-screen surface described by the caller. On failures after the first check,
// the output pointer is left null.
HRESULT IDirectDraw7::CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** surface, void* outer)
{
    if (!desc || !surface || outer || !(desc->dwFlags & DDSD_CAPS))
        return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    const DDSCAPS2 caps = desc->ddsCaps;

    if (caps.dwCaps & DDSCAPS_PRIMARYSURFACE) {
        if (displayWidth == 0)
            return DDERR_INVALIDMODE;
        const DDPIXELFORMAT format = screenPixelFormat();
        auto* primary = new IDirectDrawSurface7(this, displayWidth, displayHeight,
                                                platform::backend().backBufferPitch(static_cast<int>(displayWidth)),
                                                format, caps);
        // The caller must ask for flipping and give a back buffer count of at least 1. One back
        // buffer is made, however many are asked for.
        const bool flipping = (caps.dwCaps & DDSCAPS_FLIP) && (desc->dwFlags & DDSD_BACKBUFFERCOUNT) &&
                              desc->dwBackBufferCount >= 1;
        if (flipping) {
            DDSCAPS2 backCaps = caps;
            // The back buffer reports the primary's capabilities with the primary bit replaced by
            // the back buffer bit.
            backCaps.dwCaps = (caps.dwCaps & ~DDSCAPS_PRIMARYSURFACE) | DDSCAPS_BACKBUFFER;
            primary->backBuffer =
                new IDirectDrawSurface7(this, displayWidth, displayHeight, primary->pitch, format, backCaps);
            // The chain must be set first, since setRenderScale resizes whatever chain points to.
            // Both surfaces are new and unlocked, and the stored scale was checked when it was
            // set.
            chain = primary;
            setRenderScale(renderScale);
        }
        *surface = primary;
        return DD_OK;
    }

    // An off-screen surface needs both its width and its height given, and neither may be zero.
    if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) ||
        desc->dwWidth == 0 || desc->dwHeight == 0)
        return DDERR_INVALIDPARAMS;
    const DDPIXELFORMAT format =
        (desc->dwFlags & DDSD_PIXELFORMAT) ? desc->ddpfPixelFormat : screenPixelFormat();
    if (format.dwRGBBitCount != 16 && format.dwRGBBitCount != 32)
        return DDERR_INVALIDPARAMS;
    // Rows are padded to a multiple of 4 bytes. Five 16-bit pixels take 10 bytes, and (10 + 3) &
    // ~3 gives a pitch of 12.
    const LONG pitch = static_cast<LONG>((desc->dwWidth * (format.dwRGBBitCount / 8) + 3) & ~3u);
    *surface = new IDirectDrawSurface7(this, desc->dwWidth, desc->dwHeight, pitch, format, caps);
    return DD_OK;
}

IDirectDrawSurface7::IDirectDrawSurface7(IDirectDraw7* owner, DWORD width, DWORD height, LONG pitch,
                                         const DDPIXELFORMAT& format, const DDSCAPS2& caps)
    : owner(owner), width(width), height(height), pitch(pitch), format(format), caps(caps),
      memory(static_cast<size_t>(pitch) * height)
{
    // Each surface holds a reference to its DirectDraw object, so that object outlives the
    // surfaces; the destructor gives it back.
    owner->AddRef();
}

IDirectDrawSurface7::~IDirectDrawSurface7()
{
    // Clears the owner's pointer so that a later setRenderScale does not touch a destroyed chain.
    // Deleting a back buffer, which is not the chain itself, leaves the pointer alone.
    if (owner->chain == this)
        owner->chain = nullptr;
    delete backBuffer;
    // Released last, because this may be the final reference and the steps above, including the
    // back buffer's destructor, still use the owner.
    owner->Release();
}

void IDirectDrawSurface7::resize(DWORD newWidth, DWORD newHeight, LONG newPitch, DWORD newScale)
{
    width = newWidth;
    height = newHeight;
    pitch = newPitch;
    scale = newScale;
    // Fills the whole surface with zeros and may move its storage, so pointers taken earlier from
    // pixels() or Lock no longer hold.
    memory.assign(static_cast<size_t>(pitch) * height, 0);
}

HRESULT IDirectDrawSurface7::GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** surface)
{
    if (!caps || !surface)
        return DDERR_INVALIDPARAMS;
    if (!backBuffer || !(caps->dwCaps & DDSCAPS_BACKBUFFER)) {
        *surface = nullptr;
        return DDERR_NOTFOUND;
    }
    // The caller gets its own reference to the back buffer and must release it.
    backBuffer->AddRef();
    *surface = backBuffer;
    return DD_OK;
}

// The pixel pointer stays null and its flag unset here; Lock adds both once it has worked out the
// address.
static void describe(const IDirectDrawSurface7& surface, DDSURFACEDESC2* desc)
{
    desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = surface.width;
    desc->dwHeight = surface.height;
    desc->lPitch = surface.pitch;
    desc->ddpfPixelFormat = surface.format;
    desc->ddsCaps = surface.caps;
    desc->lpSurface = nullptr;
}

HRESULT IDirectDrawSurface7::Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD, void*)
{
    if (!desc)
        return DDERR_INVALIDPARAMS;
    if (locked)
        return DDERR_SURFACEBUSY;
    // The description covers the whole surface even when a rectangle is given, so the caller steps
    // from row to row with the full pitch.
    describe(*this, desc);
    uint8_t* start = memory.data();
    if (rect) {
        // The rectangle must lie within the surface and hold at least one pixel. The right and
        // bottom edges are exclusive, so they may equal the width and height.
        if (rect->left < 0 || rect->top < 0 || rect->right > static_cast<LONG>(width) ||
            rect->bottom > static_cast<LONG>(height) || rect->left >= rect->right ||
            rect->top >= rect->bottom)
            return DDERR_INVALIDPARAMS;
        // For left 3, top 2, a pitch of 1280 and 2 bytes per pixel, the start moves by 2 * 1280 +
        // 3 * 2 = 2566 bytes.
        start += static_cast<size_t>(rect->top) * pitch + static_cast<size_t>(rect->left) * bytesPerPixel();
    }
    desc->dwFlags |= DDSD_LPSURFACE;
    desc->lpSurface = start;
    // Set after the checks, so a refused rectangle leaves the surface unlocked.
    locked = true;
    return DD_OK;
}

HRESULT IDirectDrawSurface7::Unlock(RECT*)
{
    if (!locked)
        return DDERR_NOTLOCKED;
    locked = false;
    return DD_OK;
}

HRESULT IDirectDrawSurface7::Flip(IDirectDrawSurface7*, DWORD)
{
    if (!backBuffer)
        return DDERR_NOTFLIPPABLE;
    if (locked || backBuffer->locked)
        return DDERR_SURFACEBUSY;
    // Swaps the storage without copying pixels. The front now holds the frame just drawn, and the
    // back buffer holds the previous front image, not a cleared one.
    memory.swap(backBuffer->memory);
    const platform::ScreenFormat layout =
        is565(format) ? platform::ScreenFormat::RGB565 : platform::ScreenFormat::RGB555;
    // The backend receives the front surface's memory at its scaled size, so a 640x480 display at
    // scale 2 is presented as 1280x960.
    platform::backend().present({memory.data(), static_cast<int>(width), static_cast<int>(height),
                                 pitch, layout});
    return DD_OK;
}

HRESULT IDirectDrawSurface7::GetPixelFormat(DDPIXELFORMAT* target)
{
    if (!target)
        return DDERR_INVALIDPARAMS;
    *target = format;
    return DD_OK;
}

HRESULT IDirectDrawSurface7::GetSurfaceDesc(DDSURFACEDESC2* desc)
{
    if (!desc)
        return DDERR_INVALIDPARAMS;
    describe(*this, desc);
    return DD_OK;
}

HRESULT IDirectDrawSurface7::GetDDInterface(void** directDraw)
{
    if (!directDraw)
        return DDERR_INVALIDPARAMS;
    // The caller owns this reference to the DirectDraw object and must release it.
    owner->AddRef();
    *directDraw = owner;
    return DD_OK;
}

HRESULT IDirectDrawSurface7::GetDC(HDC* dc)
{
    if (!dc)
        return DDERR_INVALIDPARAMS;
    if (locked)
        return DDERR_SURFACEBUSY;
    // The same flag Lock uses, so a surface can be either locked or drawn on through a device
    // context, not both at once.
    locked = true;
    *dc = new DeviceContext {this};
    return DD_OK;
}

HRESULT IDirectDrawSurface7::ReleaseDC(HDC dc)
{
    // A context must go back to the surface that made it, as it is that surface's flag that gets
    // cleared.
    if (!dc || dc->surface != this)
        return DDERR_INVALIDPARAMS;
    delete dc;
    locked = false;
    return DD_OK;
}

HRESULT IDirectDrawSurface7::Blt(RECT* destRect, IDirectDrawSurface7* source, RECT* sourceRect, DWORD,
                                 void*)
{
    // Whole surface onto whole surface, nearest neighbour, same pixel size.
    if (!source || destRect || sourceRect || source->bytesPerPixel() != bytesPerPixel())
        return DDERR_INVALIDPARAMS;
    if (locked || source->locked)
        return DDERR_SURFACEBUSY;
    const size_t size = bytesPerPixel();
    for (DWORD y = 0; y < height; ++y) {
        // Maps a row to its source row by proportion, rounding down: shrinking 480 rows to 240
        // takes row 200 for row 100. The product is taken in 64 bits so that it cannot overflow.
        const DWORD sy = static_cast<DWORD>(static_cast<uint64_t>(y) * source->height / height);
        const uint8_t* from = source->pixels() + static_cast<size_t>(sy) * source->pitch;
        uint8_t* to = pixels() + static_cast<size_t>(y) * pitch;
        for (DWORD x = 0; x < width; ++x) {
            const DWORD sx = static_cast<DWORD>(static_cast<uint64_t>(x) * source->width / width);
            // Pixels are copied byte for byte without converting between formats; the check above
            // compares their size but not their channel masks.
            std::memcpy(to + x * size, from + sx * size, size);
        }
    }
    return DD_OK;
}

// Returns the number of rows copied, or 0 when the request is refused or no row falls on the
// surface.
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT, DWORD rop)
{
    // The show copies a 24-bit BI_RGB bitmap at 1:1; nothing else is offered.
    if (!dc || !bits || !info || rop != SRCCOPY || info->bmiHeader.biBitCount != 24 ||
        info->bmiHeader.biCompression != BI_RGB || destWidth != srcWidth || destHeight != srcHeight ||
        destWidth <= 0 || destHeight <= 0)
        return 0;
    IDirectDrawSurface7& surface = *dc->surface;
    const int bitmapWidth = info->bmiHeader.biWidth;
    // A positive biHeight means the rows are stored from the bottom up, a negative one from the
    // top down.
    const bool bottomUp = info->bmiHeader.biHeight > 0;
    const int bitmapHeight = bottomUp ? info->bmiHeader.biHeight : -info->bmiHeader.biHeight;
    // Bitmap rows are padded to 4 bytes: a width of 5 needs 15 bytes, and (15 + 3) & ~3 gives a
    // stride of 16.
    const size_t stride = (static_cast<size_t>(bitmapWidth) * 3 + 3) & ~size_t {3};
    const DDPIXELFORMAT& f = surface.format;
    // The tables are built once per call, so converting a pixel takes three lookups, whatever the
    // surface's channel masks are.
    const platform::NarrowTable red = platform::narrowTable(f.dwRBitMask);
    const platform::NarrowTable green = platform::narrowTable(f.dwGBitMask);
    const platform::NarrowTable blue = platform::narrowTable(f.dwBBitMask);
    const auto* source = static_cast<const uint8_t*>(bits);
    int copied = 0;
    for (int row = 0; row < destHeight; ++row) {
        const int sy = ySrc + row;
        const int dy = yDest + row;
        // Rows that miss the bitmap or the surface are skipped and not counted in the result.
        if (sy < 0 || sy >= bitmapHeight || dy < 0 || dy >= static_cast<int>(surface.height))
            continue;
        // sy counts rows from the top of the image, so a bottom-up bitmap is read from its end:
        // with 100 rows, sy = 0 is stored row 99.
        const uint8_t* line = source + stride * (bottomUp ? bitmapHeight - 1 - sy : sy);
        uint8_t* target = surface.pixels() + static_cast<size_t>(dy) * surface.pitch;
        // The columns both the bitmap and the surface hold.
        const int first = std::max({0, -xSrc, -xDest});
        // Together with first, this cuts the columns once per row instead of testing each pixel.
        // With xDest = -4 copying starts at column 4, and with xDest = 630 on a surface 640 wide
        // it stops before column 10. If nothing overlaps, last is not above first and the loop
        // does not run.
        const int last = std::min({destWidth, bitmapWidth - xSrc, static_cast<int>(surface.width) - xDest});
        for (int column = first; column < last; ++column) {
            const uint8_t* bgr = line + (xSrc + column) * 3;
            // 24-bit bitmaps store blue first, so byte 2 is red and byte 0 is blue.
            const uint32_t value = red.bits[bgr[2]] | green.bits[bgr[1]] | blue.bits[bgr[0]];
            if (surface.bytesPerPixel() == 4) {
                std::memcpy(target + (xDest + column) * 4, &value, 4);
            } else {
                // On a 16-bit surface the channel masks lie in the low 16 bits, so the narrowing
                // loses nothing.
                const uint16_t narrow = static_cast<uint16_t>(value);
                std::memcpy(target + (xDest + column) * 2, &narrow, 2);
            }
        }
        ++copied;
    }
    return copied;
}
