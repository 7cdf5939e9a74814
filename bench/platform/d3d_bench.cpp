// The device's hot paths against the frame memcpy: the show's full-screen multiplied
// rectangle, and a textured perspective mesh of 2,000 triangles over half the screen.
#include "platform/backends/headless/headless_backend.h"
#include "platform/d3d7.h"
#include "platform/ddraw7.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
    float u, v;
};

struct MeshVertex {
    float x, y, z, nx, ny, nz, u, v;
};

// The show's display chain and device on the headless backend, with one texture.
struct Scene {
    platform::HeadlessBackend backend;
    IDirectDraw7* directDraw = nullptr;
    IDirectDrawSurface7* primary = nullptr;
    IDirectDrawSurface7* backBuffer = nullptr;
    IDirect3D7* direct3D = nullptr;
    IDirect3DDevice7* device = nullptr;
    IDirectDrawSurface7* texture = nullptr;

    Scene(int textureWidth, int textureHeight)
    {
        platform::setBackend(&backend);
        DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7, nullptr);
        directDraw->SetDisplayMode(320, 240, 16, 0, 0);
        DDSURFACEDESC2 desc {};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.dwBackBufferCount = 1;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
        directDraw->CreateSurface(&desc, &primary, nullptr);
        desc.ddsCaps.dwCaps = DDSCAPS_BACKBUFFER;
        primary->GetAttachedSurface(&desc.ddsCaps, &backBuffer);
        directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3D));
        direct3D->CreateDevice(IID_IDirect3DHALDevice, backBuffer, &device);
        D3DVIEWPORT7 viewport {0, 0, 320, 240, 0.0f, 1.0f};
        device->SetViewport(&viewport);

        DDSURFACEDESC2 t {};
        t.dwSize = sizeof t;
        t.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        t.dwWidth = textureWidth;
        t.dwHeight = textureHeight;
        t.ddpfPixelFormat = rgbPixelFormat(16, 0xF800, 0x07E0, 0x001F, 0);
        t.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
        directDraw->CreateSurface(&t, &texture, nullptr);
        for (int y = 0; y < textureHeight; ++y)
            for (int x = 0; x < textureWidth; ++x) {
                const uint16_t texel = static_cast<uint16_t>((x * 2654435761u + y * 40503u) >> 7);
                std::memcpy(texture->pixels() + y * texture->pitch + 2 * x, &texel, 2);
            }
        device->SetTexture(0, texture);
    }

    ~Scene()
    {
        device->SetTexture(0, nullptr);
        texture->Release();
        directDraw->Release();
        primary->Release();
        direct3D->Release();
        device->Release();
        platform::setBackend(nullptr);
    }

    int coveredPixels(uint16_t background) const
    {
        int covered = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                uint16_t p;
                std::memcpy(&p, backBuffer->pixels() + y * backBuffer->pitch + 2 * x, 2);
                covered += p != background;
            }
        return covered;
    }
};

void BM_MultipliedRectangle(benchmark::State& state)
{
    Scene scene(320, 240);
    scene.device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE);
    scene.device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    scene.device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ZERO);
    scene.device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_SRCCOLOR);
    ScreenVertex rect[] = {{0, 240, 0.5f, 0.5f, 0xFFFFFFFF, 0, 0, 1},
                           {0, 0, 0.5f, 0.5f, 0xFFFFFFFF, 0, 0, 0},
                           {320, 240, 0.5f, 0.5f, 0xFFFFFFFF, 0, 1, 1},
                           {320, 0, 0.5f, 0.5f, 0xFFFFFFFF, 0, 1, 0}};
    std::memset(scene.backBuffer->pixels(), 0xA5, scene.backBuffer->pitch * 240);
    for (auto _ : state) {
        scene.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0x1C4, rect, 4, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MultipliedRectangle);

// A gently waving textured sheet, tilted away from the camera, of 25 x 40 quads.
void BM_PerspectiveMesh(benchmark::State& state)
{
    Scene scene(256, 256);
    scene.device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE);
    scene.device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    const float h = std::cos(0.3f) / std::sin(0.3f), q = 2000.0f / 1999.0f;
    D3DMATRIX projection {};
    projection.m[0][0] = 0.8f * h;
    projection.m[1][1] = h;
    projection.m[2][2] = q;
    projection.m[2][3] = 1.0f;
    projection.m[3][2] = -q;
    scene.device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);

    constexpr int columns = 40, rows = 25;
    std::vector<MeshVertex> vertices;
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= columns; ++i) {
            const float x = -2.25f + 4.5f * i / columns, t = static_cast<float>(j) / rows;
            const float y = -1.6f + 2.9f * t, z = 6.0f + 4.0f * t + 0.15f * std::sin(3.0f * x);
            vertices.push_back({x, y, z, 0, 0, -1, 2.0f * i / columns, 1.5f * t});
        }
    std::vector<WORD> indices;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const WORD a = static_cast<WORD>(j * (columns + 1) + i), b = static_cast<WORD>(a + 1),
                       c = static_cast<WORD>(a + columns + 1), d = static_cast<WORD>(c + 1);
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    const DWORD count = static_cast<DWORD>(vertices.size());
    D3DVERTEXBUFFERDESC sourceDesc {16, D3DVBCAPS_WRITEONLY | D3DVBCAPS_SYSTEMMEMORY, 0x112, count};
    D3DVERTEXBUFFERDESC processedDesc {16, D3DVBCAPS_WRITEONLY | D3DVBCAPS_SYSTEMMEMORY, 0x1C4, count};
    IDirect3DVertexBuffer7 *source = nullptr, *processed = nullptr;
    scene.direct3D->CreateVertexBuffer(&sourceDesc, &source, 0);
    scene.direct3D->CreateVertexBuffer(&processedDesc, &processed, 0);
    void* data = nullptr;
    source->Lock(DDLOCK_WAIT, &data, nullptr);
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(MeshVertex));
    source->Unlock();

    const auto draw = [&] {
        processed->ProcessVertices(D3DVOP_TRANSFORM | D3DVOP_CLIP | D3DVOP_LIGHT, 0, count, source, 0, scene.device, 0);
        scene.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, processed, 0, count, indices.data(),
                                             static_cast<DWORD>(indices.size()), 0);
    };
    std::memset(scene.backBuffer->pixels(), 0, scene.backBuffer->pitch * 240);
    scene.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    draw();
    state.counters["pixels"] = scene.coveredPixels(0);
    state.counters["triangles"] = static_cast<double>(indices.size() / 3);
    for (auto _ : state) {
        draw();
        benchmark::ClobberMemory();
    }
    source->Release();
    processed->Release();
}
BENCHMARK(BM_PerspectiveMesh);

}  // namespace
