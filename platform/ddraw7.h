// DirectDraw 7 as the show uses it: one display, a flipping chain, memory surfaces that
// lock for direct pixel writes, GDI copies and stretching blits.
#pragma once

#include "platform/win32.h"

#include <cstdint>
#include <vector>

struct GUID {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
    friend bool operator==(const GUID&, const GUID&) = default;
};
using REFIID = const GUID&;

extern const GUID IID_IDirectDraw7;
extern const GUID IID_IDirect3D7;
extern const GUID IID_IDirect3DHALDevice;
extern const GUID IID_IDirect3DTnLHalDevice;

constexpr HRESULT DD_OK = S_OK;
constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DDERR_INVALIDMODE = static_cast<HRESULT>(0x887600F0u);
constexpr HRESULT DDERR_NOTFOUND = static_cast<HRESULT>(0x887600FFu);
constexpr HRESULT DDERR_SURFACEBUSY = static_cast<HRESULT>(0x887601AEu);
constexpr HRESULT DDERR_NOTFLIPPABLE = static_cast<HRESULT>(0x887601E6u);
constexpr HRESULT DDERR_WASSTILLDRAWING = static_cast<HRESULT>(0x8876021Cu);
constexpr HRESULT DDERR_NOTLOCKED = static_cast<HRESULT>(0x887602E6u);

// Cooperative levels.
constexpr DWORD DDSCL_FULLSCREEN = 0x00000001;
constexpr DWORD DDSCL_ALLOWREBOOT = 0x00000002;
constexpr DWORD DDSCL_EXCLUSIVE = 0x00000010;
constexpr DWORD DDSCL_FPUSETUP = 0x00000800;

// Surface description flags.
constexpr DWORD DDSD_CAPS = 0x00000001;
constexpr DWORD DDSD_HEIGHT = 0x00000002;
constexpr DWORD DDSD_WIDTH = 0x00000004;
constexpr DWORD DDSD_PITCH = 0x00000008;
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x00000020;
constexpr DWORD DDSD_LPSURFACE = 0x00000800;
constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;
constexpr DWORD DDSD_TEXTURESTAGE = 0x00100000;

// Surface capabilities.
constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000004;
constexpr DWORD DDSCAPS_COMPLEX = 0x00000008;
constexpr DWORD DDSCAPS_FLIP = 0x00000010;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;
constexpr DWORD DDSCAPS_TEXTURE = 0x00001000;
constexpr DWORD DDSCAPS_3DDEVICE = 0x00002000;
constexpr DWORD DDSCAPS2_TEXTUREMANAGE = 0x00000010;

// Pixel format flags.
constexpr DWORD DDPF_ALPHAPIXELS = 0x00000001;
constexpr DWORD DDPF_PALETTEINDEXED8 = 0x00000020;
constexpr DWORD DDPF_RGB = 0x00000040;
constexpr DWORD DDPF_LUMINANCE = 0x00020000;
constexpr DWORD DDPF_BUMPLUMINANCE = 0x00040000;
constexpr DWORD DDPF_BUMPDUDV = 0x00080000;

// Lock, flip and blit flags.
constexpr DWORD DDLOCK_WAIT = 0x00000001;
constexpr DWORD DDLOCK_WRITEONLY = 0x00000020;
constexpr DWORD DDFLIP_WAIT = 0x00000001;
constexpr DWORD DDBLT_WAIT = 0x01000000;

struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    DWORD dwRGBBitCount;
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
};
static_assert(sizeof(DDPIXELFORMAT) == 32);

struct DDSCAPS2 {
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCaps3;
    DWORD dwCaps4;
};

struct DDCOLORKEY {
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};

struct DDSURFACEDESC2 {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    LONG lPitch;
    DWORD dwBackBufferCount;
    DWORD dwMipMapCount;
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    void* lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS2 ddsCaps;
    DWORD dwTextureStage;
};

// The 16-bit screen layouts and the 32-bit and 16-bit texture layouts, as pixel formats.
DDPIXELFORMAT rgbPixelFormat(DWORD bitCount, DWORD red, DWORD green, DWORD blue, DWORD alpha);
// Whether a 16-bit screen layout is 5-6-5 rather than 5-5-5, told by its green mask.
bool is565(const DDPIXELFORMAT& format);

struct IDirectDrawSurface7;
struct IDirect3D7;

// Reference counting as COM's: Release returns the new count and destroys at zero.
struct RefCounted {
    virtual ~RefCounted() = default;
    DWORD AddRef() { return ++references; }
    DWORD Release()
    {
        const DWORD left = --references;
        if (left == 0)
            delete this;
        return left;
    }

private:
    DWORD references = 1;
};

struct IDirectDraw7 : RefCounted {
    HRESULT QueryInterface(REFIID iid, void** object);
    HRESULT SetCooperativeLevel(HWND window, DWORD flags);
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                           DWORD flags);
    HRESULT RestoreDisplayMode();
    HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** surface, void* outer);
    HRESULT TestCooperativeLevel();
    HRESULT RestoreAllSurfaces();

    // The layer's own: the flipping chain's pixels for each display pixel along each axis, 1
    // to platform::maxRenderScale. The chain made from now on, and the one there is, take it; the one
    // there is starts black, neither surface may be locked.
    HRESULT setRenderScale(DWORD scale);

    DWORD displayWidth = 0;
    DWORD displayHeight = 0;
    DWORD renderScale = 1;
    IDirectDrawSurface7* chain = nullptr;  // the primary surface of the flipping chain, not owned
};

HRESULT DirectDrawCreateEx(GUID* driver, void** object, REFIID iid, void* outer);

struct IDirectDrawSurface7 : RefCounted {
    IDirectDrawSurface7(IDirectDraw7* owner, DWORD width, DWORD height, LONG pitch,
                        const DDPIXELFORMAT& format, const DDSCAPS2& caps);
    ~IDirectDrawSurface7() override;

    HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** surface);
    HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, void* event);
    HRESULT Unlock(RECT* rect);
    HRESULT Flip(IDirectDrawSurface7* target, DWORD flags);
    HRESULT GetPixelFormat(DDPIXELFORMAT* format);
    HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc);
    HRESULT GetDDInterface(void** directDraw);
    HRESULT GetDC(HDC* dc);
    HRESULT ReleaseDC(HDC dc);
    HRESULT Blt(RECT* destRect, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags,
                void* effects);

    // The layer's own view of the pixels, for the device and the backends.
    uint8_t* pixels() { return memory.data(); }
    const uint8_t* pixels() const { return memory.data(); }
    DWORD bytesPerPixel() const { return format.dwRGBBitCount / 8; }
    // New, black pixels at another size.
    void resize(DWORD newWidth, DWORD newHeight, LONG newPitch, DWORD newScale);

    IDirectDraw7* const owner;
    // The pixels held: for the flipping chain `scale` times the display's size.
    DWORD width;
    DWORD height;
    LONG pitch;
    // Pixels of this surface along each axis for one display pixel: the render scale on the
    // flipping chain, 1 on every other surface. The device draws at this size.
    DWORD scale = 1;
    const DDPIXELFORMAT format;
    const DDSCAPS2 caps;
    bool locked = false;
    // The flipping chain's implicit back buffer: it lives and dies with the primary surface,
    // whatever its reference count says, as in a full-screen chain.
    IDirectDrawSurface7* backBuffer = nullptr;

private:
    std::vector<uint8_t> memory;
};
