/*
 * Implements the Direct3D 7 objects as a thin layer over the software pipeline in platform/d3d:
 * methods check their arguments, answer with an HRESULT, and keep state in a DeviceCore or
 * VertexBufferCore or hand the work to d3d:: functions. IDirect3D7 creates devices and vertex
 * buffers; a device collects viewport, material, transforms, lights and texture, which its draw
 * calls pass on with the render target. Vertices reach the target by three routes: a transformed
 * strip, an untransformed indexed list, or a buffer that ProcessVertices filled from another and
 * DrawIndexedPrimitiveVB then draws. The caps and texture formats reported are process-wide
 * settings, read when a device is built.
 */
#include "platform/d3d7.h"

#include "platform/d3d/device_core.h"
#include "platform/d3d/pipeline.h"

#include <cstring>

namespace {

// Built on the first call, so a setter called during another file's static initialisation still
// finds a constructed object. Both this and currentTextureFormats() hand out a plain reference
// with no lock around later reads and writes.
D3DDEVICEDESC7& currentCaps()
{
    static D3DDEVICEDESC7 caps = platform::defaultDeviceCaps();
    return caps;
}

std::vector<DDPIXELFORMAT>& currentTextureFormats()
{
    static std::vector<DDPIXELFORMAT> formats = platform::defaultTextureFormats();
    return formats;
}

// D3D7's limit on the vertices of one buffer.
constexpr DWORD maxBufferVertices = 0xFFFF;

}  // namespace

namespace platform {

// Fields not set here stay zero from the empty initialiser. The single blend stage matches
// SetTexture, which takes only stage 0, and the GUID is the one device type CreateDevice accepts.
D3DDEVICEDESC7 defaultDeviceCaps()
{
    D3DDEVICEDESC7 caps {};
    caps.dpcTriCaps.dwSize = sizeof(D3DPRIMCAPS);
    caps.dpcLineCaps.dwSize = sizeof(D3DPRIMCAPS);
    caps.dwMinTextureWidth = 1;
    caps.dwMinTextureHeight = 1;
    caps.dwMaxTextureWidth = 2048;
    caps.dwMaxTextureHeight = 2048;
    caps.wMaxTextureBlendStages = 1;
    caps.wMaxSimultaneousTextures = 1;
    caps.deviceGUID = IID_IDirect3DHALDevice;
    return caps;
}

// To be sure of reaching a device, call this and setTextureFormats before CreateDevice: the
// device's constructor passes both settings to its DeviceCore.
void setDeviceCaps(const D3DDEVICEDESC7& caps) { currentCaps() = caps; }

void setTextureFormats(const std::vector<DDPIXELFORMAT>& formats) { currentTextureFormats() = formats; }

}  // namespace platform

// --- IDirect3D7 -------------------------------------------------------------------------

IDirect3D7::IDirect3D7(IDirectDraw7* directDraw) : directDraw(directDraw) { directDraw->AddRef(); }

// Gives back the reference the constructor took, which kept the IDirectDraw7 alive for as long as
// this object.
IDirect3D7::~IDirect3D7() { directDraw->Release(); }

HRESULT IDirect3D7::CreateDevice(REFIID deviceType, IDirectDrawSurface7* renderTarget,
                                 IDirect3DDevice7** device)
{
    if (!device)
        return DDERR_INVALIDPARAMS;
    *device = nullptr;
    // The target must have been created with DDSCAPS_3DDEVICE and hold two bytes a pixel. By now
    // the caller's pointer is already null, so a refusal never leaves it with a stale device.
    if (!renderTarget || !(deviceType == IID_IDirect3DHALDevice) ||
        !(renderTarget->caps.dwCaps & DDSCAPS_3DDEVICE) || renderTarget->bytesPerPixel() != 2)
        return DDERR_INVALIDPARAMS;
    *device = new IDirect3DDevice7(this, renderTarget);
    return DD_OK;
}

HRESULT IDirect3D7::CreateVertexBuffer(D3DVERTEXBUFFERDESC* desc, IDirect3DVertexBuffer7** buffer,
                                       DWORD)
{
    if (!buffer)
        return DDERR_INVALIDPARAMS;
    *buffer = nullptr;
    // An empty buffer is refused as well as one over the limit: 65535 vertices pass, 65536 do not.
    if (!desc || desc->dwNumVertices == 0 || desc->dwNumVertices > maxBufferVertices)
        return DDERR_INVALIDPARAMS;
    // The layout worked out from the vertex format here stays with the buffer, and its
    // `transformed` flag later decides whether the buffer can be a source or a destination of
    // ProcessVertices.
    const auto layout = d3d::vertexLayout(desc->dwFVF);
    if (!layout)
        return D3DERR_INVALIDVERTEXTYPE;
    *buffer = new IDirect3DVertexBuffer7(*desc, *layout);
    return DD_OK;
}

// --- IDirect3DDevice7 -------------------------------------------------------------------

IDirect3DDevice7::IDirect3DDevice7(IDirect3D7* direct3D, IDirectDrawSurface7* renderTarget)
    : direct3D(direct3D), renderTarget(renderTarget),
      core(std::make_unique<d3d::DeviceCore>(renderTarget, currentCaps(), currentTextureFormats()))
{
    // The device holds the IDirect3D7, and through it the IDirectDraw7, until its own destructor
    // runs.
    direct3D->AddRef();
}

IDirect3DDevice7::~IDirect3DDevice7()
{
    // Balances the AddRef that SetTexture made for the texture still bound.
    if (core->texture)
        core->texture->Release();
    direct3D->Release();
}

HRESULT IDirect3DDevice7::GetCaps(D3DDEVICEDESC7* desc)
{
    if (!desc)
        return DDERR_INVALIDPARAMS;
    *desc = core->caps;
    return DD_OK;
}

HRESULT IDirect3DDevice7::GetDirect3D(IDirect3D7** object)
{
    if (!object)
        return DDERR_INVALIDPARAMS;
    // The caller receives a reference of its own and must Release it, as with GetRenderTarget
    // below.
    direct3D->AddRef();
    *object = direct3D;
    return DD_OK;
}

HRESULT IDirect3DDevice7::GetRenderTarget(IDirectDrawSurface7** surface)
{
    if (!surface)
        return DDERR_INVALIDPARAMS;
    renderTarget->AddRef();
    *surface = renderTarget;
    return DD_OK;
}

HRESULT IDirect3DDevice7::EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context)
{
    if (!callback)
        return DDERR_INVALIDPARAMS;
    for (const DDPIXELFORMAT& offered : core->textureFormats) {
        DDPIXELFORMAT format = offered;  // the callback may scribble on its copy
        // Stopping early is the callback's choice and not a failure, so the result is DD_OK either
        // way.
        if (callback(&format, context) == D3DENUMRET_CANCEL)
            break;
    }
    return DD_OK;
}

HRESULT IDirect3DDevice7::SetViewport(D3DVIEWPORT7* viewport)
{
    // Bounded so that projected positions stay inside the rasteriser's range.
    constexpr DWORD limit = 4096;
    // Each origin is tested before it is subtracted, so the subtraction cannot wrap, and a huge
    // width cannot slip through as it could if x + width were compared. With x = 4000 a width of
    // 96 passes and 97 is refused.
    if (!viewport || viewport->dwX > limit || viewport->dwY > limit || viewport->dwWidth > limit - viewport->dwX ||
        viewport->dwHeight > limit - viewport->dwY)
        return DDERR_INVALIDPARAMS;
    core->viewport = *viewport;
    return DD_OK;
}

HRESULT IDirect3DDevice7::SetMaterial(D3DMATERIAL7* material)
{
    if (!material)
        return DDERR_INVALIDPARAMS;
    core->material = *material;
    return DD_OK;
}

HRESULT IDirect3DDevice7::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    // A state number beyond the table is dropped yet still reported as DD_OK; GetRenderState
    // answers 0 for it.
    if (state < d3d::renderStateCount)
        core->renderStates[state] = value;
    return DD_OK;
}

HRESULT IDirect3DDevice7::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (!value)
        return DDERR_INVALIDPARAMS;
    *value = state < d3d::renderStateCount ? core->renderStates[state] : 0;
    return DD_OK;
}

static D3DMATRIX* transformSlot(d3d::DeviceCore& core, D3DTRANSFORMSTATETYPE state)
{
    // Only these three matrices are stored. For another state the null result makes SetTransform
    // ignore the matrix and GetTransform return identity.
    switch (state) {
    case D3DTRANSFORMSTATE_WORLD:
        return &core.world;
    case D3DTRANSFORMSTATE_VIEW:
        return &core.view;
    case D3DTRANSFORMSTATE_PROJECTION:
        return &core.projection;
    }
    return nullptr;
}

HRESULT IDirect3DDevice7::SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    if (!matrix)
        return DDERR_INVALIDPARAMS;
    if (D3DMATRIX* slot = transformSlot(*core, state))
        *slot = *matrix;
    return DD_OK;
}

HRESULT IDirect3DDevice7::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    if (!matrix)
        return DDERR_INVALIDPARAMS;
    const D3DMATRIX* slot = transformSlot(*core, state);
    *matrix = slot ? *slot : d3d::identityMatrix();
    return DD_OK;
}

// The light at `index`, made on first use: as Direct3D, enabling an unset light gives a
// default one.
static d3d::Light& lightSlot(d3d::DeviceCore& core, DWORD index)
{
    // Growing to `index` also makes default lights below it: index 5 on an empty list gives six.
    // Callers check the index against maxLights first, which bounds the growth, and use the
    // returned reference at once, before another call can resize the list.
    if (index >= core.lights.size())
        core.lights.resize(index + 1);
    return core.lights[index];
}

HRESULT IDirect3DDevice7::SetLight(DWORD index, D3DLIGHT7* light)
{
    if (!light || index >= d3d::maxLights)
        return DDERR_INVALIDPARAMS;
    lightSlot(*core, index).light = *light;
    return DD_OK;
}

HRESULT IDirect3DDevice7::LightEnable(DWORD index, BOOL enable)
{
    if (index >= d3d::maxLights)
        return DDERR_INVALIDPARAMS;
    lightSlot(*core, index).enabled = enable != FALSE;
    return DD_OK;
}

HRESULT IDirect3DDevice7::SetTexture(DWORD stage, IDirectDrawSurface7* texture)
{
    if (stage != 0)
        return DDERR_INVALIDPARAMS;
    // Null passes this test, since it is how a caller unbinds the texture.
    if (texture && !d3d::textureFormatOf(texture->format))
        return DDERR_INVALIDPARAMS;
    // The new texture gains its reference before the old one loses its own. When the bound texture
    // is set again and the device holds the last reference, its count goes 1, 2, 1; the other
    // order would reach 0 and destroy it while it is still wanted.
    if (texture)
        texture->AddRef();
    if (core->texture)
        core->texture->Release();
    core->texture = texture;
    return DD_OK;
}

HRESULT IDirect3DDevice7::Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR colour, float,
                                DWORD)
{
    if (count && !rects)
        return DDERR_INVALIDPARAMS;
    // Only the colour target is cleared. Other flags are accepted without effect, and the depth
    // and stencil values are unnamed because nothing reads them.
    if (flags & D3DCLEAR_TARGET)
        d3d::clearTarget(*core, *renderTarget, count, rects, colour);
    return DD_OK;
}

HRESULT IDirect3DDevice7::BeginScene()
{
    // Scenes do not nest: a second BeginScene fails until EndScene resets the flag, and an
    // EndScene without a scene fails in turn.
    if (core->inScene)
        return D3DERR_SCENE_IN_SCENE;
    core->inScene = true;
    return DD_OK;
}

HRESULT IDirect3DDevice7::EndScene()
{
    if (!core->inScene)
        return D3DERR_SCENE_NOT_IN_SCENE;
    core->inScene = false;
    return DD_OK;
}

HRESULT IDirect3DDevice7::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, void* vertices,
                                        DWORD vertexCount, DWORD)
{
    if (type != D3DPT_TRIANGLESTRIP)
        return D3DERR_INVALIDPRIMITIVETYPE;
    const auto layout = d3d::vertexLayout(vertexFormat);
    // This route takes vertices already in screen space; DrawIndexedPrimitive requires the
    // opposite, untransformed ones.
    if (!layout || !layout->transformed)
        return D3DERR_INVALIDVERTEXTYPE;
    if (!vertices && vertexCount)
        return DDERR_INVALIDPARAMS;
    d3d::drawScreenStrip(*core, *renderTarget, static_cast<const uint8_t*>(vertices), *layout,
                         vertexCount);
    return DD_OK;
}

HRESULT IDirect3DDevice7::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat,
                                               void* vertices, DWORD vertexCount, WORD* indices,
                                               DWORD indexCount, DWORD)
{
    if (type != D3DPT_TRIANGLELIST)
        return D3DERR_INVALIDPRIMITIVETYPE;
    const auto layout = d3d::vertexLayout(vertexFormat);
    if (!layout || layout->transformed)
        return D3DERR_INVALIDVERTEXTYPE;
    // Null arrays are accepted when their count is zero, so an empty draw succeeds.
    if ((!vertices && vertexCount) || (!indices && indexCount))
        return DDERR_INVALIDPARAMS;
    d3d::drawIndexedList(*core, *renderTarget, static_cast<const uint8_t*>(vertices), *layout,
                         vertexCount, indices, indexCount);
    return DD_OK;
}

HRESULT IDirect3DDevice7::DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer,
                                                 DWORD startVertex, DWORD vertexCount, WORD* indices,
                                                 DWORD indexCount, DWORD)
{
    if (type != D3DPT_TRIANGLELIST)
        return D3DERR_INVALIDPRIMITIVETYPE;
    if (!buffer || (!indices && indexCount))
        return DDERR_INVALIDPARAMS;
    // Only a buffer with a transformed layout can be drawn here, the same kind that
    // ProcessVertices writes to.
    if (!buffer->core->layout.transformed)
        return D3DERR_INVALIDVERTEXTYPE;
    if (buffer->core->locked)
        return D3DERR_VBUF_LOCKED;
    // Testing the start first keeps the subtraction from wrapping. In a buffer of 100 vertices,
    // start 90 with count 10 passes and count 11 is refused.
    if (startVertex > buffer->desc.dwNumVertices || vertexCount > buffer->desc.dwNumVertices - startVertex)
        return DDERR_INVALIDPARAMS;
    d3d::drawProcessedList(*core, *renderTarget, *buffer->core, startVertex, vertexCount, indices,
                           indexCount);
    return DD_OK;
}

// --- IDirect3DVertexBuffer7 -------------------------------------------------------------

IDirect3DVertexBuffer7::IDirect3DVertexBuffer7(const D3DVERTEXBUFFERDESC& desc, const d3d::VertexLayout& layout)
    : desc(desc), core(std::make_unique<d3d::VertexBufferCore>(layout, desc.dwNumVertices))
{
}

IDirect3DVertexBuffer7::~IDirect3DVertexBuffer7() = default;

HRESULT IDirect3DVertexBuffer7::Lock(DWORD, void** data, DWORD* size)
{
    if (!data)
        return DDERR_INVALIDPARAMS;
    // Locks do not nest. While the flag is set, drawing from the buffer and processing into or out
    // of it also fail, so the caller must Unlock before using what it wrote.
    if (core->locked)
        return D3DERR_VBUF_LOCKED;
    core->locked = true;
    *data = core->vertices.data();
    if (size)
        *size = static_cast<DWORD>(core->vertices.size());
    return DD_OK;
}

HRESULT IDirect3DVertexBuffer7::Unlock()
{
    if (!core->locked)
        return DDERR_NOTLOCKED;
    core->locked = false;
    return DD_OK;
}

HRESULT IDirect3DVertexBuffer7::ProcessVertices(DWORD operations, DWORD destIndex, DWORD count,
                                                IDirect3DVertexBuffer7* source, DWORD sourceIndex,
                                                IDirect3DDevice7* device, DWORD)
{
    // The transform bit is required; other operation bits are let through but not passed on to
    // d3d::processVertices.
    if (!source || !device || !(operations & D3DVOP_TRANSFORM))
        return DDERR_INVALIDPARAMS;
    // The source must be untransformed and the destination transformed, which also rules out
    // processing a buffer into itself.
    if (!core->layout.transformed || source->core->layout.transformed)
        return D3DERR_INVALIDVERTEXTYPE;
    if (core->locked || source->core->locked)
        return D3DERR_VBUF_LOCKED;
    // The same count must fit both buffers from their own starting points. Copying 10 vertices to
    // index 90 of 100 fits, but still fails if the source has only 5 left after sourceIndex.
    if (destIndex > desc.dwNumVertices || count > desc.dwNumVertices - destIndex ||
        sourceIndex > source->desc.dwNumVertices || count > source->desc.dwNumVertices - sourceIndex)
        return DDERR_INVALIDPARAMS;
    // Works from the device's state as it stands at this call, so transforms and the viewport have
    // to be set before it, not just before the draw.
    d3d::processVertices(*device->core, *device->renderTarget, *source->core, sourceIndex, *core, destIndex, count);
    return DD_OK;
}

HRESULT IDirect3DVertexBuffer7::GetVertexBufferDesc(D3DVERTEXBUFFERDESC* target)
{
    if (!target)
        return DDERR_INVALIDPARAMS;
    *target = desc;
    return DD_OK;
}
