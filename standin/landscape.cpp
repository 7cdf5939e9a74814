// "TUBLOPIC.JPG": a ray-traced evening scene, spheres of chrome and lacquer on a tiled
// floor under a sunset sky with distant hills.
#include "standin/pictures.h"

#include "maths/maths.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

struct V3 {
    float x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 normalise(V3 a) { return a * (1 / std::sqrt(dot(a, a))); }
// `n` must be of unit length; the result then keeps the length of `d`.
V3 reflect(V3 d, V3 n) { return d - n * (2 * dot(d, n)); }

struct Sphere {
    V3 centre;
    float radius;
    Colour colour;
    float mirror;  // share of reflected light
};

const Sphere Spheres[] {
    {{0.2f, 1.0f, 0.6f}, 1.0f, rgb(0xE8EEF5), 0.85f},
    {{-1.9f, 0.62f, -0.4f}, 0.62f, rgb(0xE0264A), 0.25f},
    {{1.75f, 0.45f, -1.1f}, 0.45f, rgb(0x2A7BE0), 0.3f},
    {{0.95f, 0.28f, -2.1f}, 0.28f, rgb(0xFFC23A), 0.4f},
};

const V3 SunDirection = normalise({0.42f, 0.16f, 0.88f});
const float SunElevation = maths::asin(SunDirection.y);
const Colour SunLight = rgb(0xFFD8A8);

// Both are negative so that a `what` of 0 or more is an index into Spheres.
constexpr int NoHit = -1, FloorHit = -2;

struct Hit {
    int what = NoHit;
    float distance = 1e30f;
};

// Finds the nearest surface along a ray. `direction` must be of unit length, which leaves the
// quadratic's squared term without a factor: its roots are -b plus or minus sqrt(disc). Only the
// nearer root is tried, so a ray starting inside a sphere does not see it.
Hit trace(V3 origin, V3 direction)
{
    Hit hit;
    for (int i = 0; i < 4; ++i) {
        const V3 oc = origin - Spheres[i].centre;
        const float b = dot(oc, direction);
        const float c = dot(oc, oc) - Spheres[i].radius * Spheres[i].radius;
        const float disc = b * b - c;
        if (disc < 0)
            continue;
        const float t = -b - std::sqrt(disc);
        // The small minimum keeps a ray that leaves a surface from hitting that same surface
        // through rounding.
        if (t > 1e-3f && t < hit.distance)
            hit = {i, t};
    }
    // The floor is the endless plane y = 0; level and rising rays miss it, and the limit avoids
    // dividing by almost nothing.
    if (direction.y < -1e-4f) {
        const float t = -origin.y / direction.y;
        if (t > 1e-3f && t < hit.distance)
            hit = {FloorHit, t};
    }
    return hit;
}

// The skyline's elevations, far and near range, sampled once round the horizon.
std::pair<float, float> hillsAt(float azimuth)
{
    constexpr int Steps = 4096;
    // Built on the first call and kept. The extra last entry holds +pi: azimuth 0 reads entry 2048
    // and +pi entry 4096.
    static const auto table = [] {
        std::vector<std::pair<float, float>> t(Steps + 1);
        for (int i = 0; i <= Steps; ++i) {
            const float a = -3.14159265f + 6.2831853f * static_cast<float>(i) / Steps;
            t[i] = {0.05f + 0.07f * fractalNoise(a * 3 + 10, 0.5f, 4, 21),
                    0.02f + 0.06f * fractalNoise(a * 5, 2.5f, 4, 22)};
        }
        return t;
    }();
    const float at = (azimuth + 3.14159265f) / 6.2831853f * Steps;
    return table[static_cast<size_t>(std::clamp(at, 0.0f, static_cast<float>(Steps)))];
}

Colour sky(V3 d)
{
    const float elevation = maths::asin(std::max(-1.0f, std::min(1.0f, d.y)));
    const float azimuth = maths::atan2(d.x, d.z);
    Colour c = elevation < 0.18f ? mix(rgb(0xFF9A4A), rgb(0xE0457B), elevation / 0.18f)
                                 : mix(rgb(0xE0457B), rgb(0x1C1350), std::min(1.0f, (elevation - 0.18f) / 0.6f));
    // The sun, cut by the thin bands of an evening haze, and its glow.
    const float toSun = dot(d, SunDirection);
    c = c + rgb(0xFFB060) * (0.7f * maths::pow(std::max(0.0f, toSun), 60.0f));
    const float sunRadius = 0.075f;
    const float fromCentre = maths::acos(std::min(1.0f, toSun));
    // Above the sun's centre -1 passes the test below, leaving that half whole; under it the sine
    // cuts gaps about 0.024 radians apart, some three across the lower half.
    const float bands = elevation < SunElevation ? maths::sin((SunElevation - elevation) * 260) : -1;
    if (fromCentre < sunRadius && bands < 0.35f)
        c = mix(rgb(0xFFE9A0), rgb(0xFF7A50), clamp01((SunElevation + sunRadius - elevation) / (2 * sunRadius)));
    // Two ranges of hills, the far one hazier.
    const auto [far, near] = hillsAt(azimuth);
    if (elevation < far)
        c = mix(c, rgb(0x7A3A6E), 0.75f);
    if (elevation < near)
        c = rgb(0x3A1D46);
    return c;
}

bool inShadow(V3 p)
{
    // The sun's direction rises, so the floor can never be the hit; a sphere's index means shadow.
    return trace(p, SunDirection).what >= 0;
}

// The colour seen along a ray, found by calling itself for reflections. Depth starts at 0 and
// grows by one per bounce; the floor reflects below 2 and spheres below 3, so no ray goes past
// depth 3.
Colour shade(V3 origin, V3 direction, int depth)
{
    const Hit hit = trace(origin, direction);
    if (hit.what == NoHit)
        return sky(direction);
    const V3 p = origin + direction * hit.distance;
    if (hit.what == FloorHit) {
        // std::floor, unlike a plain cast, keeps the tiles even across zero: x -0.5 and z 0.5 give
        // -1 + 0, which is odd, so light.
        const bool light = (static_cast<int>(std::floor(p.x)) + static_cast<int>(std::floor(p.z))) & 1;
        const Colour tile = light ? rgb(0xF2E6CC) : rgb(0x1F4A66);
        const Colour lit = inShadow(p) ? rgb(0x6A5A8A) : SunLight * 1.05f;
        Colour c = tile * lit;
        if (depth < 2)
            c = mix(c, shade(p, reflect(direction, {0, 1, 0}), depth + 1), 0.22f);
        // At distance 10 about 26% of the sky just above the horizon is mixed in, so the far floor
        // fades into it.
        const float fog = 1 - maths::exp(-hit.distance * 0.03f);
        return mix(c, sky({direction.x, 0.02f, direction.z}), fog);
    }
    const Sphere& s = Spheres[hit.what];
    const V3 n = normalise(p - s.centre);
    const float diffuse = inShadow(p) ? 0 : std::max(0.0f, dot(n, SunDirection));
    const float hemisphere = 0.35f + 0.25f * n.y;
    const V3 r = reflect(direction, n);
    const float specular = maths::pow(std::max(0.0f, dot(r, SunDirection)), 60.0f);
    Colour c = s.colour * (hemisphere + 0.9f * diffuse) * SunLight + rgb(0xFFE0B0) * specular;
    if (depth < 3)
        c = mix(c, shade(p, r, depth + 1) * s.colour, s.mirror);
    return c;
}

}  // namespace

Canvas drawLandscape()
{
    Canvas picture(320, 240, Black);
    const V3 eye {0.4f, 1.35f, -5.2f};
    const V3 forward = normalise(V3 {0.1f, 0.75f, 0.6f} - eye);
    // `right` is horizontal and `up` is the cross product of forward and right, so the view is not
    // tilted sideways.
    const V3 right = normalise({forward.z, 0, -forward.x});
    const V3 up {forward.y * right.z - forward.z * right.y, forward.z * right.x - forward.x * right.z,
                 forward.x * right.y - forward.y * right.x};
    // 120 pixels, half the picture's height, span 0.62 at unit distance from the eye.
    const float scale = 0.62f / 120;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            Colour sum;
            // Four rays per pixel, at 0.25 and 0.75 each way; the 0.25 in the final factor
            // averages them.
            for (int sy = 0; sy < 2; ++sy)
                for (int sx = 0; sx < 2; ++sx) {
                    const float px = (static_cast<float>(x) + 0.25f + 0.5f * sx - 160) * scale;
                    const float py = (120 - static_cast<float>(y) - 0.25f - 0.5f * sy) * scale;
                    sum = sum + shade(eye, normalise(forward + right * px + up * py), 0);
                }
            const float dx = static_cast<float>(x) / 160 - 1, dy = static_cast<float>(y) / 120 - 1;
            // Falls from 1 at the centre to 0.5 at the top left corner.
            const float vignette = 1 - 0.25f * (dx * dx + dy * dy);
            picture.at(x, y) = sum * (0.25f * vignette);
        }
    return picture;
}
