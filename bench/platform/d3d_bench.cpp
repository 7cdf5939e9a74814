// The device's hot paths against the frame memcpy: the show's full-screen multiplied
// rectangle, and a textured perspective mesh of 2,000 triangles over half the screen.
#include "tests/platform/d3d/device_fixture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using devicetest::Device;
using devicetest::MeshVertex;

// Noise texels, the worst case for the texture cache.
uint32_t noise(int x, int y) { return static_cast<uint16_t>((x * 2654435761u + y * 40503u) >> 7); }

void useNoiseTexture(Device& d, int width, int height)
{
    // The masks split each 16-bit noise value into 5-6-5 red, green and blue. The last mask,
    // alpha, is 0, so all sixteen bits are colour and any value is a usable texel.
    d.device->SetTexture(0, d.makeTexture(width, height, rgbPixelFormat(16, 0xF800, 0x07E0, 0x001F, 0), noise));
}

void BM_MultipliedRectangle(benchmark::State& state)
{
    Device scene;
    useNoiseTexture(scene, 320, 240);
    scene.device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE);
    // The result is source x 0 + frame x source, so a texel at half brightness halves the pixel
    // under it.
    scene.setBlend(D3DBLEND_ZERO, D3DBLEND_SRCCOLOR);
    std::vector<devicetest::ScreenVertex> rect = devicetest::rectangle(0, 0, 320, 240);
    // Filled once, before the timing: each pass multiplies what the previous one left, so the
    // frame can only keep or lose brightness as the loop runs.
    scene.fillFrame(0xA5A5);
    for (auto _ : state) {
        scene.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, devicetest::screenFormat, rect.data(), 4, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MultipliedRectangle);

// A gently waving textured sheet, tilted away from the camera, of 25 x 40 quads.
void BM_PerspectiveMesh(benchmark::State& state)
{
    Device scene;
    useNoiseTexture(scene, 256, 256);
    scene.device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE);
    scene.device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    D3DMATRIX projection = devicetest::showProjection();
    scene.device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);

    // 40 x 25 quads of two triangles give the 2,000 triangles; their 41 x 26 = 1,066 corners fit
    // the WORD indices.
    constexpr int columns = 40, rows = 25;
    std::vector<MeshVertex> vertices;
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= columns; ++i) {
            // t runs from 0 at the near, low edge (z about 6, y -1.6) to 1 at the far, high one (z
            // about 10, y 1.3); the sine moves z by at most 0.15.
            const float x = -2.25f + 4.5f * i / columns, t = static_cast<float>(j) / rows;
            const float y = -1.6f + 2.9f * t, z = 6.0f + 4.0f * t + 0.15f * std::sin(3.0f * x);
            vertices.push_back({x, y, z, 0, 0, -1, 2.0f * i / columns, 1.5f * t});
        }
    std::vector<WORD> indices;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            // A row holds columns + 1 vertices, so the quad at j = 1, i = 0 has a = 41, b = 42, c
            // = 82 and d = 83; its two triangles share the edge b-c.
            const WORD a = static_cast<WORD>(j * (columns + 1) + i), b = static_cast<WORD>(a + 1),
                       c = static_cast<WORD>(a + columns + 1), d = static_cast<WORD>(c + 1);
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    const DWORD count = static_cast<DWORD>(vertices.size());
    // The vertices are copied in raw below, so this format must describe MeshVertex's layout:
    // position, normal, one texture coordinate pair.
    D3DVERTEXBUFFERDESC sourceDesc {16, D3DVBCAPS_WRITEONLY | D3DVBCAPS_SYSTEMMEMORY, 0x112, count};
    D3DVERTEXBUFFERDESC processedDesc {16, D3DVBCAPS_WRITEONLY | D3DVBCAPS_SYSTEMMEMORY, 0x1C4, count};
    IDirect3DVertexBuffer7 *source = nullptr, *processed = nullptr;
    scene.direct3D->CreateVertexBuffer(&sourceDesc, &source, 0);
    scene.direct3D->CreateVertexBuffer(&processedDesc, &processed, 0);
    void* data = nullptr;
    source->Lock(DDLOCK_WAIT, &data, nullptr);
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(MeshVertex));
    source->Unlock();

    // Both steps run on every call, so the timed figure covers vertex processing as well as
    // rasterizing.
    const auto draw = [&] {
        processed->ProcessVertices(D3DVOP_TRANSFORM | D3DVOP_CLIP | D3DVOP_LIGHT, 0, count, source, 0, scene.device, 0);
        scene.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, processed, 0, count, indices.data(),
                                             static_cast<DWORD>(indices.size()), 0);
    };
    scene.fillFrame(0);
    scene.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    // An untimed draw over the black frame, for the coverage counter; a covered pixel that comes
    // out as 0 is not counted.
    draw();
    const std::vector<uint16_t> frame = scene.frame();
    state.counters["pixels"] = static_cast<double>(std::count_if(frame.begin(), frame.end(), [](uint16_t p) { return p != 0; }));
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
