/*
 * Frees the buffers, arrays and textures that scene records own, and looks records up by name
 * through one linear scan that the four find methods share.
 */
#include "scene3ds/scene.h"

#include "assets/texture.h"

#include <cstring>

namespace {

template <class T>
T* findByName(T* records, uint32_t count, const char* name)
{
    // A count of 0 returns null without touching the array, which may itself be null.
    for (uint32_t i = 0; i < count; ++i) {
        if (std::strcmp(records[i].name, name) == 0)
            return &records[i];
    }
    return nullptr;
}

}  // namespace

Mesh::~Mesh()
{
    // A mesh without buffers holds null here, and Release is a call through the pointer; the
    // delete[] lines below accept null.
    if (vertexBuffer)
        vertexBuffer->Release();
    if (processedVertexBuffer)
        processedVertexBuffer->Release();
    delete[] vertices;
    delete[] faces;
    delete[] indices;
}

Material::Material() : texture(new Texture) {}

Material::~Material() { delete texture; }

Scene::~Scene()
{
    // delete[] runs each mesh's destructor, which releases its vertex buffers.
    delete[] meshes;
    delete[] lights;
    delete[] cameras;
    delete[] materials;
    delete[] nodes;
}

Mesh* Scene::findMesh(const char* name) const
{
    return findByName(meshes, meshCount, name);
}

Light* Scene::findLight(const char* name) const
{
    return findByName(lights, lightCount, name);
}

Camera* Scene::findCamera(const char* name) const
{
    return findByName(cameras, cameraCount, name);
}

Material* Scene::findMaterial(const char* name) const
{
    return findByName(materials, materialCount, name);
}
