// Named objects and their triangle meshes: vertices, faces, face-material groups, texture
// coordinates and the object matrix that brings the vertices into the mesh's own frame.
#include "scene3ds/chunks.h"

#include <cstring>
#include <new>

namespace {

constexpr uint32_t VERTEX_RECORD = 12;
// Four u16 values: three vertex indices and one that is passed over.
constexpr uint32_t FACE_RECORD = 8;
constexpr uint32_t TEXCOORD_RECORD = 8;

}  // namespace

void transformMesh(Mesh& mesh, const Matrix4& m)
{
    for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
        Vector3& p = mesh.vertices[i].position;
        // The braces work out all three sums from the old position before the assignment; writing
        // p.x first would feed the new x into y and z.
        p = {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
             p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
             p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
    }
}

// The name stays in the state for the mesh, light or camera chunks inside, which take it through
// nameCurrentElement, so it is read before the walk.
void readNamedObject(LoadState& state, uint16_t, uint64_t chunkEnd)
{
    if (state.counting)
        skipString(state.bytes);
    else
        readName(state.bytes, state.objectName, sizeof state.objectName);
    walkChunks(state, chunkEnd);
}

void readTriangleMesh(LoadState& state, uint16_t, uint64_t chunkEnd)
{
    if (startElement(state, MeshElement))
        nameCurrentElement(state, MeshElement, currentMesh(state)->name, sizeof(Mesh::name));
    // The walk runs in both passes, after the mesh has become current, because the vertex, face
    // and matrix chunks inside fill the current mesh.
    walkChunks(state, chunkEnd);
}

void readVertexList(LoadState& state, uint16_t, uint64_t chunkEnd)
{
    uint16_t count;
    Mesh* mesh = currentMesh(state);
    if (!readU16(state.bytes, count) || !mesh)
        return;
    const uint32_t fit = recordsThatFit(state.bytes, chunkEnd, count, VERTEX_RECORD);
    // A later list of the same mesh replaces the earlier one.
    delete[] mesh->vertices;
    mesh->vertices = nullptr;
    mesh->vertexCount = 0;
    if (fit == 0)
        return;
    // The parentheses value-initialise the vertices, which for a plain struct means zeros, so
    // those after a short read are not left indeterminate.
    mesh->vertices = new (std::nothrow) Vertex[fit]();
    if (!mesh->vertices)
        return;
    mesh->vertexCount = fit;
    for (uint32_t i = 0; i < fit; ++i) {
        float p[3];
        if (!readFloats(state.bytes, p, 3))
            return;
        mesh->vertices[i].position = convertPoint(p);
    }
}

// The records are stepped over even without a mesh, since the sub-chunks start right after them
// and the counting pass walks those too.
void readFaceList(LoadState& state, uint16_t, uint64_t chunkEnd)
{
    uint16_t count;
    if (!readU16(state.bytes, count))
        return;
    const uint32_t fit = recordsThatFit(state.bytes, chunkEnd, count, FACE_RECORD);
    Mesh* mesh = currentMesh(state);
    if (mesh) {
        delete[] mesh->faces;
        mesh->faceCount = 0;
        mesh->faces = new (std::nothrow) Face[fit]();
        if (!mesh->faces)
            return;
        mesh->faceCount = fit;
    }
    for (uint32_t i = 0; i < fit; ++i) {
        const unsigned char* record = takeBytes(state.bytes, FACE_RECORD);
        if (!record)
            return;
        if (mesh) {
            uint16_t* stored = mesh->faces[i].vertexIndices;
            // File corners 1, 2, 3 are stored as 3, 2, 1. The axis change (-x, z, -y) is a mirror,
            // which turns the winding round, and the reversed order makes up for it.
            stored[0] = littleU16(record + 4);
            stored[1] = littleU16(record + 2);
            stored[2] = littleU16(record);
        }
    }
    // A count the chunk cannot hold leaves no room for sub-chunks, as a short read would.
    if (fit < count)
        return;
    walkChunks(state, chunkEnd);
}

void readFaceMaterialGroup(LoadState& state, uint16_t, uint64_t)
{
    Mesh* mesh = currentMesh(state);
    if (!mesh) {
        skipString(state.bytes);
        return;
    }
    // Every group overwrites the name, so the mesh ends with its last group's.
    readName(state.bytes, mesh->materialName, sizeof mesh->materialName);
    // The name is cut to the face field's size once, so each face below can take the whole field
    // with one fixed-size copy.
    char faceName[sizeof Face::materialName];
    copyName(faceName, sizeof faceName, mesh->materialName);
    uint16_t count;
    if (!readU16(state.bytes, count))
        return;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t face;
        if (!readU16(state.bytes, face))
            return;
        // Indices beyond the face list are passed over. The faces must already be stored, which
        // holds for a group walked from readFaceList; a face in several groups keeps the last
        // name.
        if (face < mesh->faceCount)
            std::memcpy(mesh->faces[face].materialName, faceName, sizeof faceName);
    }
}

void readTexCoords(LoadState& state, uint16_t, uint64_t chunkEnd)
{
    uint16_t count;
    Mesh* mesh = currentMesh(state);
    if (!readU16(state.bytes, count) || !mesh)
        return;
    mesh->hasTexCoords = 1;
    // Coordinates go into existing vertices, so the vertex list must come first: 10 pairs for 8
    // vertices store 8, and with no vertices yet none are stored.
    const uint32_t stored = count < mesh->vertexCount ? count : mesh->vertexCount;
    const uint32_t fit = recordsThatFit(state.bytes, chunkEnd, stored, TEXCOORD_RECORD);
    for (uint32_t i = 0; i < fit; ++i) {
        float uv[2];
        if (!readFloats(state.bytes, uv, 2))
            return;
        mesh->vertices[i].u = uv[0];
        // Turns the v axis over: 0.25 in the file becomes 0.75.
        mesh->vertices[i].v = 1.0f - uv[1];
    }
}

void readObjectMatrix(LoadState& state, uint16_t, uint64_t)
{
    float axes[3][3];
    float origin[3];
    // Nine floats of axes, then the origin. Nothing is moved unless all twelve are there.
    if (!readFloats(state.bytes, &axes[0][0], 9) || !readFloats(state.bytes, origin, 3))
        return;
    Mesh* mesh = currentMesh(state);
    if (!mesh)
        return;
    // Subtracts the converted origin (-tx, tz, -ty).
    transformMesh(*mesh, translation(origin[0], -origin[2], origin[1]));

    // The axes as columns, then each row and the row order in the scene's axes.
    float r[3][4];
    // Together with the row exchange below, this puts the transposed axes into the scene's axes on
    // both sides. The file's identity axes come out as the identity again.
    for (int row = 0; row < 3; ++row) {
        const float c1 = axes[0][row], c2 = axes[1][row], c3 = axes[2][row];
        r[row][0] = -c1;
        r[row][1] = c3;
        r[row][2] = -c2;
        r[row][3] = 0.0f;
    }
    float swapped[3][4];
    for (int col = 0; col < 4; ++col) {
        swapped[0][col] = -r[0][col];
        swapped[1][col] = r[2][col];
        swapped[2][col] = -r[1][col];
    }
    Matrix4 inverse = identityMatrix();
    // For perpendicular rows, dividing each by its squared length makes the transpose the inverse.
    // Axes scaled by 2 give a row (2, 0, 0) with s = 4, which becomes (0.5, 0, 0) and undoes the
    // scale.
    for (int row = 0; row < 3; ++row) {
        const float* v = swapped[row];
        const float s = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        if (s == 0.0f) {
            // A zero row has no inverse. Rows already filled are thrown away too, so the mesh
            // keeps only the move by the origin.
            inverse = identityMatrix();
            break;
        }
        inverse.m[row][0] = v[0] / s;
        inverse.m[row][1] = v[1] / s;
        inverse.m[row][2] = v[2] / s;
        inverse.m[row][3] = v[3];
    }
    // Has to follow the move by the origin: the inverse carries no translation and turns the
    // vertices about the point that is now zero.
    transformMesh(*mesh, inverse);
}
