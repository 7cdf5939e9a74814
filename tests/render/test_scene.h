// Small scenes built in code for the render and Segment 4 tests, and the frame as drawn.
#pragma once

#include "display/display.h"
#include "scene3ds/scene.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

using Triangle = std::array<uint16_t, 3>;

// Fills `mesh` with copies of the vertices and triangles (face normals +z, no materials).
inline void setMesh(Mesh& mesh, const std::vector<Vertex>& vertices, const std::vector<Triangle>& triangles,
                    bool textured)
{
    mesh.vertexCount = static_cast<uint32_t>(vertices.size());
    mesh.vertices = new Vertex[vertices.size()];
    std::copy(vertices.begin(), vertices.end(), mesh.vertices);
    mesh.faceCount = static_cast<uint32_t>(triangles.size());
    mesh.faces = new Face[triangles.size()]();
    mesh.indices = new uint16_t[3 * triangles.size()];
    for (size_t f = 0; f < triangles.size(); ++f) {
        for (int corner = 0; corner < 3; ++corner) {
            mesh.faces[f].vertexIndices[corner] = triangles[f][corner];
            mesh.indices[3 * f + corner] = triangles[f][corner];
        }
        mesh.faces[f].normal = {0, 0, 1};
    }
    mesh.hasTexCoords = textured ? 1 : 0;
}

// A square facing the camera at depth z, its corners bottom-left, top-left, bottom-right,
// top-right with the whole texture over it, as two triangles clockwise on screen.
inline std::vector<Vertex> squareVertices(float x0, float y0, float x1, float y1, float z)
{
    return {{{x0, y0, z}, {0, 0, -1}, 0, 1},
            {{x0, y1, z}, {0, 0, -1}, 0, 0},
            {{x1, y0, z}, {0, 0, -1}, 1, 1},
            {{x1, y1, z}, {0, 0, -1}, 1, 0}};
}
inline const std::vector<Triangle> squareTriangles = {{0, 1, 2}, {1, 3, 2}};

// The back buffer as tight 320x240 pixels, whatever its pitch.
inline std::vector<uint16_t> backBufferPixels(const Display& display)
{
    std::vector<uint16_t> pixels(320 * 240);
    const IDirectDrawSurface7* surface = display.backBuffer;
    for (int y = 0; y < 240; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * 320], surface->pixels() + static_cast<ptrdiff_t>(y) * surface->pitch,
                    320 * sizeof(uint16_t));
    return pixels;
}

