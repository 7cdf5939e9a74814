// After the filling pass: normals and index lists, prepared tracks, two colour
// overrides, material links and the node hierarchy.
#include "scene3ds/chunks.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

namespace {

Vector3 normalized(Vector3 v)
{
    // A zero-length sum (a degenerate face, a vertex no face uses) stays zero rather than
    // turning into NaN and spreading to every neighbouring vertex.
    const float length = std::sqrt(lengthSquared(v));
    return length == 0.0f ? Vector3{0, 0, 0} : Vector3{v.x / length, v.y / length, v.z / length};
}

// Drops faces naming a vertex the mesh does not have, so no later step reads outside the
// vertex array.
void dropFacesOutsideVertices(Mesh& mesh)
{
    uint32_t kept = 0;
    for (uint32_t f = 0; f < mesh.faceCount; ++f) {
        const uint16_t* v = mesh.faces[f].vertexIndices;
        if (v[0] < mesh.vertexCount && v[1] < mesh.vertexCount && v[2] < mesh.vertexCount)
            mesh.faces[kept++] = mesh.faces[f];
    }
    mesh.faceCount = kept;
}

// Each vertex's normal is the normalised sum, in face order, of the normals of the faces
// using it; a face counts once for a vertex it names twice.
void computeNormals(Mesh& mesh)
{
    for (uint32_t j = 0; j < mesh.vertexCount; ++j)
        mesh.vertices[j].normal = {0, 0, 0};
    for (uint32_t f = 0; f < mesh.faceCount; ++f) {
        Face& face = mesh.faces[f];
        const uint16_t* v = face.vertexIndices;
        const Vector3 p = mesh.vertices[v[0]].position;
        const Vector3 q = mesh.vertices[v[1]].position;
        const Vector3 r = mesh.vertices[v[2]].position;
        const Vector3 a = difference(r, p);
        const Vector3 b = difference(q, p);
        face.normal = normalized(
            {a.z * b.y - a.y * b.z, a.x * b.z - a.z * b.x, a.y * b.x - a.x * b.y});
        for (int corner = 0; corner < 3; ++corner) {
            if ((corner > 0 && v[corner] == v[0]) || (corner == 2 && v[2] == v[1]))
                continue;
            Vector3& normal = mesh.vertices[v[corner]].normal;
            normal = sum(normal, face.normal);
        }
    }
    for (uint32_t j = 0; j < mesh.vertexCount; ++j)
        mesh.vertices[j].normal = normalized(mesh.vertices[j].normal);
}

void buildIndexList(Mesh& mesh)
{
    delete[] mesh.indices;
    mesh.indices = new (std::nothrow) uint16_t[3 * static_cast<size_t>(mesh.faceCount)];
    if (!mesh.indices) {
        mesh.faceCount = 0;
        return;
    }
    for (uint32_t f = 0; f < mesh.faceCount; ++f) {
        for (int corner = 0; corner < 3; ++corner)
            mesh.indices[3 * f + corner] = mesh.faces[f].vertexIndices[corner];
    }
}

// Every child goes to the head of the list of each node whose id is the child's parent
// id, and the last such node becomes its parent: ids are expected to be unique, and
// duplicates keep that rule. Children arrive in node order, so all the nodes sharing an id
// end with the same list: the last of their children first, each child followed by the
// one before it. Nodes sorted by id give each child its parents by binary search.
void linkHierarchy(Scene& scene)
{
    SceneNode* const nodes = scene.nodes;
    std::vector<std::pair<int32_t, uint32_t>> byId(scene.nodeCount);  // (id, node index)
    for (uint32_t n = 0; n < scene.nodeCount; ++n)
        byId[n] = {nodes[n].id, n};
    std::sort(byId.begin(), byId.end());
    // The latest child of each run of equal ids, kept at the run's first place.
    std::vector<SceneNode*> latestChild(scene.nodeCount, nullptr);
    for (uint32_t n = 0; n < scene.nodeCount; ++n) {
        SceneNode& child = nodes[n];
        if (child.parentId == -1)
            continue;
        const auto first = std::lower_bound(byId.begin(), byId.end(), std::pair{child.parentId, 0u});
        const auto end = std::lower_bound(first, byId.end(), std::pair{child.parentId + 1, 0u});
        if (first == end)
            continue;
        child.parent = &nodes[(end - 1)->second];
        SceneNode*& latest = latestChild[first - byId.begin()];
        if (latest)
            child.nextSibling = latest;
        latest = &child;
    }
    for (uint32_t start = 0; start < scene.nodeCount;) {
        uint32_t end = start + 1;
        while (end < scene.nodeCount && byId[end].first == byId[start].first)
            ++end;
        if (latestChild[start]) {
            for (uint32_t i = start; i < end; ++i)
                nodes[byId[i].second].firstChild = latestChild[start];
        }
        start = end;
    }
}

}  // namespace

void linkScene(Scene& scene)
{
    for (uint32_t i = 0; i < scene.meshCount; ++i) {
        Mesh& mesh = scene.meshes[i];
        dropFacesOutsideVertices(mesh);
        computeNormals(mesh);
        buildIndexList(mesh);
    }
    for (uint32_t i = 0; i < scene.nodeCount; ++i) {
        scene.preparePositionTrack(i);
        scene.prepareRotationTrack(i);
    }

    constexpr D3DCOLORVALUE white = {1.0f, 1.0f, 1.0f, 1.0f};
    for (uint32_t i = 0; i < scene.materialCount; ++i) {
        Material& material = scene.materials[i];
        if (scene.lightCount == 0)
            material.d3dMaterial.dcvAmbient = white;
        if (material.flags & MaterialFlags::TextureMap)
            material.d3dMaterial.dcvDiffuse = white;
    }

    NameIndex materialNames;
    for (uint32_t i = 0; i < scene.materialCount; ++i)
        addName(materialNames, scene.materials[i].name, i);
    const auto material = [&](const char* name) {
        const int64_t found = findName(materialNames, name, scene.materialCount);
        return found >= 0 ? &scene.materials[found] : nullptr;
    };
    for (uint32_t i = 0; i < scene.meshCount; ++i) {
        Mesh& mesh = scene.meshes[i];
        mesh.material = material(mesh.materialName);
        for (uint32_t f = 0; f < mesh.faceCount; ++f) {
            Face& face = mesh.faces[f];
            face.material = material(face.materialName);
            if (face.material != mesh.material)
                mesh.mixedMaterials = 1;
        }
    }
    linkHierarchy(scene);
}
