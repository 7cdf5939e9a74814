/*
 * Builds the triangle meshes for the extruded logo and for a flat ring. Glyphs start as outlines
 * in the x-z plane; `buildLogoLetters` raises a wall on each outline edge, then triangulates each
 * outline for the front and back caps. Vertices go through `addVertex`, which keeps positions and
 * texture coordinates in step and indices within 16 bits. Ear clipping and the outward winding of
 * walls and caps both rely on counter-clockwise outlines.
 */
#include "standin/logo_mesh.h"

#include "maths/maths.h"

#include <cmath>
#include <stdexcept>

namespace {

struct P2 {
    float x, z;
};
using Outline = std::vector<P2>;

// Positive when o, a, b turn left (x to the right, z up), zero when they lie on one line.
float cross(P2 o, P2 a, P2 b) { return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x); }

float signedArea(const Outline& outline)
{
    // Shoelace sum, positive for a counter-clockwise outline. `j` trails `i` and starts at the
    // last point, so the closing edge is counted too.
    float area = 0;
    for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++)
        area += outline[j].x * outline[i].z - outline[i].x * outline[j].z;
    return area / 2;
}

bool inTriangle(P2 p, P2 a, P2 b, P2 c)
{
    // Needs a, b, c counter-clockwise; a point exactly on an edge counts as inside.
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

// Ear clipping of a simple counter-clockwise outline; indices into the outline.
std::vector<std::array<int, 3>> triangulate(const Outline& outline)
{
    // Corners not yet cut off, in outline order. Each pass removes one, so n points give n - 2
    // triangles; fewer than three points are not allowed.
    std::vector<int> left;
    for (int i = 0; i < static_cast<int>(outline.size()); ++i)
        left.push_back(i);
    std::vector<std::array<int, 3>> triangles;
    while (left.size() > 3) {
        bool clipped = false;
        for (size_t i = 0; i < left.size() && !clipped; ++i) {
            const int a = left[(i + left.size() - 1) % left.size()], b = left[i], c = left[(i + 1) % left.size()];
            // A reflex or straight corner cannot be an ear.
            if (cross(outline[a], outline[b], outline[c]) <= 0)
                continue;
            bool empty = true;
            for (int k : left)
                if (k != a && k != b && k != c && inTriangle(outline[k], outline[a], outline[b], outline[c]))
                    empty = false;
            if (!empty)
                continue;
            triangles.push_back({a, b, c});
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
        }
        // A full pass without an ear would repeat for ever, so it ends in an exception.
        if (!clipped)
            throw std::logic_error("a letter outline is not simple");
    }
    triangles.push_back({left[0], left[1], left[2]});
    return triangles;
}

Outline shifted(Outline outline, float dx)
{
    for (P2& p : outline)
        p.x += dx;
    if (signedArea(outline) < 0)
        outline.assign(outline.rbegin(), outline.rend());
    return outline;
}

std::vector<Outline> logoOutlines()
{
    const Outline v {{0, 30}, {6, 0}, {14, 0}, {20, 30}, {13, 30}, {10, 11}, {7, 30}};
    const Outline e {{0, 0}, {20, 0}, {20, 7}, {7, 7}, {7, 12}, {17, 12}, {17, 18}, {7, 18},
                     {7, 23}, {20, 23}, {20, 30}, {0, 30}};
    const Outline s {{0, 0}, {20, 0}, {20, 18}, {7, 18}, {7, 23}, {20, 23}, {20, 30}, {0, 30},
                     {0, 12}, {13, 12}, {13, 7}, {0, 7}};
    const Outline k {{0, 0}, {7, 0}, {7, 11}, {13, 0}, {21, 0}, {12, 15}, {21, 30}, {13, 30},
                     {7, 19}, {7, 30}, {0, 30}};
    const Outline bar {{-2, -10}, {95, -10}, {95, -5}, {-2, -5}};
    // Glyphs are 20 wide with gaps of 4; the last, 21 wide, ends at 72 + 21 = 93, which is
    // `LogoWidth`. The bar sticks out by 2 at both ends.
    return {shifted(v, 0), shifted(e, 24), shifted(s, 48), shifted(k, 72), shifted(bar, 0)};
}

uint16_t addVertex(MeshData& mesh, Point3 p, float u, float v)
{
    // The last index handed out is 0xFFFE, so the vertex count also fits the 16-bit field that
    // `writeMesh` stores.
    if (mesh.vertices.size() >= 0xFFFF)
        throw std::logic_error("too many vertices for one 3DS mesh");
    mesh.vertices.push_back(p);
    mesh.uv.push_back({u, v});
    return static_cast<uint16_t>(mesh.vertices.size() - 1);
}

}  // namespace

MeshData buildLogoLetters()
{
    const float front = -4, back = 4;
    const auto outlines = logoOutlines();
    // Maps the logo's height to 0..1: the baseline z = 0 gives 10 / 40 = 0.25.
    auto vOf = [](float z) { return (z - LogoBottom) / (LogoTop - LogoBottom); };
    MeshData mesh;
    for (const Outline& outline : outlines) {
        float run = 0;
        for (size_t i = 0; i < outline.size(); ++i) {
            const P2 p = outline[i], q = outline[(i + 1) % outline.size()];
            const float length = maths::hypot(q.x - p.x, q.z - p.z);
            // u follows the distance walked round the outline, divided by the logo's height of 40,
            // so the walls have the same texture scale along and up.
            const float u0 = run / 40, u1 = (run + length) / 40;
            run += length;
            const uint16_t pf = addVertex(mesh, {p.x, front, p.z}, u0, vOf(p.z));
            const uint16_t qf = addVertex(mesh, {q.x, front, q.z}, u1, vOf(q.z));
            const uint16_t qb = addVertex(mesh, {q.x, back, q.z}, u1, vOf(q.z));
            const uint16_t pb = addVertex(mesh, {p.x, back, p.z}, u0, vOf(p.z));
            // For a bottom edge running to the right this order gives a normal towards -z, out of
            // the letter.
            mesh.faces.push_back({pf, qb, qf});
            mesh.faces.push_back({pf, pb, qb});
        }
    }
    for (float y : {front, back})
        for (const Outline& outline : outlines) {
            const uint16_t first = static_cast<uint16_t>(mesh.vertices.size());
            for (P2 p : outline)
                addVertex(mesh, {p.x, y, p.z}, p.x / LogoWidth, vOf(p.z));
            for (auto t : triangulate(outline)) {
                const auto a = static_cast<uint16_t>(first + t[0]), b = static_cast<uint16_t>(first + t[1]),
                           c = static_cast<uint16_t>(first + t[2]);
                // The back cap is seen from the other side, so two corners swap to keep it facing
                // outwards.
                mesh.faces.push_back(y == front ? std::array<uint16_t, 3> {a, b, c} : std::array<uint16_t, 3> {a, c, b});
            }
        }
    return mesh;
}

MeshData buildRing(float inner, float outer, float thickness, int segments)
{
    MeshData mesh;
    const float h = thickness / 2;
    // Four bands (front, back, outer rim, inner rim), each two rows of vertices.
    struct Band {
        float r0, z0, r1, z1;
    };
    // Going from the first to the second radius and height in this order makes the shared face
    // pattern below point outwards on each band.
    const Band bands[] {{outer, h, inner, h}, {inner, -h, outer, -h}, {outer, -h, outer, h}, {inner, h, inner, -h}};
    for (const Band& band : bands) {
        const uint16_t first = static_cast<uint16_t>(mesh.vertices.size());
        // Runs to `segments` inclusive: the last pair repeats the first position with u = 4
        // instead of 0, so the texture does not run backwards across the seam.
        for (int i = 0; i <= segments; ++i) {
            const float a = 2 * 3.14159265f * static_cast<float>(i) / static_cast<float>(segments);
            const float c = maths::cos(a), s = maths::sin(a);
            const float u = static_cast<float>(i) / static_cast<float>(segments) * 4;
            addVertex(mesh, {band.r0 * c, band.r0 * s, band.z0}, u, 0.1f);
            addVertex(mesh, {band.r1 * c, band.r1 * s, band.z1}, u, 0.35f);
        }
        for (int i = 0; i < segments; ++i) {
            // a and b are the pair at step i, c and d the pair at step i + 1.
            const auto a = static_cast<uint16_t>(first + 2 * i), b = static_cast<uint16_t>(a + 1),
                       c = static_cast<uint16_t>(a + 2), d = static_cast<uint16_t>(a + 3);
            mesh.faces.push_back({a, c, b});
            mesh.faces.push_back({b, c, d});
        }
    }
    return mesh;
}
