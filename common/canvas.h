// A floating-point RGB picture and the few drawing primitives the stand-in pictures are
// made of: shapes given by signed distances (so every edge is anti-aliased the same way),
// gradients and value noise.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct Colour {
    float r = 0, g = 0, b = 0;
};

Colour operator+(Colour a, Colour b);
Colour operator*(Colour a, float s);
Colour operator*(Colour a, Colour b);
Colour mix(Colour a, Colour b, float t);
Colour rgb(uint32_t hex);  // 0xRRGGBB

inline const Colour White {1, 1, 1};
inline const Colour Black {0, 0, 0};

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels;  // row-major, top row first

    Canvas(int w, int h, Colour fill);
    Colour& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    Colour at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Mixes `c` into pixel (x, y) by `alpha`; pixels outside the canvas are ignored.
    void blend(int x, int y, Colour c, float alpha);
    // 8-bit samples, 3 per pixel (or 1: the red channel, for grey pictures), rounded.
    std::vector<uint8_t> toSamples(int components) const;
};

struct Vec2 {
    float x = 0, y = 0;
};

// Signed distances in pixels: negative inside.
float distanceToSegment(Vec2 p, Vec2 a, Vec2 b);
float distanceToBox(Vec2 p, Vec2 centre, Vec2 halfSize, float cornerRadius = 0);
float distanceToPolygon(Vec2 p, const std::vector<Vec2>& points);

// Coverage of a pixel whose centre lies `distance` from an edge: a one-pixel ramp.
float coverage(float distance);

// Calls `shade` for the centre of every pixel in the box [x0, x1) x [y0, y1) (clipped);
// it returns the distance to the shape and writes the colour, which is blended in by
// the shape's coverage times `opacity`.
using Shader = std::function<float(Vec2 p, Colour& colour)>;
void paint(Canvas& canvas, int x0, int y0, int x1, int y1, const Shader& shade,
           float opacity = 1);

// Flat-coloured shapes.
void fillPolygon(Canvas& canvas, const std::vector<Vec2>& points, Colour colour,
                 float opacity = 1);
void fillCircle(Canvas& canvas, Vec2 centre, float radius, Colour colour, float opacity = 1);
void fillBox(Canvas& canvas, Vec2 topLeft, Vec2 size, Colour colour, float cornerRadius = 0,
             float opacity = 1);
void strokeLine(Canvas& canvas, Vec2 a, Vec2 b, float width, Colour colour, float opacity = 1);

// Deterministic lattice noise in [0, 1], smooth between integer points, and its sum over
// `octaves` doubling frequencies.
float hashNoise(int x, int y, uint32_t seed);
float valueNoise(float x, float y, uint32_t seed);
float fractalNoise(float x, float y, int octaves, uint32_t seed);

// A small deterministic generator for placing things.
struct Random {
    uint32_t state;
    explicit Random(uint32_t seed) : state(seed) {}
    uint32_t next();
    float uniform(float lo, float hi);  // [lo, hi)
};

float clamp01(float v);
float smoothstep(float edge0, float edge1, float v);
