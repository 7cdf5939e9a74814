/*
 * Prepares a loaded scene for a Direct3D 7 device: material textures, a projection matrix, two
 * vertex buffers per mesh and the light descriptions. The source buffer holds untransformed
 * vertices in system memory; the processed one, laid out for screen coordinates, is created here
 * but not filled. Running the buffer step again keeps an existing source buffer and copies the
 * mesh's vertices afresh, so changed vertices reach it that way.
 */
#include "render/render.h"

#include "assets/texture.h"
#include "maths/maths.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

void loadSceneTextures(IDirect3DDevice7* device, Scene& scene)
{
    for (uint32_t i = 0; i < scene.meshCount; ++i) {
        const Mesh& mesh = scene.meshes[i];
        if (mesh.hasTexCoords != 1 || !mesh.material)
            continue;
        Material& material = *mesh.material;
        // A texture left without a surface is tried again for the next mesh using it.
        if (material.texture->surface)
            continue;
        const bool opacityMap = (material.flags & MaterialFlags::OpacityMap) != 0;
        material.texture->load(device, material.textureMapName, opacityMap ? TEXLOAD_ALPHA : 0);
        if (opacityMap)
            material.texture->loadAlphaMap(material.opacityMapName);
    }
}

HRESULT makeProjection(Matrix4& matrix, float fov, float aspect, float nearPlane, float farPlane)
{
    const double bound = 0.01f;
    const float depth = farPlane - nearPlane;
    if (std::fabs(depth) < bound)
        return E_INVALIDARG;
    const float half = fov / 2.0f;
    const float sine = maths::sin(half);
    if (std::fabs(sine) < bound)
        return E_INVALIDARG;
    const float h = maths::cos(half) / sine;
    // Maps view depth to 0 at the near plane and 1 at the far one. With near 1 and far 101, q is
    // 1.01 and m[3][2] is -1.01: z = 101 gives 102.01 - 1.01 = 101, which divided by w = 101 is 1.
    const float q = farPlane / depth;
    matrix = {};
    // Aspect scales x alone, so it is height over width: 0.75 for an undistorted 4:3 picture.
    matrix.m[0][0] = aspect * h;
    matrix.m[1][1] = h;
    matrix.m[2][2] = q;
    matrix.m[2][3] = 1.0f;
    matrix.m[3][2] = -q * nearPlane;
    return S_OK;
}

void createSceneVertexBuffers(IDirect3DDevice7* device, Scene& scene)
{
    for (uint32_t i = 0; i < scene.meshCount; ++i)
        scene.meshes[i].createVertexBuffers(device);
}

namespace {

// The source layout of a mesh without texture coordinates: position, normal, specular.
struct UntexturedVertex {
    Vector3 position;
    Vector3 normal;
    uint32_t specular;
};
// 12 + 12 + 4 bytes with no padding: the device finds each field from the FVF flags alone, so the
// struct must match position, normal and specular in order and size.
static_assert(sizeof(UntexturedVertex) == 28);

// Both buffers; false (with the message) when either creation fails.
bool createBuffers(Mesh& mesh, IDirect3DDevice7* device)
{
    D3DDEVICEDESC7 caps;
    if (FAILED(device->GetCaps(&caps)))
        return false;
    IDirect3D7* direct3D = nullptr;
    if (FAILED(device->GetDirect3D(&direct3D)))
        return false;
    const bool textured = mesh.hasTexCoords == 1;
    D3DVERTEXBUFFERDESC desc {};
    desc.dwSize = 16;
    desc.dwCaps = D3DVBCAPS_WRITEONLY;
    // Only a device doing transform and lighting in hardware may keep the processed buffer out of
    // system memory; for others the processor writes the transformed vertices.
    if (!(caps.deviceGUID == IID_IDirect3DTnLHalDevice))
        desc.dwCaps |= D3DVBCAPS_SYSTEMMEMORY;
    desc.dwFVF = textured ? D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1
                          : D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;
    desc.dwNumVertices = mesh.vertexCount;
    const HRESULT processed = direct3D->CreateVertexBuffer(&desc, &mesh.processedVertexBuffer, 0);
    desc.dwCaps = D3DVBCAPS_WRITEONLY | D3DVBCAPS_SYSTEMMEMORY;
    desc.dwFVF = textured ? D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1 : D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_SPECULAR;
    const HRESULT source = direct3D->CreateVertexBuffer(&desc, &mesh.vertexBuffer, 0);
    direct3D->Release();
    if (FAILED(processed) || FAILED(source)) {
        MessageBoxA(nullptr, "Impossible to create vertex buffer", "Error", MB_OK);
        return false;
    }
    return true;
}

void fillSourceBuffer(Mesh& mesh)
{
    void* data = nullptr;
    DWORD size = 0;
    if (FAILED(mesh.vertexBuffer->Lock(DDLOCK_WAIT, &data, &size)))
        return;
    if (mesh.hasTexCoords == 1) {
        // Bounded by the locked size as well as the vertex count, so the copy stays inside a
        // buffer that holds fewer vertices than the mesh.
        const uint32_t count = std::min<uint32_t>(mesh.vertexCount, size / sizeof(Vertex));
        std::memcpy(data, mesh.vertices, count * sizeof(Vertex));
    } else {
        const uint32_t count = std::min<uint32_t>(mesh.vertexCount, size / sizeof(UntexturedVertex));
        // Without a material the vertices get no specular colour at all, so what a fresh or
        // reused buffer held there never shows.
        const uint32_t specular = mesh.material ? 0xFFFFFFFFu : 0u;
        auto* target = static_cast<UntexturedVertex*>(data);
        for (uint32_t i = 0; i < count; ++i)
            target[i] = {mesh.vertices[i].position, mesh.vertices[i].normal, specular};
    }
    mesh.vertexBuffer->Unlock();
}

}  // namespace

void Mesh::createVertexBuffers(IDirect3DDevice7* device)
{
    if (!vertexBuffer && !createBuffers(*this, device))
        return;
    fillSourceBuffer(*this);
}

void setupSceneLights(IDirect3DDevice7* device, Scene& scene)
{
    // About 1.8e19, the largest range whose square still fits a float, so in practice distance
    // never cuts a light off.
    const float range = static_cast<float>(std::sqrt(static_cast<double>(FLT_MAX)));
    for (uint32_t i = 0; i < scene.lightCount; ++i) {
        Light& light = scene.lights[i];
        D3DLIGHT7& d = light.d3dLight;
        // Cleared first, so the fields a branch leaves unset, such as a spot's constant
        // attenuation, are 0.
        d = {};
        d.dcvDiffuse = {1.0f, 1.0f, 1.0f, 0.0f};
        d.dvPosition = {light.position.x, light.position.y, light.position.z};
        d.dvRange = range;
        if (light.isSpot == 0) {
            d.dltType = D3DLIGHT_POINT;
            d.dcvSpecular = {1.0f, 1.0f, 1.0f, 0.0f};
            d.dvAttenuation0 = 1.0f;
        } else {
            d.dltType = D3DLIGHT_SPOT;
            // The target point itself, as the show's lights have always had it.
            d.dvDirection = {light.target.x, light.target.y, light.target.z};
            // Cone aside, brightness goes as 1 / (0.01 * d): full at distance 100, half at 200.
            d.dvAttenuation1 = 0.01f;
        }
    }
    applySceneLights(device, scene);
}
