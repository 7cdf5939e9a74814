// Where a flexible vertex format puts each element of a vertex.
#pragma once

#include "platform/d3d7.h"

#include <optional>

namespace d3d {

struct VertexLayout {
    bool transformed;  // XYZRHW: already in screen space
    int size;          // bytes per vertex
    int diffuse;       // byte offsets; -1 when absent
    int specular;
    int texture;
};

// The layout of a format made of the elements the device knows (a position, then optionally
// a normal, diffuse, specular and one texture coordinate pair); none for any other format.
std::optional<VertexLayout> vertexLayout(DWORD format);

}  // namespace d3d
