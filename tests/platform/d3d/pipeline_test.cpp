// Untransformed geometry: transform, clipping at the near plane, and the vertex-buffer path
// (ProcessVertices, DrawIndexedPrimitiveVB) against the direct one.
#include "tests/platform/d3d/device_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace devicetest {
namespace {

using platform::ScreenFormat;

void setupCamera(Device& d)
{
    D3DMATRIX p = showProjection();
    d.device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &p);
    d.device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
}

TEST(Pipeline, ATriangleCrossingTheNearPlaneIsClippedWithoutWrapAround)
{
    Device d;
    setupCamera(d);
    d.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    // A floor one unit below the eye, reaching from in front to behind it.
    MeshVertex floor[] = {{-2, -1, 5, 0, 1, 0, 0, 0}, {2, -1, 5, 0, 1, 0, 1, 0}, {0, -1, -5, 0, 1, 0, 0.5f, 1}};
    WORD indices[] = {0, 1, 2};
    ASSERT_EQ(d.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, meshFormat, floor, 3, indices, 3, 0), DD_OK);
    // What is in front of the eye and on screen lies from z = 5 (row 197.6) to z = 3.23 (row
    // 240). Projected without clipping, the vertex behind the eye would land at row 42 and
    // drag the triangle up there.
    for (int y = 0; y < 197; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(d.pixel(x, y), 0) << x << "," << y;
    for (int y = 199; y < 240; ++y)
        ASSERT_NE(d.pixel(160, y), 0) << y;
}

TEST(Pipeline, UntransformedVerticesProjectIntoTheViewport)
{
    Device d;
    setupCamera(d);
    // A square at depth 10 whose corners project to known pixels.
    const float h = std::cos(0.3f) / std::sin(0.3f);
    const float x = 10.0f * 0.5f / (0.8f * h), y = 10.0f * 0.5f / h;  // half the viewport each way
    MeshVertex square[] = {{-x, -y, 10, 0, 0, 1, 0, 0}, {-x, y, 10, 0, 0, 1, 0, 0}, {x, -y, 10, 0, 0, 1, 0, 0},
                           {x, y, 10, 0, 0, 1, 0, 0}};
    WORD indices[] = {0, 1, 2, 2, 1, 3};
    d.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(d.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, meshFormat, square, 4, indices, 6, 0), DD_OK);
    // Covers x from 80 to 240 and y from 60 to 180 (give or take rounding at the edges), in
    // white: no diffuse colour in the vertex.
    EXPECT_EQ(d.pixel(81, 61), 0xFFFF);
    EXPECT_EQ(d.pixel(238, 178), 0xFFFF);
    EXPECT_EQ(d.pixel(78, 120), 0);
    EXPECT_EQ(d.pixel(160, 58), 0);
    EXPECT_EQ(d.pixel(242, 120), 0);
}

// A bumpy textured grid in front of the camera, large enough to cross the screen edges and
// the near plane.
struct Grid {
    std::vector<MeshVertex> vertices;
    std::vector<WORD> indices;
};

Grid makeGrid(int n)
{
    Grid g;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float x = -6.0f + 12.0f * i / n, z = -2.0f + 14.0f * j / n;
            const float y = -1.5f + 0.4f * std::sin(1.3f * x) * std::cos(0.7f * z);
            g.vertices.push_back({x, y, z, 0, 1, 0, 3.0f * i / n, 2.0f * j / n});
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const WORD a = static_cast<WORD>(j * (n + 1) + i), b = static_cast<WORD>(a + 1),
                       c = static_cast<WORD>(a + n + 1), e = static_cast<WORD>(c + 1);
            g.indices.insert(g.indices.end(), {a, c, b, b, c, e});
        }
    return g;
}

class VertexBuffers : public ::testing::TestWithParam<std::tuple<ScreenFormat, bool>> {};

INSTANTIATE_TEST_SUITE_P(Formats, VertexBuffers,
                         ::testing::Combine(::testing::Values(ScreenFormat::RGB565, ScreenFormat::RGB555),
                                            ::testing::Bool()));

TEST_P(VertexBuffers, ProcessedBuffersDrawTheSamePixelsAsDirectDrawing)
{
    const auto [format, textured] = GetParam();
    Device d(format);
    setupCamera(d);
    d.device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE);
    d.device->SetTexture(0, d.makeTexture(64, 32, layoutOf("R5G6B5"),
                                          [](int x, int y) { return (static_cast<uint32_t>(x * 977 + y * 131) & 0xFFFF) | 0x0821; }));
    D3DMATRIX world {};
    for (int i = 0; i < 4; ++i)
        world.m[i][i] = 1.0f;
    world.m[3][1] = 0.2f;
    d.device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    const Grid grid = makeGrid(12);
    const DWORD count = static_cast<DWORD>(grid.vertices.size());

    // The direct path draws 0x112 vertices; the buffers hold 0x112 or 0x92 ones.
    ASSERT_EQ(d.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, meshFormat, const_cast<MeshVertex*>(grid.vertices.data()),
                                             count, const_cast<WORD*>(grid.indices.data()),
                                             static_cast<DWORD>(grid.indices.size()), 0),
              DD_OK);
    const std::vector<uint16_t> direct = d.frame();
    int drawn = 0;
    for (uint16_t p : direct)
        drawn += p != 0;
    EXPECT_GT(drawn, 320 * 240 / 4);

    d.fillFrame(0);
    if (!textured)
        d.device->SetTexture(0, nullptr);
    const DWORD sourceFormat = textured ? 0x112u : 0x92u, processedFormat = textured ? 0x1C4u : 0xC4u;
    D3DVERTEXBUFFERDESC sourceDesc {16, D3DVBCAPS_WRITEONLY | D3DVBCAPS_SYSTEMMEMORY, sourceFormat, count};
    D3DVERTEXBUFFERDESC processedDesc {16, D3DVBCAPS_WRITEONLY | D3DVBCAPS_SYSTEMMEMORY, processedFormat, count};
    IDirect3DVertexBuffer7 *source = nullptr, *processed = nullptr;
    ASSERT_EQ(d.direct3D->CreateVertexBuffer(&sourceDesc, &source, 0), DD_OK);
    ASSERT_EQ(d.direct3D->CreateVertexBuffer(&processedDesc, &processed, 0), DD_OK);
    void* data = nullptr;
    ASSERT_EQ(source->Lock(DDLOCK_WAIT, &data, nullptr), DD_OK);
    auto* bytes = static_cast<uint8_t*>(data);
    for (DWORD i = 0; i < count; ++i) {
        if (textured) {
            std::memcpy(bytes + 32 * i, &grid.vertices[i], 32);
        } else {
            std::memcpy(bytes + 28 * i, &grid.vertices[i], 24);
            const D3DCOLOR specular = 0xFFFFFFFF;
            std::memcpy(bytes + 28 * i + 24, &specular, 4);
        }
    }
    source->Unlock();
    ASSERT_EQ(processed->ProcessVertices(D3DVOP_TRANSFORM | D3DVOP_CLIP | D3DVOP_LIGHT, 0, count, source, 0,
                                         d.device, 0),
              DD_OK);
    ASSERT_EQ(d.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, processed, 0, count,
                                               const_cast<WORD*>(grid.indices.data()),
                                               static_cast<DWORD>(grid.indices.size()), 0),
              DD_OK);
    const std::vector<uint16_t> buffered = d.frame();
    if (textured) {
        EXPECT_EQ(buffered, direct);
    } else {
        // Untextured: the same pixels, in the plain white of the vertices.
        const uint16_t white = d.is565() ? 0xFFFF : 0x7FFF;
        for (size_t i = 0; i < direct.size(); ++i)
            ASSERT_EQ(buffered[i], direct[i] ? white : 0) << i;
    }

    // The processed buffer holds the screen-space vertices: the grid's far corner lies at
    // x 6, z 12 (w 12), y about -1.3.
    ASSERT_EQ(processed->Lock(DDLOCK_WAIT, &data, nullptr), DD_OK);
    const uint8_t* last = static_cast<uint8_t*>(data) + (count - 1) * (textured ? 32 : 24);
    float position[4];
    std::memcpy(position, last, sizeof position);
    D3DCOLOR colours[2];
    std::memcpy(colours, last + 16, sizeof colours);
    processed->Unlock();
    const float h = std::cos(0.3f) / std::sin(0.3f);
    EXPECT_FLOAT_EQ(position[3], 1.0f / 12.0f);
    EXPECT_NEAR(position[0], 160.0f + 6.0f * 0.8f * h / 12.0f * 160.0f, 0.01f);
    EXPECT_GT(position[1], 120.0f);
    EXPECT_EQ(colours[0], 0xFFFFFFFFu);
    EXPECT_EQ(colours[1], textured ? 0u : 0xFFFFFFFFu);
    source->Release();
    processed->Release();
}

}  // namespace
}  // namespace devicetest
