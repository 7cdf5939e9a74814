#include "platform/raster/raster.h"

#include <algorithm>

namespace raster {

struct Rasterizer::Context {};

Rasterizer::Rasterizer() : context(std::make_unique<Context>()) {}
Rasterizer::~Rasterizer() = default;

void Rasterizer::begin(const Target&, const Scissor&, const PixelState&) {}
void Rasterizer::triangle(const Vertex&, const Vertex&, const Vertex&) {}
void Rasterizer::line(const Vertex&, const Vertex&) {}

void fill(const Target& target, const Scissor& rect, uint16_t value)
{
    for (int y = rect.y0; y < rect.y1; ++y) {
        uint16_t* row = target.pixels + static_cast<ptrdiff_t>(y) * target.pitch;
        std::fill(row + rect.x0, row + rect.x1, value);
    }
}

}  // namespace raster
