/*
 * Turns vertices into triangles or lines on a 16-bit surface through the device's rasteriser.
 * Screen-space strips go straight to culling, while untransformed lists are first transformed,
 * projected and, where needed, clipped. processVertices does that transform ahead of time and
 * stores the results, which drawProcessedList later sends through the same clipping. Each draw
 * builds a DrawState from the render states, then calls begin, issues its polygons and calls
 * finish, in that order. Viewports and clear rectangles arrive in display pixels and are
 * multiplied by the surface's scale to reach target pixels.
 */
#include "platform/d3d/pipeline.h"

#include "platform/pixel_layout.h"

#include <algorithm>
#include <cstring>

namespace d3d {

namespace {

// The surface's pitch is in bytes while the target counts 16-bit pixels, hence the halving: a
// pitch of 1280 bytes is 640 pixels.
raster::Target targetOf(IDirectDrawSurface7& surface)
{
    return {reinterpret_cast<uint16_t*>(surface.pixels()), static_cast<int>(surface.pitch / 2),
            static_cast<int>(surface.width), static_cast<int>(surface.height),
            is565(surface.format)};
}

// The viewport in the target's pixels, cut to the target: nothing outside either is ever
// written.
raster::Scissor viewportScissor(const DeviceCore& core, const IDirectDrawSurface7& surface, const raster::Target& target)
{
    const D3DVIEWPORT7& v = core.viewport;
    const int64_t n = surface.scale;
    // The product is taken in 64 bits, so a large viewport value is cut to the target's size
    // instead of wrapping. At scale 2, an edge at 400 lands on 800, or on 640 if the target is 640
    // wide.
    const auto cut = [n](DWORD at, int size) { return static_cast<int>(std::min<int64_t>(at * n, size)); };
    const int x0 = cut(v.dwX, target.width), y0 = cut(v.dwY, target.height);
    const int x1 = cut(v.dwX + v.dwWidth, target.width), y1 = cut(v.dwY + v.dwHeight, target.height);
    // The far edges never fall below the near ones, so an empty viewport has no area rather than a
    // negative one. clearTarget relies on this order when it clamps.
    return {x0, y0, std::max(x0, x1), std::max(y0, y1)};
}

// Blend modes without a case here give the caller's fallback; drawStateOf passes One for the
// source and Zero for the destination, the same values a new device starts with.
raster::Factor factorOf(DWORD blend, raster::Factor otherwise)
{
    switch (blend) {
    case D3DBLEND_ZERO:
        return raster::Factor::Zero;
    case D3DBLEND_ONE:
        return raster::Factor::One;
    case D3DBLEND_SRCCOLOR:
        return raster::Factor::SrcColor;
    case D3DBLEND_INVSRCCOLOR:
        return raster::Factor::InvSrcColor;
    case D3DBLEND_SRCALPHA:
        return raster::Factor::SrcAlpha;
    case D3DBLEND_INVSRCALPHA:
        return raster::Factor::InvSrcAlpha;
    }
    return otherwise;
}

template <typename T>
T read(const uint8_t* at)
{
    // Copying through memcpy lets a value be read from any byte offset, as vertex data has no
    // promised alignment for T.
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T>
void write(uint8_t* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

void unpackColours(D3DCOLOR diffuse, D3DCOLOR specular, float* colour)
{
    // Channels are stored as red, green, blue, alpha, first for diffuse and then for specular. A
    // diffuse of 0x80FF4000 becomes 255, 64, 0, 128.
    colour[0] = float((diffuse >> 16) & 0xFF);
    colour[1] = float((diffuse >> 8) & 0xFF);
    colour[2] = float(diffuse & 0xFF);
    colour[3] = float(diffuse >> 24);
    colour[4] = float((specular >> 16) & 0xFF);
    colour[5] = float((specular >> 8) & 0xFF);
    colour[6] = float(specular & 0xFF);
    colour[7] = float(specular >> 24);
}

// Diffuse and specular of a vertex, defaulting as Direct3D does without lighting.
void coloursOf(const uint8_t* vertex, const VertexLayout& layout, float* colour)
{
    // A missing diffuse becomes opaque white and a missing specular becomes zero, which leaves a
    // texture's colour unchanged when the two are multiplied and added.
    unpackColours(layout.diffuse >= 0 ? read<D3DCOLOR>(vertex + layout.diffuse) : 0xFFFFFFFFu,
                  layout.specular >= 0 ? read<D3DCOLOR>(vertex + layout.specular) : 0u, colour);
}

void textureOf(const uint8_t* vertex, const VertexLayout& layout, float& u, float& v)
{
    u = layout.texture >= 0 ? read<float>(vertex + layout.texture) : 0.0f;
    v = layout.texture >= 0 ? read<float>(vertex + layout.texture + 4) : 0.0f;
}

// Vertices are row vectors here, so in the product a is applied first and b second.
D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

// One draw call's fixed part: where and how pixels are written, culling and fill.
struct DrawState {
    raster::Target target;
    raster::Scissor scissor;
    raster::Texture texture;
    raster::PixelState pixel;
    DWORD cull;
    bool wireframe;
};

// Reads the render states once per draw call, so the polygons of one call share the same settings.
// The texture is left out and filled in by begin.
DrawState drawStateOf(DeviceCore& core, IDirectDrawSurface7& surface)
{
    const auto& rs = core.renderStates;
    DrawState s {};
    s.target = targetOf(surface);
    s.scissor = viewportScissor(core, surface, s.target);
    s.pixel.specular = rs[D3DRENDERSTATE_SPECULARENABLE] != FALSE;
    s.pixel.blend = rs[D3DRENDERSTATE_ALPHABLENDENABLE] != FALSE;
    s.pixel.source = factorOf(rs[D3DRENDERSTATE_SRCBLEND], raster::Factor::One);
    s.pixel.destination = factorOf(rs[D3DRENDERSTATE_DESTBLEND], raster::Factor::Zero);
    s.pixel.dither = rs[D3DRENDERSTATE_DITHERENABLE] != FALSE;
    s.cull = rs[D3DRENDERSTATE_CULLMODE];
    s.wireframe = rs[D3DRENDERSTATE_FILLMODE] == D3DFILL_WIREFRAME;
    return s;
}

// Starts the rasteriser on the state; the texture view must outlive the draw call.
void begin(DeviceCore& core, DrawState& s)
{
    if (IDirectDrawSurface7* texture = core.texture) {
        // The dereference relies on the bound texture having one of the formats textureFormatOf
        // knows.
        s.texture = {texture->pixels(), static_cast<int>(texture->pitch), static_cast<int>(texture->width),
                     static_cast<int>(texture->height), *textureFormatOf(texture->format)};
        // The pixel state now points into s itself, so s must stay where it is, neither copied nor
        // moved, until the rasteriser has finished.
        s.pixel.texture = &s.texture;
    }
    core.rasterizer.begin(s.target, s.scissor, s.pixel);
}

// Screen-space winding: positive is clockwise with y down.
double winding(const raster::Vertex& a, const raster::Vertex& b, const raster::Vertex& c)
{
    // Twice the signed area of the triangle. For (0,0), (10,0), (0,10) it is 10 * 10 - 0 * 0 =
    // 100, which is clockwise on a screen whose y grows downwards. Doubles keep more precision for
    // thin triangles.
    return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

bool culled(DWORD cull, double turn)
{
    // A polygon without area is dropped whatever the cull mode, also in wireframe.
    if (turn == 0.0)
        return true;
    // Any other cull mode, such as D3DCULL_NONE, lets both windings through.
    return (cull == D3DCULL_CCW && turn < 0.0) || (cull == D3DCULL_CW && turn > 0.0);
}

// A polygon in screen space (a triangle, or what clipping left of one), already past culling.
void drawPolygon(DeviceCore& core, const DrawState& s, const raster::Vertex* const* v, int count)
{
    if (s.wireframe) {
        // The modulo joins the last corner back to the first, which closes the outline.
        for (int i = 0; i < count; ++i)
            core.rasterizer.line(*v[i], *v[(i + 1) % count]);
        return;
    }
    // A fan around corner 0 covers the polygon because clipping a triangle against planes leaves
    // it convex. Five corners give the three triangles 0-1-2, 0-2-3 and 0-3-4.
    for (int i = 1; i + 1 < count; ++i)
        core.rasterizer.triangle(*v[0], *v[i], *v[i + 1]);
}

// Draws the polygon unless its winding is culled.
void drawIfFacing(DeviceCore& core, const DrawState& s, const raster::Vertex* const* v, int count)
{
    // The windings of the whole fan are summed, so facing is decided by the polygon's total area
    // and not by one sliver that clipping may have left.
    double turn = 0.0;
    for (int i = 1; i + 1 < count; ++i)
        turn += winding(*v[0], *v[i], *v[i + 1]);
    if (!culled(s.cull, turn))
        drawPolygon(core, s, v, count);
}

// --- untransformed geometry ---------------------------------------------------------------

ClipVertex transform(const uint8_t* vertex, const VertexLayout& layout, const D3DMATRIX& m)
{
    // The position is expected at offset 0, whatever else the layout holds. Its w is taken as 1,
    // which is why the last matrix row is added as it is.
    const float x = read<float>(vertex), y = read<float>(vertex + 4), z = read<float>(vertex + 8);
    ClipVertex c;
    c.x = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0];
    c.y = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1];
    c.z = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2];
    c.w = x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3];
    textureOf(vertex, layout, c.u, c.v);
    coloursOf(vertex, layout, c.colour);
    return c;
}

// The viewport in the target's pixels: a scaled target is a larger screen.
Projection projectionOf(const DeviceCore& core, const IDirectDrawSurface7& surface)
{
    const D3DVIEWPORT7& v = core.viewport;
    const uint64_t n = surface.scale;
    const auto pixels = [n](DWORD at) { return static_cast<float>(at * n); };
    // At least 1, so an empty viewport does not lead to a division by zero in the guard below.
    const float half = std::max<float>(1.0f, pixels(std::max(v.dwWidth, v.dwHeight)) / 2.0f);
    // The guard lets x and y reach 1024 pixels from the viewport's centre before they are clipped.
    // For 640x480 at scale 1, half is 320 and the guard 3.2; at scale 4, half is 1280 and the
    // guard stays at its minimum of 1, the viewport's own edge.
    return {pixels(v.dwX), pixels(v.dwY), pixels(v.dwWidth) / 2.0f, pixels(v.dwHeight) / 2.0f, v.dvMinZ,
            v.dvMaxZ - v.dvMinZ, std::max(1.0f, 1024.0f / half)};
}

raster::Vertex project(const ClipVertex& c, const Projection& p)
{
    // Vertices are projected before it is known whether they need clipping, so w can be zero here;
    // rhw then becomes 0 instead of infinity.
    const float rhw = c.w != 0.0f ? 1.0f / c.w : 0.0f;
    raster::Vertex s;
    s.x = p.x + (1.0f + c.x * rhw) * p.halfWidth;
    // Clip space has y pointing up and the screen has it pointing down, hence the minus. In a
    // 640x480 viewport at the origin, the clip-space centre lands on (320, 240) and y/w = 1 on the
    // top row.
    s.y = p.y + (1.0f - c.y * rhw) * p.halfHeight;
    s.rhw = rhw;
    s.u = c.u;
    s.v = c.v;
    std::copy(c.colour, c.colour + raster::colourChannels, s.colour);
    return s;
}

// Signed distances to the clip planes: inside where >= 0.
constexpr int planeCount = 6;
// Planes 0 and 1 bound depth by 0 <= z <= w; the other four bound x and y by the guard band. Each
// distance is linear in the vertex, so the crossing point on an edge follows from the distances of
// its two ends.
float distance(const ClipVertex& c, int plane, float guard)
{
    switch (plane) {
    case 0:
        return c.z;
    case 1:
        return c.w - c.z;
    case 2:
        return c.x + guard * c.w;
    case 3:
        return guard * c.w - c.x;
    case 4:
        return c.y + guard * c.w;
    default:
        return guard * c.w - c.y;
    }
}

// Sets bit n when the vertex is outside plane n. Zero means it can be drawn from its projected
// form without clipping.
unsigned outcode(const ClipVertex& c, float guard)
{
    unsigned code = 0;
    for (int plane = 0; plane < planeCount; ++plane)
        if (!(distance(c, plane, guard) >= 0.0f))  // NaN counts as outside
            code |= 1u << plane;
    return code;
}

// Mixes two vertices before the division by w, where position, texture coordinates and colours all
// vary linearly along an edge. The new corner is projected afterwards.
ClipVertex between(const ClipVertex& a, const ClipVertex& b, float t)
{
    const auto mix = [t](float p, float q) { return p + (q - p) * t; };
    ClipVertex c;
    c.x = mix(a.x, b.x);
    c.y = mix(a.y, b.y);
    c.z = mix(a.z, b.z);
    c.w = mix(a.w, b.w);
    c.u = mix(a.u, b.u);
    c.v = mix(a.v, b.v);
    for (int i = 0; i < raster::colourChannels; ++i)
        c.colour[i] = mix(a.colour[i], b.colour[i]);
    return c;
}

// Keeps both forms of a vertex: the projected one for triangles that need no clipping, the
// clip-space one for those that do.
ProcessedVertex processed(const ClipVertex& c, const Projection& p)
{
    ProcessedVertex v;
    v.clip = c;
    v.screen = project(c, p);
    v.outside = outcode(c, p.guard);
    return v;
}

// Cutting a convex polygon by one plane adds at most one corner, so three corners and six planes
// give at most nine.
constexpr int maxClipped = 3 + planeCount;

// Draws one triangle, clipped where it reaches outside the clip volume.
void drawClipTriangle(DeviceCore& core, const DrawState& s, const Projection& p, const ProcessedVertex& a,
                      const ProcessedVertex& b, const ProcessedVertex& c)
{
    const unsigned outside = a.outside | b.outside | c.outside;
    if (outside == 0) {
        const raster::Vertex* screen[3] = {&a.screen, &b.screen, &c.screen};
        drawIfFacing(core, s, screen, 3);
        return;
    }
    // A bit common to all three corners means the whole triangle lies beyond that plane, so
    // nothing of it can show.
    if (a.outside & b.outside & c.outside)
        return;
    // The two buffers take turns as input and output, one swap per plane that is clipped against;
    // current names the one holding the latest polygon.
    ClipVertex polygon[2][maxClipped];
    polygon[0][0] = a.clip;
    polygon[0][1] = b.clip;
    polygon[0][2] = c.clip;
    int count = 3, current = 0;
    for (int plane = 0; plane < planeCount; ++plane) {
        // Planes that no original corner is outside of can be skipped, since the corners made by
        // clipping lie between existing ones.
        if (!(outside & (1u << plane)))
            continue;
        const ClipVertex* in = polygon[current];
        ClipVertex* out = polygon[current ^ 1];
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            const ClipVertex& from = in[i];
            const ClipVertex& to = in[(i + 1) % count];
            const float df = distance(from, plane, p.guard), dt = distance(to, plane, p.guard);
            // An inside corner is kept, and an edge that changes sides adds its crossing point
            // after it. With df = 3 and dt = -1, t is 3 / 4, three quarters of the way to the far
            // end. The signs differ there, so the divisor is not zero.
            if (df >= 0.0f)
                out[kept++] = from;
            if ((df >= 0.0f) != (dt >= 0.0f))
                out[kept++] = between(from, to, df / (df - dt));
        }
        count = kept;
        current ^= 1;
        // Fewer than three corners enclose no area, and the remaining planes could not restore
        // any.
        if (count < 3)
            return;
    }
    raster::Vertex screen[maxClipped];
    const raster::Vertex* corners[maxClipped];
    for (int i = 0; i < count; ++i) {
        // The stored screen forms no longer fit the clipped polygon, so its corners are projected
        // afresh with the same mapping.
        screen[i] = project(polygon[current][i], p);
        corners[i] = &screen[i];
    }
    drawIfFacing(core, s, corners, count);
}

// An indexed triangle list; `vertex(i)` gives vertex i in processed form. Indices beyond
// the vertex count drop their triangle.
template <typename VertexOf>
void drawClipList(DeviceCore& core, IDirectDrawSurface7& surface, DWORD vertexCount, const WORD* indices,
                  DWORD indexCount, const Projection& p, const VertexOf& vertex)
{
    DrawState s = drawStateOf(core, surface);
    begin(core, s);
    // Takes three indices at a time; one or two left over at the end are ignored.
    for (DWORD i = 0; i + 2 < indexCount; i += 3) {
        const WORD ia = indices[i], ib = indices[i + 1], ic = indices[i + 2];
        if (ia >= vertexCount || ib >= vertexCount || ic >= vertexCount)
            continue;
        // When vertex() returns by value, the temporaries live until this call returns, so
        // drawClipTriangle may hold references to them but must not keep them.
        drawClipTriangle(core, s, p, vertex(ia), vertex(ib), vertex(ic));
    }
    core.rasterizer.finish();
}

}  // namespace

// Expects a layout with x, y, z and rhw at the start of each vertex. Positions are not clipped to
// the guard band as in the other paths; they go to the rasteriser as given, with the viewport's
// scissor set.
void drawScreenStrip(DeviceCore& core, IDirectDrawSurface7& surface, const uint8_t* vertices,
                     const VertexLayout& layout, DWORD count)
{
    if (count < 3)
        return;
    DrawState s = drawStateOf(core, surface);
    begin(core, s);
    // Positions are in display pixels, whose centres lie on the target's whole coordinates.
    const auto scale = static_cast<float>(surface.scale);
    // Holds the latest three vertices, with vertex i in slot i % 3, so each new one overwrites the
    // oldest and every vertex is loaded once.
    raster::Vertex v[3];
    const auto load = [&](DWORD index, raster::Vertex& out) {
        const uint8_t* at = vertices + static_cast<size_t>(index) * layout.size;
        out.x = read<float>(at) * scale;
        out.y = read<float>(at + 4) * scale;
        out.rhw = read<float>(at + 12);
        textureOf(at, layout, out.u, out.v);
        coloursOf(at, layout, out.colour);
    };
    load(0, v[0]);
    load(1, v[1]);
    for (DWORD i = 2; i < count; ++i) {
        load(i, v[i % 3]);
        // Every second triangle of a strip is read reversed, so the strip keeps one facing.
        const bool odd = i % 2 == 1;
        // Vertex 2 completes the triangle 0, 1, 2, and vertex 3 completes 2, 1, 3. Without the
        // swap, every second triangle would wind the other way and be culled.
        const raster::Vertex* tri[3] = {&v[(i - (odd ? 1 : 2)) % 3], &v[(i - (odd ? 2 : 1)) % 3], &v[i % 3]};
        drawIfFacing(core, s, tri, 3);
    }
    core.rasterizer.finish();
}

void drawIndexedList(DeviceCore& core, IDirectDrawSurface7& surface, const uint8_t* vertices,
                     const VertexLayout& layout, DWORD vertexCount, const WORD* indices, DWORD indexCount)
{
    // World comes first, then view, then projection, matching the row-vector order of multiply.
    const D3DMATRIX m = multiply(multiply(core.world, core.view), core.projection);
    const Projection p = projectionOf(core, surface);
    // Only the vertices the indices name are transformed, as they come: the show draws
    // meshes with several materials one face at a time, each call naming three vertices
    // of the whole mesh.
    drawClipList(core, surface, vertexCount, indices, indexCount, p, [&](WORD i) {
        // Nothing is cached between triangles: a vertex named by several of them is transformed
        // anew each time.
        return processed(transform(vertices + static_cast<size_t>(i) * layout.size, layout, m), p);
    });
}

// Both index ranges must lie within their buffers, which the caller sees to. The destination needs
// a transformed layout, because only then does it have processed entries to write to.
void processVertices(const DeviceCore& core, const IDirectDrawSurface7& target, const VertexBufferCore& source,
                     DWORD sourceIndex, VertexBufferCore& destination, DWORD destinationIndex, DWORD count)
{
    const D3DMATRIX m = multiply(multiply(core.world, core.view), core.projection);
    const Projection p = projectionOf(core, target);
    const VertexLayout& to = destination.layout;
    // One mapping serves the whole buffer: drawProcessedList clips and projects with the one
    // stored by the latest call.
    destination.projection = p;
    for (DWORD i = 0; i < count; ++i) {
        const ProcessedVertex& v = destination.processed[destinationIndex + i] = processed(
            transform(source.vertices.data() + static_cast<size_t>(sourceIndex + i) * source.layout.size, source.layout, m),
            p);
        uint8_t* out = destination.vertices.data() + static_cast<size_t>(destinationIndex + i) * to.size;
        write(out, v.screen.x);
        write(out + 4, v.screen.y);
        // project leaves depth out, so it is mapped here into the viewport's range: with minZ 0
        // and maxZ 1, z/w = 0.5 is written as 0.5.
        write(out + 8, p.minZ + v.clip.z * v.screen.rhw * p.depth);
        write(out + 12, v.screen.rhw);
        const raster::PackedColours colours = raster::packColours(v.clip.colour);
        // Elements the destination's layout lacks have an offset of -1 and are skipped; offset 0
        // and up are written.
        if (to.diffuse >= 0)
            write(out + to.diffuse, colours.diffuse);
        if (to.specular >= 0)
            write(out + to.specular, colours.specular);
        if (to.texture >= 0) {
            write(out + to.texture, v.clip.u);
            write(out + to.texture + 4, v.clip.v);
        }
    }
}

void drawProcessedList(DeviceCore& core, IDirectDrawSurface7& surface, const VertexBufferCore& buffer,
                       DWORD startVertex, DWORD vertexCount, const WORD* indices, DWORD indexCount)
{
    // Indices count from startVertex, and vertexCount bounds them from there: with startVertex
    // 100, index 2 names vertex 102.
    const ProcessedVertex* first = buffer.processed.data() + startVertex;
    drawClipList(core, surface, vertexCount, indices, indexCount, buffer.projection,
                 [first](WORD i) -> const ProcessedVertex& { return first[i]; });
}

void clearTarget(const DeviceCore& core, IDirectDrawSurface7& surface, DWORD count, const D3DRECT* rects,
                 D3DCOLOR colour)
{
    const raster::Target target = targetOf(surface);
    const raster::Scissor view = viewportScissor(core, surface, target);
    const DDPIXELFORMAT& f = surface.format;
    // Each channel is narrowed to the bits of its mask and the three are joined into one 16-bit
    // pixel. The colour's alpha is not used.
    const uint16_t value = static_cast<uint16_t>(platform::narrowChannel((colour >> 16) & 0xFF, f.dwRBitMask) |
                                                 platform::narrowChannel((colour >> 8) & 0xFF, f.dwGBitMask) |
                                                 platform::narrowChannel(colour & 0xFF, f.dwBBitMask));
    const D3DRECT whole {view.x0, view.y0, view.x1, view.y1};
    // A count of zero clears the whole viewport, and rects is then not read.
    const D3DRECT* list = count ? rects : &whole;
    // The rectangles are in display pixels; the viewport already is in the target's.
    const int64_t n = count ? surface.scale : 1;
    // Scales in 64 bits, then limits the edge to the viewport. At scale 2, an edge at 100 becomes
    // 200, unless the viewport ends sooner.
    const auto at = [n](LONG v, int low, int high) { return static_cast<int>(std::clamp<int64_t>(v * n, low, high)); };
    // Runs once for a count of zero, to cover the single whole-viewport rectangle.
    for (DWORD i = 0; i < std::max<DWORD>(count, 1); ++i) {
        const D3DRECT& rect = list[i];
        const raster::Scissor cut {at(rect.x1, view.x0, view.x1), at(rect.y1, view.y0, view.y1),
                                   at(rect.x2, view.x0, view.x1), at(rect.y2, view.y0, view.y1)};
        // Rectangles that are reversed, empty or wholly outside the viewport end up without area
        // after clamping and are skipped.
        if (cut.x0 < cut.x1 && cut.y0 < cut.y1)
            raster::fill(target, cut, value);
    }
}

}  // namespace d3d
