// Drawing allocates nothing once a device's buffers exist.
#include "tests/platform/d3d/device_fixture.h"
#include "tests/support/allocation_counter.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cmath>

namespace devicetest {
namespace {

// Runs one frame to let buffers grow, then counts heap allocations over two identical frames. The
// frame mixes the draw paths: screen-space strip, indexed mesh, and processed vertex buffer in
// wireframe and solid.
TEST(DrawAllocations, NoAllocationPerDrawCall)
{
    Device d;
    IDirectDrawSurface7* texture =
        d.makeTexture(64, 64, layoutOf("R5G6B5"), [](int x, int y) { return static_cast<uint32_t>(x ^ y); });
    D3DMATRIX projection {};
    // Gives clip z = z - 1 and w = z, so the near plane lies at z = 1.
    projection.m[0][0] = projection.m[1][1] = 2.0f;
    projection.m[2][2] = 1.0f;
    projection.m[2][3] = 1.0f;
    projection.m[3][2] = -1.0f;
    d.device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
    d.device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    d.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    d.device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE);

    // The first vertex, at z = 0.5, gets clip z = -0.5 and falls behind the near plane while the
    // other two stay in front. Clipping therefore has to make new vertices, work that might well
    // need memory.
    const MeshVertex mesh[] = {{-3, -1, 0.5f, 0, 0, 0, 0, 0}, {3, -1, 6, 0, 0, 0, 4, 0}, {0, 2, 3, 0, 0, 0, 2, 3}};
    WORD indices[] = {0, 1, 2};
    D3DVERTEXBUFFERDESC sourceDesc {16, D3DVBCAPS_SYSTEMMEMORY, meshFormat, 3};
    D3DVERTEXBUFFERDESC processedDesc {16, D3DVBCAPS_SYSTEMMEMORY, screenFormat, 3};
    IDirect3DVertexBuffer7 *source = nullptr, *processed = nullptr;
    d.direct3D->CreateVertexBuffer(&sourceDesc, &source, 0);
    d.direct3D->CreateVertexBuffer(&processedDesc, &processed, 0);
    void* data = nullptr;
    source->Lock(0, &data, nullptr);
    std::memcpy(data, mesh, sizeof mesh);
    source->Unlock();
    // Reaches past all four edges of the 320 by 240 screen.
    std::vector<ScreenVertex> rect = rectangle(-10, -5, 330, 250);

    const auto frame = [&] {
        d.device->BeginScene();
        D3DRECT whole {0, 0, 320, 240};
        d.device->Clear(1, &whole, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
        d.device->SetTexture(0, texture);
        // Has to be set again in each frame, since blending is switched off before the mesh is
        // drawn.
        d.setBlend(D3DBLEND_ZERO, D3DBLEND_SRCCOLOR);
        d.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, screenFormat, rect.data(), 4, 0);
        d.device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
        d.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, meshFormat, const_cast<MeshVertex*>(mesh), 3, indices, 3, 0);
        // Must come before the two buffer draws, which read the vertices it writes into
        // `processed`.
        processed->ProcessVertices(D3DVOP_TRANSFORM | D3DVOP_CLIP | D3DVOP_LIGHT, 0, 3, source, 0, d.device, 0);
        d.device->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME);
        d.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, processed, 0, 3, indices, 3, 0);
        d.device->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
        d.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, processed, 0, 3, indices, 3, 0);
        d.device->SetTexture(0, nullptr);
        d.device->EndScene();
    };
    frame();  // the first frame sizes the device's buffers
    allocations::startCounting();
    frame();
    frame();
    EXPECT_EQ(allocations::stopCounting(), 0);
    // The clear left white, 0xFFFF, so another value at the centre proves that something was drawn
    // and the zero count was not won by drawing nothing.
    EXPECT_NE(d.pixel(160, 120), 0xFFFF);
    source->Release();
    processed->Release();
}

}  // namespace
}  // namespace devicetest
