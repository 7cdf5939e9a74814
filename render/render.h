// Preparing a loaded scene for the device (textures, projection, vertex buffers, lights)
// and drawing it once posed.
#pragma once

#include "platform/d3d7.h"
#include "scene3ds/scene.h"

#include <cstring>
#include <type_traits>

// A scene matrix has the device's layout; this copies one into the other without aliasing.
template <class To, class From>
To deviceRecord(const From& from)
{
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
                  std::is_trivially_copyable_v<From>);
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

// The texture, and the alpha map where the material has one, of each material a textured
// mesh uses; a material whose texture has a surface already is skipped.
void loadSceneTextures(IDirect3DDevice7* device, Scene& scene);

// Perspective projection; E_INVALIDARG, leaving `matrix` untouched, when far and near lie
// within 0.01 of each other or sin(fov / 2) is within 0.01 of 0.
HRESULT makeProjection(Matrix4& matrix, float fov, float aspect, float nearPlane, float farPlane);

// For each mesh in array order, Mesh::createVertexBuffers: the mesh's source and
// transformed buffers unless it has a source buffer already, then the source buffer
// (re)filled from the mesh's vertices.
void createSceneVertexBuffers(IDirect3DDevice7* device, Scene& scene);

// Fills each light's description and installs it as device light i.
void setupSceneLights(IDirect3DDevice7* device, Scene& scene);

// The first camera's view as the device's view transform; without a camera it stays.
void applyFirstCameraView(IDirect3DDevice7* device, const Scene& scene);

// Between BeginScene and EndScene: the first camera's view, the lights, then every mesh in
// array order.
void drawScene(IDirect3DDevice7* device, Scene& scene);

void applySceneLights(IDirect3DDevice7* device, Scene& scene);

// Mesh::draw: one mesh under its world matrix and material; the world transform is restored
// and alpha blending switched off afterwards. A mesh lacking either vertex buffer is not drawn.
// Material::apply: texture, specular, material, cull, fill, blend and z-write states.

// The mesh's triangles transformed from its source buffer into its transformed buffer and
// drawn in one call, under the device's current states.
void meshDrawBuffers(Mesh& mesh, IDirect3DDevice7* device);
