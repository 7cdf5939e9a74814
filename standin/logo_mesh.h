// The 3D logo's geometry, in the 3DS file's axes (x right, y away from the viewer, z up).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct Point3 {
    float x, y, z;
};

struct MeshData {
    std::vector<Point3> vertices;
    std::vector<std::array<float, 2>> uv;  // v runs upwards, as 3DS stores it
    std::vector<std::array<uint16_t, 3>> faces;  // counter-clockwise seen from outside
};

// The letters "VESK" over an underline bar, extruded, in their own frame: x from 0, the
// baseline at z = 0, the front face towards -y. Side faces come first and the caps last,
// so that without a depth buffer the caps cover the sides.
MeshData buildLogoLetters();
inline constexpr float LogoWidth = 93, LogoBottom = -10, LogoTop = 30;

// A flat ring round the origin in the x-y plane, of the given radii and thickness.
MeshData buildRing(float inner, float outer, float thickness, int segments);
