/*
 * Draws shapes and noise into a floating-point picture. Each shape function takes a box around its
 * points and hands paint a closure that returns the signed distance at a pixel centre; paint turns
 * that distance into coverage, and Canvas::blend mixes the colour in. The colour operators do not
 * clamp, so values may pass 1 until toSamples brings them into range. The noise functions and
 * Random depend only on their arguments and seed, so the same seed gives the same picture.
 */
#include "common/canvas.h"

#include "maths/maths.h"

#include <algorithm>
#include <cmath>

Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Colour operator*(Colour a, float s) { return {a.r * s, a.g * s, a.b * s}; }
Colour operator*(Colour a, Colour b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
Colour mix(Colour a, Colour b, float t) { return a * (1 - t) + b * t; }

Colour rgb(uint32_t hex)
{
    return {static_cast<float>((hex >> 16) & 0xFF) / 255.0f,
            static_cast<float>((hex >> 8) & 0xFF) / 255.0f,
            static_cast<float>(hex & 0xFF) / 255.0f};
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

float smoothstep(float edge0, float edge1, float v)
{
    // The edges must differ, or this divides by zero. They may be given in falling order to
    // reverse the ramp: smoothstep(1, 0, 0.25) has t = 0.75 and returns about 0.84.
    const float t = clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

Canvas::Canvas(int w, int h, Colour fill)
    : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill)
{
}

void Canvas::blend(int x, int y, Colour c, float alpha)
{
    // Tested before at(), which indexes the vector without a check of its own.
    if (x < 0 || y < 0 || x >= width || y >= height || alpha <= 0)
        return;
    Colour& p = at(x, y);
    p = alpha >= 1 ? c : mix(p, c, alpha);
}

std::vector<uint8_t> Canvas::toSamples(int components) const
{
    std::vector<uint8_t> samples;
    samples.reserve(pixels.size() * components);
    // Clamping comes before the cast, because a channel of 1.2 would scale to 306 and wrap to 50
    // in eight bits.
    auto quantise = [](float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f)); };
    for (const Colour& p : pixels) {
        samples.push_back(quantise(p.r));
        if (components == 3) {
            samples.push_back(quantise(p.g));
            samples.push_back(quantise(p.b));
        }
    }
    return samples;
}

float distanceToSegment(Vec2 p, Vec2 a, Vec2 b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float lengthSquared = dx * dx + dy * dy;
    // t is how far along the segment the nearest point lies. Clamping it makes the ends count:
    // from (0,0) to (10,0), the point (13,4) has t = 1.3, cut to 1, and a distance of 5. A segment
    // of no length keeps t = 0 and measures to `a`.
    float t = lengthSquared > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared : 0;
    t = clamp01(t);
    return maths::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

float distanceToBox(Vec2 p, Vec2 centre, Vec2 halfSize, float cornerRadius)
{
    // The box is shrunk by the corner radius and the radius taken off the distance again at the
    // end, which rounds the corners. With half size 10 x 10 and radius 2, the sharp corner has q =
    // (2, 2) and a distance of 2.83 - 2 = 0.83, so it falls outside.
    const float qx = std::fabs(p.x - centre.x) - halfSize.x + cornerRadius;
    const float qy = std::fabs(p.y - centre.y) - halfSize.y + cornerRadius;
    const float outside = maths::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - cornerRadius;
}

float distanceToPolygon(Vec2 p, const std::vector<Vec2>& points)
{
    float best = 1e30f;
    bool inside = false;
    // j trails i and starts at the last point, so the closing edge is included. An empty list
    // skips the loop and returns 1e30, which has no coverage.
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const Vec2 a = points[j], b = points[i];
        best = std::min(best, distanceToSegment(p, a, b));
        // Even-odd test: each edge crossed to the right of p flips `inside`. Comparing both ends
        // with the same strict > counts a vertex shared by two edges once, and skips level edges,
        // whose height would make the division fail.
        if ((b.y > p.y) != (a.y > p.y) && p.x < (a.x - b.x) * (p.y - b.y) / (a.y - b.y) + b.x)
            inside = !inside;
    }
    return inside ? -best : best;
}

// An edge through the pixel centre gives 0.5; half a pixel inside gives 1, half a pixel outside
// gives 0.
float coverage(float distance) { return clamp01(0.5f - distance); }

void paint(Canvas& canvas, int x0, int y0, int x1, int y1, const Shader& shade, float opacity)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, canvas.width);
    y1 = std::min(y1, canvas.height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Colour c;
            const float d = shade({x + 0.5f, y + 0.5f}, c);
            canvas.blend(x, y, c, coverage(d) * opacity);
        }
}

namespace {

struct Bounds {
    int x0, y0, x1, y1;
};

// Returns a half-open pixel box, as paint expects: x from 2.3 to 5.2 with margin 1 gives 1 to 7,
// so columns 1 to 6. The list needs at least one point, since the starting 1e30 does not fit an
// int.
Bounds boundsOf(const std::vector<Vec2>& points, float margin)
{
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (Vec2 p : points) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    return {static_cast<int>(std::floor(minX - margin)), static_cast<int>(std::floor(minY - margin)),
            static_cast<int>(std::ceil(maxX + margin)), static_cast<int>(std::ceil(maxY + margin))};
}

}  // namespace

void fillPolygon(Canvas& canvas, const std::vector<Vec2>& points, Colour colour, float opacity)
{
    // The margin of 1 leaves room for the half pixel of soft edge outside the outline.
    const Bounds b = boundsOf(points, 1);
    paint(canvas, b.x0, b.y0, b.x1, b.y1,
          [&](Vec2 p, Colour& c) { c = colour; return distanceToPolygon(p, points); }, opacity);
}

void fillCircle(Canvas& canvas, Vec2 centre, float radius, Colour colour, float opacity)
{
    const Bounds b = boundsOf({{centre.x - radius, centre.y - radius}, {centre.x + radius, centre.y + radius}}, 1);
    paint(canvas, b.x0, b.y0, b.x1, b.y1, [&](Vec2 p, Colour& c) {
        c = colour;
        return maths::hypot(p.x - centre.x, p.y - centre.y) - radius;
    }, opacity);
}

void fillBox(Canvas& canvas, Vec2 topLeft, Vec2 size, Colour colour, float cornerRadius, float opacity)
{
    const Bounds b = boundsOf({topLeft, {topLeft.x + size.x, topLeft.y + size.y}}, 1);
    const Vec2 half {size.x / 2, size.y / 2};
    const Vec2 centre {topLeft.x + half.x, topLeft.y + half.y};
    paint(canvas, b.x0, b.y0, b.x1, b.y1, [&](Vec2 p, Colour& c) {
        c = colour;
        return distanceToBox(p, centre, half, cornerRadius);
    }, opacity);
}

void strokeLine(Canvas& canvas, Vec2 a, Vec2 b, float width, Colour colour, float opacity)
{
    const Bounds box = boundsOf({a, b}, width / 2 + 1);
    paint(canvas, box.x0, box.y0, box.x1, box.y1, [&](Vec2 p, Colour& c) {
        c = colour;
        // Distance to the segment is round about its ends, so lines get round caps reaching width
        // / 2 past a and b.
        return distanceToSegment(p, a, b) - width / 2;
    }, opacity);
}

float hashNoise(int x, int y, uint32_t seed)
{
    // Unsigned arithmetic lets the products wrap and gives negative coordinates a defined value.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // 24 bits fit a float exactly, so the largest hash gives exactly 1.
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

float valueNoise(float x, float y, uint32_t seed)
{
    // floor, not a plain cast, keeps cells continuous below zero: x = -0.3 lies in cell -1 with u
    // = 0.7.
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float u = x - fx, v = y - fy;
    u = u * u * (3 - 2 * u);
    v = v * v * (3 - 2 * v);
    const float top = hashNoise(ix, iy, seed) * (1 - u) + hashNoise(ix + 1, iy, seed) * u;
    const float bottom = hashNoise(ix, iy + 1, seed) * (1 - u) + hashNoise(ix + 1, iy + 1, seed) * u;
    return top * (1 - v) + bottom * v;
}

float fractalNoise(float x, float y, int octaves, uint32_t seed)
{
    float sum = 0, amplitude = 0.5f, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += valueNoise(x, y, seed + static_cast<uint32_t>(i)) * amplitude;
        total += amplitude;
        x *= 2.03f;
        y *= 2.03f;
        amplitude *= 0.5f;
    }
    // Dividing by the summed weights keeps the range at [0, 1]: three octaves weigh 0.5 + 0.25 +
    // 0.125 = 0.875. `octaves` must be at least 1, or this is 0 / 0.
    return sum / total;
}

uint32_t Random::next()
{
    state = state * 1664525u + 1013904223u;
    // The low bits of a generator that wraps at a power of two repeat soonest, so the lowest eight
    // are dropped.
    return state >> 8;
}

float Random::uniform(float lo, float hi)
{
    // Sixteen bits give 65,536 steps across the range: uniform(0, 256) moves in steps of 1/256.
    return lo + (hi - lo) * static_cast<float>(next() & 0xFFFF) / 65536.0f;
}
