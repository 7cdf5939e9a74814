// Direct3D 7 as the show uses it: a HAL device rendering into the back buffer, with the
// states, transforms, lights, textures and vertex buffers the show's drawing calls.
#pragma once

#include "platform/ddraw7.h"

#include <memory>
#include <vector>

using D3DCOLOR = DWORD;

// Three packed floats, 12 bytes: the room vertexLayout gives an untransformed position or a
// normal.
struct D3DVECTOR {
    float x, y, z;
};

// Channels as floats, where a D3DCOLOR packs all four into one DWORD.
struct D3DCOLORVALUE {
    float r, g, b, a;
};

// Row-major, used with row vectors: the fourth row holds the translation.
struct D3DMATRIX {
    float m[4][4];
};

// Two corners, not a corner and a size: a full 640 by 480 frame is 0, 0, 640, 480.
struct D3DRECT {
    LONG x1, y1, x2, y2;
};

// The rectangle is in pixels of the render target; dvMinZ and dvMaxZ are the depths that the near
// and far ends of clip space map to, usually 0 and 1.
struct D3DVIEWPORT7 {
    DWORD dwX;
    DWORD dwY;
    DWORD dwWidth;
    DWORD dwHeight;
    float dvMinZ;
    float dvMaxZ;
};

// Ambient comes second here but third among the colours of D3DLIGHT7, so a positional initialiser
// for one can't be reused for the other.
struct D3DMATERIAL7 {
    D3DCOLORVALUE dcvDiffuse;
    D3DCOLORVALUE dcvAmbient;
    D3DCOLORVALUE dcvSpecular;
    D3DCOLORVALUE dcvEmissive;
    float dvPower;
};

// The fixed underlying type keeps this the size of a DWORD, and lets it hold values outside the
// list without undefined behaviour.
enum D3DLIGHTTYPE : DWORD {
    D3DLIGHT_POINT = 1,
    D3DLIGHT_SPOT = 2,
    D3DLIGHT_DIRECTIONAL = 3,
};

// Which fields matter depends on dltType: a directional light has no position, range or
// attenuation, and only a spot uses dvFalloff, dvTheta and dvPhi. The three attenuation factors
// are the constant, linear and squared terms of a divisor, so 1, 0, 0 means no fading with
// distance.
struct D3DLIGHT7 {
    D3DLIGHTTYPE dltType;
    D3DCOLORVALUE dcvDiffuse;
    D3DCOLORVALUE dcvSpecular;
    D3DCOLORVALUE dcvAmbient;
    D3DVECTOR dvPosition;
    D3DVECTOR dvDirection;
    float dvRange;
    float dvFalloff;
    float dvAttenuation0;
    float dvAttenuation1;
    float dvAttenuation2;
    float dvTheta;
    float dvPhi;
};

// Unlike the D3DDEVICEDESC7 that holds two of these, it starts with its own dwSize.
struct D3DPRIMCAPS {
    DWORD dwSize;
    DWORD dwMiscCaps;
    DWORD dwRasterCaps;
    DWORD dwZCmpCaps;
    DWORD dwSrcBlendCaps;
    DWORD dwDestBlendCaps;
    DWORD dwAlphaCmpCaps;
    DWORD dwShadeCaps;
    DWORD dwTextureCaps;
    DWORD dwTextureFilterCaps;
    DWORD dwTextureBlendCaps;
    DWORD dwTextureAddressCaps;
    DWORD dwStippleWidth;
    DWORD dwStippleHeight;
};

// Has no size field at its head, so nothing in it tells which revision of the structure a caller
// was built with.
struct D3DDEVICEDESC7 {
    DWORD dwDevCaps;
    D3DPRIMCAPS dpcLineCaps;
    D3DPRIMCAPS dpcTriCaps;
    DWORD dwDeviceRenderBitDepth;
    DWORD dwDeviceZBufferBitDepth;
    DWORD dwMinTextureWidth;
    DWORD dwMinTextureHeight;
    DWORD dwMaxTextureWidth;
    DWORD dwMaxTextureHeight;
    DWORD dwMaxTextureRepeat;
    DWORD dwMaxTextureAspectRatio;
    DWORD dwMaxAnisotropy;
    float dvGuardBandLeft;
    float dvGuardBandTop;
    float dvGuardBandRight;
    float dvGuardBandBottom;
    float dvExtentsAdjust;
    DWORD dwStencilCaps;
    DWORD dwFVFCaps;
    DWORD dwTextureOpCaps;
    WORD wMaxTextureBlendStages;
    WORD wMaxSimultaneousTextures;
    DWORD dwMaxActiveLights;
    float dvMaxVertexW;
    GUID deviceGUID;
    WORD wMaxUserClipPlanes;
    WORD wMaxVertexBlendMatrices;
    DWORD dwVertexProcessingCaps;
};

// Bits of dwTextureCaps in D3DPRIMCAPS. Each one states a restriction, so a clear bit means more
// freedom for texture sizes.
constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x00000002;
constexpr DWORD D3DPTEXTURECAPS_SQUAREONLY = 0x00000020;

// dwFVF is the same kind of bit set that vertexLayout decodes, and the size in bytes follows from
// it: 100 vertices of XYZ with diffuse take 100 * 16 = 1600.
struct D3DVERTEXBUFFERDESC {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwFVF;
    DWORD dwNumVertices;
};

constexpr DWORD D3DVBCAPS_SYSTEMMEMORY = 0x00000800;
constexpr DWORD D3DVBCAPS_WRITEONLY = 0x00010000;

// Flexible vertex format bits.
constexpr DWORD D3DFVF_XYZ = 0x002;
// An alternative to D3DFVF_XYZ, never a companion: vertexLayout refuses both together, and refuses
// a normal beside this one. It takes 16 bytes, for the extra reciprocal w.
constexpr DWORD D3DFVF_XYZRHW = 0x004;
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
// A count of coordinate sets held in a bit field rather than a plain flag: two sets would be
// 0x200, which vertexLayout rejects as unknown.
constexpr DWORD D3DFVF_TEX1 = 0x100;

// ProcessVertices operations.
constexpr DWORD D3DVOP_TRANSFORM = 0x001;
// These combine with bitwise or into the operations argument of ProcessVertices.
constexpr DWORD D3DVOP_CLIP = 0x004;
constexpr DWORD D3DVOP_LIGHT = 0x400;

// A list takes three indices per triangle, while a strip takes one more per triangle after the
// first: 6 indices make 2 triangles as a list and 4 as a strip.
enum D3DPRIMITIVETYPE : DWORD {
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
};

// With row vectors a vertex is multiplied by world, then view, then projection, in that order from
// left to right.
enum D3DTRANSFORMSTATETYPE : DWORD {
    D3DTRANSFORMSTATE_WORLD = 1,
    D3DTRANSFORMSTATE_VIEW = 2,
    D3DTRANSFORMSTATE_PROJECTION = 3,
};

// Each key goes with a bare DWORD in SetRenderState, so the compiler can't catch a D3DCULL value
// passed for a blend state; the key alone decides how the value is read.
enum D3DRENDERSTATETYPE : DWORD {
    D3DRENDERSTATE_FILLMODE = 8,
    D3DRENDERSTATE_ZWRITEENABLE = 14,
    D3DRENDERSTATE_SRCBLEND = 19,
    D3DRENDERSTATE_DESTBLEND = 20,
    D3DRENDERSTATE_CULLMODE = 22,
    D3DRENDERSTATE_DITHERENABLE = 26,
    D3DRENDERSTATE_ALPHABLENDENABLE = 27,
    D3DRENDERSTATE_SPECULARENABLE = 29,
    D3DRENDERSTATE_LIGHTING = 137,
    D3DRENDERSTATE_AMBIENT = 139,
};

// Factors for the source and destination colours, which are multiplied and then added. SRCALPHA
// with INVSRCALPHA is ordinary transparency; ONE with ONE adds light.
enum D3DBLEND : DWORD {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
};

// Names the winding that is dropped, not the one that is kept.
enum D3DCULL : DWORD {
    D3DCULL_NONE = 1,
    D3DCULL_CW = 2,
    D3DCULL_CCW = 3,
};

enum D3DFILLMODE : DWORD {
    D3DFILL_POINT = 1,
    D3DFILL_WIREFRAME = 2,
    D3DFILL_SOLID = 3,
};

constexpr DWORD D3DCLEAR_TARGET = 0x00000001;

// Both answers are success codes by the HRESULT convention, and cancel equals S_OK, so a
// callback's result has to be compared with these constants and not tested for failure.
constexpr HRESULT D3DENUMRET_CANCEL = 0;
constexpr HRESULT D3DENUMRET_OK = 1;
using LPD3DENUMPIXELFORMATSCALLBACK = HRESULT (*)(DDPIXELFORMAT* format, void* context);

// An offset in decimal on the facility's base: 0x88760800 + 100 is 0x88760864. The top bit marks a
// failure.
constexpr HRESULT D3DERR_INVALIDPRIMITIVETYPE = static_cast<HRESULT>(0x88760800u + 100);
constexpr HRESULT D3DERR_INVALIDVERTEXTYPE = static_cast<HRESULT>(0x88760800u + 101);
constexpr HRESULT D3DERR_SCENE_IN_SCENE = static_cast<HRESULT>(0x88760800u + 149);
constexpr HRESULT D3DERR_SCENE_NOT_IN_SCENE = static_cast<HRESULT>(0x88760800u + 150);
constexpr HRESULT D3DERR_VBUF_LOCKED = static_cast<HRESULT>(0x88760800u + 70);

// Declared ahead because IDirect3D7 hands out pointers to both before either is defined.
struct IDirect3DDevice7;
struct IDirect3DVertexBuffer7;

// IDirectDraw7::QueryInterface makes this object with a reference count of one, which belongs to
// the caller.
struct IDirect3D7 : RefCounted {
    explicit IDirect3D7(IDirectDraw7* directDraw);
    ~IDirect3D7() override;

    HRESULT CreateDevice(REFIID deviceType, IDirectDrawSurface7* renderTarget,
                         IDirect3DDevice7** device);
    HRESULT CreateVertexBuffer(D3DVERTEXBUFFERDESC* desc, IDirect3DVertexBuffer7** buffer,
                               DWORD flags);

    IDirectDraw7* const directDraw;
};

// The device's state and vertex pipeline (platform/d3d) in front of the rasteriser
// (platform/raster), and a vertex buffer's layout and storage.
namespace d3d {
// Left incomplete here so that users of this header don't depend on the pipeline's internals.
struct DeviceCore;
struct VertexBufferCore;
struct VertexLayout;
}  // namespace d3d

struct IDirect3DDevice7 : RefCounted {
    // Takes the caps and texture formats in force (platform::setDeviceCaps,
    // platform::setTextureFormats).
    IDirect3DDevice7(IDirect3D7* direct3D, IDirectDrawSurface7* renderTarget);
    // Has to be defined where DeviceCore is complete, because destroying the unique_ptr deletes
    // one.
    ~IDirect3DDevice7() override;

    HRESULT GetCaps(D3DDEVICEDESC7* desc);
    HRESULT GetDirect3D(IDirect3D7** direct3D);
    HRESULT GetRenderTarget(IDirectDrawSurface7** surface);
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context);

    HRESULT SetViewport(D3DVIEWPORT7* viewport);
    HRESULT SetMaterial(D3DMATERIAL7* material);
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value);
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix);
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix);
    HRESULT SetLight(DWORD index, D3DLIGHT7* light);
    HRESULT LightEnable(DWORD index, BOOL enable);
    HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* texture);

    HRESULT Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                  DWORD stencil);
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, void* vertices,
                          DWORD vertexCount, DWORD flags);
    // Indices are 16 bits wide, so one call can reach at most 65536 vertices.
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, void* vertices,
                                 DWORD vertexCount, WORD* indices, DWORD indexCount,
                                 DWORD flags);
    HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer,
                                   DWORD startVertex, DWORD vertexCount, WORD* indices,
                                   DWORD indexCount, DWORD flags);

    IDirect3D7* const direct3D;
    IDirectDrawSurface7* const renderTarget;  // the chain's back buffer, not owned
    std::unique_ptr<d3d::DeviceCore> core;
};

// Vertex storage; a processed buffer also keeps what clipping its triangles needs.
struct IDirect3DVertexBuffer7 : RefCounted {
    IDirect3DVertexBuffer7(const D3DVERTEXBUFFERDESC& desc, const d3d::VertexLayout& layout);
    // Out of line for the same reason as the device's destructor: VertexBufferCore is incomplete
    // here.
    ~IDirect3DVertexBuffer7() override;

    HRESULT Lock(DWORD flags, void** data, DWORD* size);
    HRESULT Unlock();
    // Called on the buffer that receives the results; source supplies the vertices and device the
    // state to process them with.
    HRESULT ProcessVertices(DWORD operations, DWORD destIndex, DWORD count,
                            IDirect3DVertexBuffer7* source, DWORD sourceIndex,
                            IDirect3DDevice7* device, DWORD flags);
    HRESULT GetVertexBufferDesc(D3DVERTEXBUFFERDESC* desc);

    const D3DVERTEXBUFFERDESC desc;
    std::unique_ptr<d3d::VertexBufferCore> core;
};

namespace platform {
// Caps of the devices CreateDevice makes from now on; tests use it to exercise the texture
// size rules (power of two, square only, maximum size 0).
D3DDEVICEDESC7 defaultDeviceCaps();
void setDeviceCaps(const D3DDEVICEDESC7& caps);
// The formats EnumTextureFormats offers on devices made from now on, in order; tests use it
// to exercise the format choice.
std::vector<DDPIXELFORMAT> defaultTextureFormats();
void setTextureFormats(const std::vector<DDPIXELFORMAT>& formats);
}  // namespace platform
