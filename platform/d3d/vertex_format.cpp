/*
 * Turns the bits of a vertex format into a vertex size and byte offsets, adding up the elements in
 * their fixed order in memory.
 */
#include "platform/d3d/vertex_format.h"

namespace d3d {

std::optional<VertexLayout> vertexLayout(DWORD format)
{
    constexpr DWORD known = D3DFVF_XYZ | D3DFVF_XYZRHW | D3DFVF_NORMAL | D3DFVF_DIFFUSE |
                            D3DFVF_SPECULAR | D3DFVF_TEX1;
    const DWORD position = format & (D3DFVF_XYZ | D3DFVF_XYZRHW);
    // Exactly one kind of position is required, so both bits or neither give no layout.
    if ((format & ~known) || (position != D3DFVF_XYZ && position != D3DFVF_XYZRHW))
        return std::nullopt;
    VertexLayout layout {position == D3DFVF_XYZRHW, position == D3DFVF_XYZRHW ? 16 : 12, -1, -1, -1};
    if (format & D3DFVF_NORMAL) {
        if (layout.transformed)
            return std::nullopt;
        layout.size += 12;
    }
    const auto place = [&](DWORD bit, int& offset, int bytes) {
        if (format & bit) {
            offset = layout.size;
            layout.size += bytes;
        }
    };
    // XYZ, normal, diffuse and TEX1 give diffuse at 24, texture at 28 and 36 bytes.
    place(D3DFVF_DIFFUSE, layout.diffuse, 4);
    place(D3DFVF_SPECULAR, layout.specular, 4);
    place(D3DFVF_TEX1, layout.texture, 8);
    return layout;
}

}  // namespace d3d
