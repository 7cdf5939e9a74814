// The software rasteriser behind the Direct3D 7 device: triangles and lines in screen space
// onto a 16-bit RGB565 or RGB555 target, with point-sampled wrapped textures, modulation,
// specular, blending and the ordered dither.
#pragma once

#include <cstdint>
#include <memory>

namespace raster {

enum class TexelFormat : uint8_t { R5G6B5, X1R5G5B5, A1R5G5B5, A4R4G4B4, X8R8G8B8, A8R8G8B8 };

struct Target {
    uint16_t* pixels;
    int pitch;  // in pixels
    int width;
    int height;
    bool is565;  // else RGB555
};

struct Texture {
    const uint8_t* texels;
    int pitch;  // in bytes
    int width;
    int height;
    TexelFormat format;
};

enum class Factor : uint8_t { Zero, One, SrcColor, InvSrcColor, SrcAlpha, InvSrcAlpha };

// What every pixel of a primitive goes through.
struct PixelState {
    const Texture* texture;  // null: the diffuse colour and alpha pass through
    bool specular;
    bool blend;
    Factor source;
    Factor destination;
    bool dither;
};

// Pixels with x0 <= x < x1 and y0 <= y < y1 may be written.
struct Scissor {
    int x0, y0, x1, y1;
};

// Diffuse r, g, b, a, then specular r, g, b and its alpha (carried, never drawn), each 0..255.
constexpr int colourChannels = 8;

// Colour channels rounded to ARGB8888: diffuse from channels 0..3, specular (with its alpha)
// from 4..7, each bounded to 0..255 and rounded half up.
struct PackedColours {
    uint32_t diffuse, specular;
};
PackedColours packColours(const float* colour);

// A vertex in screen space (pixel centres on whole coordinates).
struct Vertex {
    float x, y;
    float rhw;
    float u, v;
    float colour[colourChannels];
};

struct SpanRoutines;

class Rasterizer {
public:
    // Its working buffers are made for targets up to `width` pixels wide (and grown for wider
    // ones), so that drawing allocates nothing.
    explicit Rasterizer(int width);
    ~Rasterizer();

    // Fixes target, scissor and pixel state for the primitives that follow and picks their
    // span routines. The target's width bounds every span.
    void begin(const Target& target, const Scissor& scissor, const PixelState& state);
    // Fills the pixels whose centres lie inside, by the top-left rule.
    void triangle(const Vertex& a, const Vertex& b, const Vertex& c);
    // One pixel wide, from `from` towards `to`, the end pixel left out.
    void line(const Vertex& from, const Vertex& to);
    // Writes what is still held back: short spans are gathered and written together.
    void finish();

private:
    struct Context;
    std::unique_ptr<Context> context;
};

// Writes `value` into the pixels of the rectangle (already inside the target).
void fill(const Target& target, const Scissor& rect, uint16_t value);

}  // namespace raster
