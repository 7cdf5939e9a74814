/*
 * Checks the renderer against a Direct3D 7 style device by reading back what it leaves behind:
 * render states, transforms, installed lights, vertex buffer contents and back buffer pixels. The
 * tests that draw share a fixture that opens a display and hands out its device. They build a
 * small scene, create its vertex buffers, draw, and compare. Several first put marker values into
 * the device or the output, so that a value that was never written can be told from a right one.
 * The last test recomputes triangle coverage in integers and compares it with the device pixel by
 * pixel.
 */
#include "render/render.h"

#include "assets/texture.h"
#include "platform/d3d/device_core.h"
#include "standin/logo_mesh.h"
#include "tests/render/test_scene.h"
#include "tests/support/show_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>

namespace {

// Member order matters here, because C++ initialises members as they are declared. The folder
// exists before the display opens and goes away after it closes, and the device pointer is read
// from a harness that is already built. The device belongs to the harness display, so the tests
// use it without releasing it.
class Render : public testing::Test {
protected:
    Render() : folder(currentTestName()) {}

    // The device's state as drawing leaves it.
    DWORD state(D3DRENDERSTATETYPE which) const
    {
        // Starting from 0 gives a defined result even if the call writes nothing.
        DWORD value = 0;
        device->GetRenderState(which, &value);
        return value;
    }
    D3DMATRIX transform(D3DTRANSFORMSTATETYPE which) const
    {
        D3DMATRIX matrix;
        device->GetTransform(which, &matrix);
        return matrix;
    }
    void clearWhite()
    {
        D3DRECT screen {0, 0, 320, 240};
        // Only the colour target is named in the flags, so the depth and stencil arguments after
        // the colour have no effect.
        device->Clear(1, &screen, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    }
    // A 64x64 gradient texture from the pack, so texture coordinates show in the pixels.
    void loadGradient(Texture& texture)
    {
        std::vector<uint8_t> rgb(64 * 64 * 3);
        // Three bytes per pixel and 192 per row: i / 3 % 64 is the column, i / 192 the row and i %
        // 3 the channel. Column 10, row 5, channel 2 gives 10 * 4 + 5 * 2 = 50. Red depends on the
        // column alone, while green and blue also grow with the row. Large sums wrap at 256, so 63
        // * 4 + 63 * 2 = 378 becomes 122.
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = static_cast<uint8_t>((i / 3 % 64) * 4 + (i / 192) * (i % 3));
        // The pack has to be written before the load, which asks for the picture by its name in
        // the pack.
        writeTestPack("datas.pac", {{"CREDIT1.JPG", rgbJpeg(64, 64, rgb)}});
        texture.load(device, "CREDIT1.JPG", 0);
    }
    // Camera at the origin looking along +z with the show's projection.
    void showProjection()
    {
        Matrix4 projection;
        ASSERT_EQ(makeProjection(projection, 0.6f, 0.8f, 1.0f, 2000.0f), S_OK);
        D3DMATRIX matrix = deviceRecord<D3DMATRIX>(projection);
        device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &matrix);
        // Without lighting, what gets drawn does not depend on lights or normals, so tests that
        // use this projection need not set any up.
        device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    }

    ScratchDirectory folder;
    DisplayHarness harness;
    IDirect3DDevice7* device = harness.display->device;
};

// Compares bits, not values: 0.0 and -0.0 count as different. That suits the tests, which ask
// whether a matrix came back exactly as it was set.
bool sameMatrix(const D3DMATRIX& a, const D3DMATRIX& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Elements run from 0.5 to 15.5, each different and exact in a float. None is 0 or 1, so the
// result can't be mistaken for an identity matrix, and a swapped row or column shows up.
D3DMATRIX someMatrix()
{
    D3DMATRIX m {};
    for (int i = 0; i < 16; ++i)
        m.m[i / 4][i % 4] = 0.5f + static_cast<float>(i);
    return m;
}

}  // namespace

TEST(MakeProjection, RefusesDegenerateInputAndBuildsTheShowsMatrix)
{
    struct Case {
        float fov, aspect, nearPlane, farPlane;
        HRESULT result;
    };
    // The first row has planes only 0.005 apart, the second has the same gap with near and far
    // reversed, and the third has a very narrow field of view. The last row holds the values that
    // showProjection uses.
    const Case cases[] = {{0.6f, 0.8f, 1.0f, 1.005f, E_INVALIDARG},
                          {0.6f, 0.8f, 1.005f, 1.0f, E_INVALIDARG},
                          {0.01f, 0.8f, 1.0f, 2000.0f, E_INVALIDARG},
                          {0.6f, 0.8f, 1.0f, 2000.0f, S_OK}};
    for (const Case& c : cases) {
        // Filling with 7 serves both outcomes: a refusal must leave every 7 in place, and a
        // success must overwrite all sixteen elements, including those that should be 0.
        Matrix4 m;
        for (int i = 0; i < 16; ++i)
            m.m[i / 4][i % 4] = 7.0f;
        ASSERT_EQ(makeProjection(m, c.fov, c.aspect, c.nearPlane, c.farPlane), c.result) << c.fov << " " << c.farPlane;
        if (c.result != S_OK) {
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(m.m[i / 4][i % 4], 7.0f);  // untouched
            continue;
        }
        // Half of the 0.6 field of view is 0.3, whose cotangent is about 3.233, so the x scale is
        // about 2.586. The depth terms send z = 1 to 0 and z = 2000 to 1 after the divide by w,
        // which is z itself because m[2][3] is 1. These figures are fixed for the last row, so
        // another succeeding row would need its own expected matrix.
        const double cot = 1.0 / std::tan(0.3);
        Matrix4 expected {};
        expected.m[0][0] = static_cast<float>(0.8 * cot);
        expected.m[1][1] = static_cast<float>(cot);
        expected.m[2][2] = 2000.0f / 1999.0f;
        expected.m[2][3] = 1.0f;
        expected.m[3][2] = -2000.0f / 1999.0f;
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(m.m[i / 4][i % 4], expected.m[i / 4][i % 4]) << i;
    }
}

// The first call creates both buffers. The second must keep the same two objects and only copy the
// vertices again, which the test proves by editing the mesh in between.
TEST_F(Render, CreatingBuffersTwiceOnlyRefillsTheSourceBuffer)
{
    Scene scene;
    scene.meshes = new Mesh[1];
    scene.meshCount = 1;
    Mesh& mesh = scene.meshes[0];
    setMesh(mesh, squareVertices(-1, -1, 1, 1, 10), squareTriangles, true);
    createSceneVertexBuffers(device, scene);
    ASSERT_NE(mesh.vertexBuffer, nullptr);
    ASSERT_NE(mesh.processedVertexBuffer, nullptr);
    D3DVERTEXBUFFERDESC desc;
    mesh.processedVertexBuffer->GetVertexBufferDesc(&desc);
    EXPECT_EQ(desc.dwFVF, 0x1C4u);
    EXPECT_EQ(desc.dwCaps, D3DVBCAPS_WRITEONLY | D3DVBCAPS_SYSTEMMEMORY);  // not the TnL device
    EXPECT_EQ(desc.dwNumVertices, 4u);
    mesh.vertexBuffer->GetVertexBufferDesc(&desc);
    EXPECT_EQ(desc.dwFVF, 0x112u);
    EXPECT_EQ(desc.dwCaps, D3DVBCAPS_WRITEONLY | D3DVBCAPS_SYSTEMMEMORY);

    IDirect3DVertexBuffer7* source = mesh.vertexBuffer;
    IDirect3DVertexBuffer7* processed = mesh.processedVertexBuffer;
    // One edit is in a position and one in a texture coordinate, on different vertices, so a
    // refill that copied only part of the data would be caught by the comparison below.
    mesh.vertices[2].position.x = 42.0f;
    mesh.vertices[3].v = 0.25f;
    mesh.createVertexBuffers(device);
    EXPECT_EQ(mesh.vertexBuffer, source);
    EXPECT_EQ(mesh.processedVertexBuffer, processed);
    void* data = nullptr;
    ASSERT_EQ(source->Lock(DDLOCK_WAIT, &data, nullptr), DD_OK);
    // A single compare over four whole Vertex records also pins the layout: for a textured mesh
    // the source buffer holds Vertex exactly as it is in memory, with no repacking.
    EXPECT_EQ(std::memcmp(data, mesh.vertices, 4 * sizeof(Vertex)), 0);
    source->Unlock();
}

// An untextured vertex takes 28 bytes: the first 24 bytes of Vertex, then a 4-byte specular
// colour. That colour is all ones when the mesh has a material and 0 when it has none, while the
// vertex format is the same in both cases.
TEST_F(Render, UntexturedMeshesGetPositionsNormalsAndSpecularOnlyWithAMaterial)
{
    for (const bool withMaterial : {false, true}) {
        Scene scene;
        scene.meshes = new Mesh[1];
        scene.meshCount = 1;
        Material material;
        Mesh& mesh = scene.meshes[0];
        setMesh(mesh, squareVertices(-1, -2, 3, 4, 5), squareTriangles, false);
        mesh.material = withMaterial ? &material : nullptr;
        mesh.createVertexBuffers(device);
        ASSERT_NE(mesh.vertexBuffer, nullptr);
        D3DVERTEXBUFFERDESC desc;
        mesh.vertexBuffer->GetVertexBufferDesc(&desc);
        EXPECT_EQ(desc.dwFVF, 0x92u);
        mesh.processedVertexBuffer->GetVertexBufferDesc(&desc);
        EXPECT_EQ(desc.dwFVF, 0xC4u);

        // Garbage where the specular colours go must not survive a refill.
        void* data = nullptr;
        ASSERT_EQ(mesh.vertexBuffer->Lock(DDLOCK_WAIT, &data, nullptr), DD_OK);
        // The pattern 0xABABABAB is neither of the two expected colours, so a refill that skipped
        // the specular field would fail with or without a material.
        std::memset(data, 0xAB, 4 * 28);
        mesh.vertexBuffer->Unlock();
        mesh.createVertexBuffers(device);

        ASSERT_EQ(mesh.vertexBuffer->Lock(DDLOCK_WAIT, &data, nullptr), DD_OK);
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(std::memcmp(bytes + 28 * i, &mesh.vertices[i], 24), 0) << i;
            uint32_t specular;
            // Copying the four bytes out avoids reading a uint32_t through a byte pointer of
            // another type.
            std::memcpy(&specular, bytes + 28 * i + 24, 4);
            EXPECT_EQ(specular, withMaterial ? 0xFFFFFFFFu : 0u) << i;
        }
        mesh.vertexBuffer->Unlock();
    }
}

TEST_F(Render, AMeshWhoseBuffersCannotBeMadeShowsTheMessageAndIsNotDrawn)
{
    Scene scene;
    scene.meshes = new Mesh[1];
    scene.meshCount = 1;
    Mesh& mesh = scene.meshes[0];
    mesh.worldMatrix.m[3][0] = 5.0f;
    testing::internal::CaptureStderr();
    createSceneVertexBuffers(device, scene);  // no vertices: the device refuses both buffers
    // GetCapturedStderr also ends the capture, so it has to run before anything else that should
    // reach the real error stream.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Error: Impossible to create vertex buffer"),
              std::string::npos);
    EXPECT_EQ(mesh.vertexBuffer, nullptr);
    EXPECT_EQ(mesh.processedVertexBuffer, nullptr);

    const D3DMATRIX world = someMatrix();
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, const_cast<D3DMATRIX*>(&world));
    // Wireframe acts as a marker. Material::apply sets solid fill when its Wireframe flag is
    // clear, as the table in MaterialStatesFollowTheFlags shows, so applying such a material would
    // change this state.
    device->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME);
    Material material;
    mesh.material = &material;
    device->BeginScene();
    drawScene(device, scene);
    device->EndScene();
    EXPECT_TRUE(sameMatrix(transform(D3DTRANSFORMSTATE_WORLD), world));
    EXPECT_EQ(state(D3DRENDERSTATE_FILLMODE), DWORD {D3DFILL_WIREFRAME});  // no material applied either
}

TEST_F(Render, LightsAreFilledAndInstalledOnlyWhenTheSceneHasThem)
{
    // A scene with no lights goes through both setup and drawing, to show that neither step
    // installs a default light.
    Scene empty;
    setupSceneLights(device, empty);
    drawScene(device, empty);
    EXPECT_TRUE(device->core->lights.empty());

    Scene scene;
    scene.lights = new Light[2];
    scene.lightCount = 2;
    scene.lights[0].position = {1, 2, 3};
    // Setup must replace this colour: the checks below expect a diffuse of 1 with an alpha of 0,
    // not the values given here.
    scene.lights[0].d3dLight.dcvDiffuse = {0.2f, 0.3f, 0.4f, 0.5f};  // as the loader may leave it
    scene.lights[1].position = {4, 5, 6};
    scene.lights[1].target = {7, 8, 9};
    scene.lights[1].isSpot = 1;
    setupSceneLights(device, scene);
    ASSERT_EQ(device->core->lights.size(), 2u);
    // The square root of the largest float, about 1.8e19, is the greatest range whose square still
    // fits in a float. It is computed in double and then narrowed, and the comparison below is
    // exact, so the rounding has to match.
    const float range = static_cast<float>(std::sqrt(static_cast<double>(FLT_MAX)));

    const D3DLIGHT7& point = device->core->lights[0].light;
    EXPECT_TRUE(device->core->lights[0].enabled);
    EXPECT_EQ(point.dltType, D3DLIGHT_POINT);
    EXPECT_EQ(point.dcvDiffuse.r, 1.0f);
    EXPECT_EQ(point.dcvDiffuse.a, 0.0f);
    EXPECT_EQ(point.dcvSpecular.g, 1.0f);
    EXPECT_EQ(point.dcvAmbient.r, 0.0f);
    EXPECT_EQ(point.dvPosition.z, 3.0f);
    EXPECT_EQ(point.dvRange, range);
    // A constant factor of 1 and a linear factor of 0 mean that the point light does not fade
    // linearly with distance. The spot light below has 0 and 0.01 instead: with no quadratic term,
    // its factor 1 / (0.01 * d) is 1 at distance 100 and one half at 200.
    EXPECT_EQ(point.dvAttenuation0, 1.0f);
    EXPECT_EQ(point.dvAttenuation1, 0.0f);

    const D3DLIGHT7& spot = device->core->lights[1].light;
    EXPECT_TRUE(device->core->lights[1].enabled);
    EXPECT_EQ(spot.dltType, D3DLIGHT_SPOT);
    EXPECT_EQ(spot.dcvDiffuse.b, 1.0f);
    EXPECT_EQ(spot.dcvSpecular.r, 0.0f);
    EXPECT_EQ(spot.dvPosition.x, 4.0f);
    // With the light at x = 4 and its target at x = 7, a difference would give 3. The expected 7
    // fixes that no subtraction takes place.
    EXPECT_EQ(spot.dvDirection.x, 7.0f);  // the target point itself
    EXPECT_EQ(spot.dvDirection.z, 9.0f);
    EXPECT_EQ(spot.dvRange, range);
    EXPECT_EQ(spot.dvAttenuation0, 0.0f);
    EXPECT_EQ(spot.dvAttenuation1, 0.01f);
    EXPECT_EQ(spot.dvTheta, 0.0f);
}

TEST_F(Render, MaterialStatesFollowTheFlags)
{
    Material material;
    loadGradient(*material.texture);
    IDirectDrawSurface7* surface = material.texture->surface;
    ASSERT_NE(surface, nullptr);
    struct Case {
        uint32_t flags;
        float power;
        bool texture;
        DWORD specular, cull, fill, alphaBlend, srcBlend, destBlend, zWrite;
    };
    using namespace MaterialFlags;
    // Specular follows the power, not the flags. Transparent alone blends one plus one, and
    // OpacityMap switches to source alpha even when both are set, yet Transparent still turns
    // depth writes off. The row order helps too: the row after TwoSided expects culling to be back
    // on.
    const Case cases[] = {
        {0, 0.0f, false, FALSE, D3DCULL_CCW, D3DFILL_SOLID, FALSE, D3DBLEND_ZERO, D3DBLEND_ZERO, TRUE},
        {TextureMap, 1.0f, true, TRUE, D3DCULL_CCW, D3DFILL_SOLID, FALSE, D3DBLEND_ZERO, D3DBLEND_ZERO, TRUE},
        {Transparent, 1.0f, false, TRUE, D3DCULL_CCW, D3DFILL_SOLID, TRUE, D3DBLEND_ONE, D3DBLEND_ONE, FALSE},
        {OpacityMap, 0.0f, false, FALSE, D3DCULL_CCW, D3DFILL_SOLID, TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, TRUE},
        {Transparent | OpacityMap, 0.0f, false, FALSE, D3DCULL_CCW, D3DFILL_SOLID, TRUE, D3DBLEND_SRCALPHA,
         D3DBLEND_INVSRCALPHA, FALSE},
        {TwoSided, 0.0f, false, FALSE, D3DCULL_NONE, D3DFILL_SOLID, FALSE, D3DBLEND_ZERO, D3DBLEND_ZERO, TRUE},
        {Wireframe | TextureMap, 0.0f, true, FALSE, D3DCULL_CCW, D3DFILL_WIREFRAME, FALSE, D3DBLEND_ZERO,
         D3DBLEND_ZERO, TRUE},
    };
    for (const Case& c : cases) {
        // States that apply must set, and states it must leave as they were.
        device->SetTexture(0, surface);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ZERO);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO);
        // The value 7 is neither TRUE nor FALSE, so each row proves that apply wrote this state.
        // The blend states above start at the values that the rows without blending expect to find
        // untouched, and the bound texture must be cleared by rows without TextureMap.
        device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 7);
        material.flags = c.flags;
        material.d3dMaterial.dvPower = c.power;
        material.d3dMaterial.dcvDiffuse = {0.1f, 0.2f, 0.3f, 0.4f};
        material.d3dMaterial.dcvEmissive = {0.5f, 0.6f, 0.7f, 0.8f};
        material.apply(device);
        const std::string which = "flags " + std::to_string(c.flags);
        EXPECT_EQ(device->core->texture, c.texture ? surface : nullptr) << which;
        EXPECT_EQ(state(D3DRENDERSTATE_SPECULARENABLE), c.specular) << which;
        EXPECT_EQ(state(D3DRENDERSTATE_CULLMODE), c.cull) << which;
        EXPECT_EQ(state(D3DRENDERSTATE_FILLMODE), c.fill) << which;
        EXPECT_EQ(state(D3DRENDERSTATE_ALPHABLENDENABLE), c.alphaBlend) << which;
        EXPECT_EQ(state(D3DRENDERSTATE_SRCBLEND), c.srcBlend) << which;
        EXPECT_EQ(state(D3DRENDERSTATE_DESTBLEND), c.destBlend) << which;
        EXPECT_EQ(state(D3DRENDERSTATE_ZWRITEENABLE), c.zWrite) << which;
        EXPECT_EQ(std::memcmp(&device->core->material, &material.d3dMaterial, sizeof(D3DMATERIAL7)), 0) << which;
    }
    // The device outlives the local material, so the texture is unbound before the material and
    // its surface go away.
    device->SetTexture(0, nullptr);
}

TEST_F(Render, AfterAMeshTheWorldTransformIsRestoredAndBlendingIsOff)
{
    showProjection();
    Scene scene;
    scene.meshes = new Mesh[1];
    scene.meshCount = 1;
    Mesh& mesh = scene.meshes[0];
    setMesh(mesh, squareVertices(-1, -1, 1, 1, 10), squareTriangles, true);
    Material material;
    material.flags = MaterialFlags::Transparent;
    mesh.material = &material;
    // The mesh has a world matrix of its own, which drawing has to replace afterwards with the one
    // set on the device below.
    mesh.worldMatrix.m[3][0] = 0.5f;
    createSceneVertexBuffers(device, scene);
    const D3DMATRIX world = someMatrix();
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, const_cast<D3DMATRIX*>(&world));
    // Both ways of drawing a mesh, in one call and face by face, must clean up alike. The mesh is
    // drawn directly rather than through drawScene, so the states read back are those that the
    // mesh itself leaves.
    for (const uint8_t mixed : {0, 1}) {
        mesh.mixedMaterials = mixed;
        device->BeginScene();
        mesh.draw(device);
        device->EndScene();
        EXPECT_TRUE(sameMatrix(transform(D3DTRANSFORMSTATE_WORLD), world));
        EXPECT_EQ(state(D3DRENDERSTATE_ALPHABLENDENABLE), DWORD {FALSE});
        EXPECT_EQ(state(D3DRENDERSTATE_SRCBLEND), DWORD {D3DBLEND_ONE});  // the material's, left in force
    }
}

// Mesh and faces share one material, so mixedMaterials changes only the route through the drawing
// code. Any difference between the two frames must then come from that route.
TEST_F(Render, OneCallAndFaceByFaceDrawTheSamePixels)
{
    showProjection();
    Scene scene;
    scene.meshes = new Mesh[1];
    scene.meshCount = 1;
    scene.cameras = new Camera[1];
    scene.cameraCount = 1;
    Mesh& mesh = scene.meshes[0];
    // A turned, shifted square, so perspective, clipping at the screen's edge and the
    // world matrix all take part.
    setMesh(mesh, squareVertices(-2, -1.5f, 1.5f, 1, 6), squareTriangles, true);
    mesh.worldMatrix = quatToMatrix(quatFromAxisAngle(0.3f, 1.0f, 0.2f, 0.7f));
    // The shift is set after the rotation, because assigning worldMatrix replaces the whole
    // matrix.
    mesh.worldMatrix.m[3][0] = -0.8f;
    Material material;
    loadGradient(*material.texture);
    // TwoSided turns culling off, so the turned square shows whichever way its faces wind.
    material.flags = MaterialFlags::TextureMap | MaterialFlags::TwoSided;
    material.d3dMaterial.dvPower = 2.0f;
    mesh.material = &material;
    for (int f = 0; f < 2; ++f)
        mesh.faces[f].material = &material;
    createSceneVertexBuffers(device, scene);

    std::vector<uint16_t> frames[2];
    for (const uint8_t mixed : {0, 1}) {
        mesh.mixedMaterials = mixed;
        // Each pass starts from white again, otherwise pixels missing from the second frame would
        // still show the first frame and compare equal.
        clearWhite();
        device->BeginScene();
        drawScene(device, scene);
        device->EndScene();
        frames[mixed] = backBufferPixels(*harness.display);
    }
    size_t drawn = 0;
    for (size_t i = 0; i < frames[0].size(); ++i)
        drawn += frames[0][i] != 0xFFFF;
    // Two blank frames would also be equal. This asks for more than 5000 of the 320 * 240 = 76800
    // cleared pixels to differ from white, so the comparison has something to compare.
    EXPECT_GT(drawn, 5000u);
    EXPECT_EQ(frames[0], frames[1]);
    device->SetTexture(0, nullptr);
}

TEST_F(Render, TheFirstCameraSetsTheViewAndWithoutOneItStays)
{
    const D3DMATRIX before = someMatrix();
    device->SetTransform(D3DTRANSFORMSTATE_VIEW, const_cast<D3DMATRIX*>(&before));
    Scene scene;
    drawScene(device, scene);
    EXPECT_TRUE(sameMatrix(transform(D3DTRANSFORMSTATE_VIEW), before));

    scene.cameras = new Camera[2];
    scene.cameraCount = 2;
    // The two cameras differ in one element, 9 against 4, so using the second camera by mistake
    // would show.
    scene.cameras[0].viewMatrix.m[3][1] = 9.0f;
    scene.cameras[1].viewMatrix.m[3][1] = 4.0f;
    drawScene(device, scene);
    EXPECT_TRUE(sameMatrix(transform(D3DTRANSFORMSTATE_VIEW), deviceRecord<D3DMATRIX>(scene.cameras[0].viewMatrix)));
}

namespace {

// 16.16 fixed point, as the device snaps screen positions.
int64_t snapped(float v)
{
    const double scaled = static_cast<double>(v) * 65536.0;
    // The cast cuts towards zero, so adding a half with the sign of the value rounds to the
    // nearest step, with halves going away from zero: 2.5 becomes 3 and -2.5 becomes -3. Adding
    // 0.5 to negative values as well would round them the wrong way.
    return static_cast<int64_t>(scaled + (scaled >= 0 ? 0.5 : -0.5));
}

// A face on the screen in snapped coordinates, clockwise (y down), and whether a pixel centre
// lies inside it by the top-left rule: strictly inside every edge, or on a left or top one.
struct ScreenTriangle {
    int64_t x[3], y[3];

    // Twice the signed area of the centre (X, Y) with edge i: positive inside.
    int64_t side(int i, int64_t X, int64_t Y) const
    {
        const int j = (i + 1) % 3;
        // At 1280 pixels wide a snapped coordinate reaches about 84 million, so the products need
        // 64 bits. With corners (0,0), (10,0), (10,10) in whole pixels, edge 0 gives the point
        // (5,3) the value 10 * 3 - 0 * 5 = 30, which is inside.
        return (x[j] - x[i]) * (Y - y[i]) - (y[j] - y[i]) * (X - x[i]);
    }
    bool topOrLeft(int i) const
    {
        const int j = (i + 1) % 3;
        // Going clockwise with y down, a top edge runs level to the right and a left edge runs
        // upwards, which makes y smaller. The test is only right for clockwise corners, so callers
        // must put them in that order first.
        return (y[i] == y[j] && x[j] > x[i]) || y[j] < y[i];
    }
    bool covers(int px, int py) const
    {
        // Pixel centres lie on whole coordinates, with no half added. For the corners (0,0),
        // (10,0), (10,10), pixel (0,0) lies on the top and the left edge and is covered, while
        // (10,0) lies on the right edge, which runs down, and is not.
        const int64_t X = int64_t {px} << 16, Y = int64_t {py} << 16;
        for (int i = 0; i < 3; ++i) {
            const int64_t e = side(i, X, Y);
            if (e < 0 || (e == 0 && !topOrLeft(i)))
                return false;
        }
        return true;
    }
};

}  // namespace

// Drawn at a larger render scale, the stand-in logo (turned so that its sides show) covers
// exactly the pixels whose centres its faces hold by the device's top-left rule at that
// size, one face at a time; where two faces drawn share an edge no pixel is written by both
// and none inside either is written by neither: no gaps, no doubled pixels.
TEST_F(Render, TheStandInLogoIsWatertightAtLargerRenderScales)
{
    showProjection();
    const MeshData logo = buildLogoLetters();
    // Eight floats, 32 bytes, in the order that the vertex format of the source buffer prescribes,
    // because the array is copied into that buffer as raw memory.
    struct SourceVertex {
        float x, y, z, nx, ny, nz, u, v;
    };
    std::vector<SourceVertex> turned;
    const float yaw = 0.5f, pitch = 0.35f;
    for (const Point3& p : logo.vertices) {
        // The logo is centred on its width and its y and z are exchanged. It is then turned about
        // the vertical axis and after that tilted; the tilt works on z1, so the order matters.
        // Adding 220 to the depth puts it in front of the camera at the origin.
        const float x = p.x - LogoWidth / 2.0f, y = p.z - 10.0f, z = p.y;
        const float x1 = x * std::cos(yaw) + z * std::sin(yaw), z1 = z * std::cos(yaw) - x * std::sin(yaw);
        const float y1 = y * std::cos(pitch) - z1 * std::sin(pitch), z2 = y * std::sin(pitch) + z1 * std::cos(pitch);
        turned.push_back({x1, y1, z2 + 220.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    }
    const auto count = static_cast<DWORD>(turned.size());
    std::vector<WORD> indices;
    for (const auto& face : logo.faces)
        indices.insert(indices.end(), face.begin(), face.end());

    IDirect3D7* direct3D = harness.display->direct3D;
    D3DVERTEXBUFFERDESC desc {16, D3DVBCAPS_SYSTEMMEMORY, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, count};
    IDirect3DVertexBuffer7* source = nullptr;
    ASSERT_EQ(direct3D->CreateVertexBuffer(&desc, &source, 0), DD_OK);
    void* data = nullptr;
    source->Lock(0, &data, nullptr);
    std::memcpy(data, turned.data(), turned.size() * sizeof(SourceVertex));
    source->Unlock();
    desc.dwFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;
    IDirect3DVertexBuffer7* processed = nullptr;
    ASSERT_EQ(direct3D->CreateVertexBuffer(&desc, &processed, 0), DD_OK);

    for (const int n : {2, 4}) {
        harness.display->setRenderScale(n);
        const int width = 320 * n, height = 240 * n;
        IDirectDrawSurface7& target = *harness.display->backBuffer;
        auto* pixels = reinterpret_cast<uint16_t*>(target.pixels());
        // The surface gives its pitch in bytes, and halving it counts 16-bit pixels. This name
        // hides the tilt angle declared outside the loop.
        const int pitch = target.pitch / 2;
        D3DRECT screen {0, 0, 320, 240};
        // The rectangle keeps its 320 by 240 size at both scales. The target has to read 0
        // afterwards, because the loop below takes a nonzero pixel to mean that a face wrote it.
        device->Clear(1, &screen, D3DCLEAR_TARGET, 0, 1.0f, 0);
        ASSERT_EQ(processed->ProcessVertices(D3DVOP_TRANSFORM | D3DVOP_CLIP | D3DVOP_LIGHT, 0, count, source, 0, device, 0),
                  DD_OK);
        processed->Lock(0, &data, nullptr);
        std::vector<float> sx(count), sy(count);
        for (DWORD i = 0; i < count; ++i) {
            // A processed vertex takes 24 bytes: four floats of position, then two 4-byte colours.
            // Screen x is at offset 0 and y at offset 4.
            std::memcpy(&sx[i], static_cast<uint8_t*>(data) + i * 24, 4);
            std::memcpy(&sy[i], static_cast<uint8_t*>(data) + i * 24 + 4, 4);
            // With each corner more than a pixel inside the target, clipping cuts no face, and
            // coverage can be worked out from the three corners alone.
            ASSERT_TRUE(sx[i] > 1.0f && sx[i] < width - 1.0f && sy[i] > 1.0f && sy[i] < height - 1.0f) << i;
        }
        processed->Unlock();

        // Each face alone: the pixels it wrote, against the ones it holds.
        std::vector<std::vector<int>> written(logo.faces.size());
        std::vector<ScreenTriangle> triangles(logo.faces.size());
        std::vector<bool> drawn(logo.faces.size());
        int wrong = 0, drawnFaces = 0;
        for (size_t f = 0; f < logo.faces.size(); ++f) {
            const auto& face = logo.faces[f];
            ScreenTriangle& tri = triangles[f];
            for (int k = 0; k < 3; ++k)
                tri.x[k] = snapped(sx[face[k]]), tri.y[k] = snapped(sy[face[k]]);
            // The device culls counter-clockwise faces by their unsnapped positions.
            const double turn = (double(sx[face[1]]) - sx[face[0]]) * (double(sy[face[2]]) - sy[face[0]]) -
                                (double(sy[face[1]]) - sy[face[0]]) * (double(sx[face[2]]) - sx[face[0]]);
            // A very thin face can be clockwise before snapping and flat or reversed after it.
            // That is why culling is decided here from the raw positions, while winding and
            // flatness are worked out again below from the snapped ones.
            drawn[f] = turn > 0.0;
            drawnFaces += drawn[f];
            device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, processed, 0, count, indices.data() + 3 * f, 3, 0);
            // The shift rounds down, and the box gets a pixel of margin on each side so that spill
            // past the edges is noticed. A face from x = 10.3 to 20.7 is scanned from 9 to 21, as
            // the upper bound is exclusive.
            const int x0 = static_cast<int>(*std::min_element(tri.x, tri.x + 3) >> 16) - 1;
            const int x1 = static_cast<int>(*std::max_element(tri.x, tri.x + 3) >> 16) + 2;
            const int y0 = static_cast<int>(*std::min_element(tri.y, tri.y + 3) >> 16) - 1;
            const int y1 = static_cast<int>(*std::max_element(tri.y, tri.y + 3) >> 16) + 2;
            const bool clockwise = tri.side(0, tri.x[2], tri.y[2]) > 0;
            ScreenTriangle oriented = tri;
            if (!clockwise) {
                // Swapping two corners reverses the winding without moving the triangle, which
                // gives covers the clockwise order that it needs.
                std::swap(oriented.x[1], oriented.x[2]);
                std::swap(oriented.y[1], oriented.y[2]);
            }
            const bool flat = tri.side(0, tri.x[2], tri.y[2]) == 0;
            for (int y = std::max(0, y0); y < std::min(height, y1); ++y) {
                for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
                    uint16_t& pixel = pixels[static_cast<ptrdiff_t>(y) * pitch + x];
                    const bool wrote = pixel != 0;
                    // Resetting the pixel at once gives the next face a black area to draw on, so
                    // that overlapping faces are judged separately.
                    pixel = 0;
                    // Rows and columns are visited in rising order, so each list ends up sorted.
                    // The set intersection and binary searches further down depend on that.
                    if (wrote)
                        written[f].push_back(y * width + x);
                    // Counts errors both ways: a pixel written that the face does not hold, and
                    // one it holds that was not written. Culled and flat faces must write nothing.
                    wrong += wrote != (drawn[f] && !flat && oriented.covers(x, y));
                }
            }
            if (!clockwise)
                tri = oriented;
        }
        EXPECT_EQ(wrong, 0) << "N = " << n;
        // If nearly all faces were culled, the comparison above would pass with little to check,
        // so more than a quarter of them must be drawn.
        EXPECT_GT(drawnFaces, static_cast<int>(logo.faces.size() / 4)) << n;

        // Faces drawn that share an edge (by its two corners' positions) on either side of it.
        std::map<std::pair<std::array<float, 3>, std::array<float, 3>>, std::vector<size_t>> edges;
        for (size_t f = 0; f < logo.faces.size(); ++f) {
            if (!drawn[f])
                continue;
            for (int k = 0; k < 3; ++k) {
                const Point3 &p = logo.vertices[logo.faces[f][k]], &q = logo.vertices[logo.faces[f][(k + 1) % 3]];
                std::array<float, 3> a {p.x, p.y, p.z}, b {q.x, q.y, q.z};
                // Putting the two corners in a fixed order gives both faces the same key, although
                // they may run along the edge in opposite directions. Using positions instead of
                // indices also joins faces whose corners are separate vertices at the same point.
                if (b < a)
                    std::swap(a, b);
                edges[{a, b}].push_back(f);
            }
        }
        int shared = 0, doubled = 0, gaps = 0;
        for (const auto& [edge, faces] : edges) {
            // An edge with one drawn face lies on the outline or next to a culled face, so it has
            // no neighbour to compare with. Edges with three or more faces are left out as well.
            if (faces.size() != 2)
                continue;
            ++shared;
            const std::vector<int>& a = written[faces[0]];
            const std::vector<int>& b = written[faces[1]];
            std::vector<int> both;
            std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
            doubled += static_cast<int>(both.size());
            // Every centre strictly inside the pair's outer edges is written by one of them.
            for (const size_t f : faces) {
                const ScreenTriangle& tri = triangles[f];
                const int x0 = static_cast<int>(*std::min_element(tri.x, tri.x + 3) >> 16);
                const int x1 = static_cast<int>(*std::max_element(tri.x, tri.x + 3) >> 16) + 1;
                const int y0 = static_cast<int>(*std::min_element(tri.y, tri.y + 3) >> 16);
                const int y1 = static_cast<int>(*std::max_element(tri.y, tri.y + 3) >> 16) + 1;
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x) {
                        const int64_t X = int64_t {x} << 16, Y = int64_t {y} << 16;
                        // Centres exactly on an edge give 0 and are skipped. Who owns those is
                        // settled by the top-left rule in the comparison of single faces above.
                        if (tri.side(0, X, Y) <= 0 || tri.side(1, X, Y) <= 0 || tri.side(2, X, Y) <= 0)
                            continue;
                        const int at = y * width + x;
                        gaps += !std::binary_search(a.begin(), a.end(), at) && !std::binary_search(b.begin(), b.end(), at);
                    }
            }
        }
        // This keeps the two checks below from passing merely because too few shared edges were
        // found.
        EXPECT_GT(shared, drawnFaces / 2) << n;
        EXPECT_EQ(doubled, 0) << "N = " << n;
        EXPECT_EQ(gaps, 0) << "N = " << n;
    }
    processed->Release();
    source->Release();
}
