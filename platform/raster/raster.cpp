#include "platform/raster/raster.h"

#include "platform/raster/pixel.h"
#include "platform/raster/span.h"
#include "platform/target_clones.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace raster {

namespace {

// Vertex positions are snapped to 1/65536 pixel and must lie within this many pixels of the
// origin, which keeps the exact edge arithmetic inside 64 bits.
constexpr float coordinateLimit = 8192.0f;
constexpr int64_t one = 65536;

// Per-pixel texel steps are held to this, keeping 32.32 fixed point far from overflow.
constexpr double stepLimit = 65536.0;

// floor(a / b) for b > 0, given 1 / b: a floating-point estimate, made exact by integer
// correction (cheaper than a 64-bit division, several of which every triangle needs).
int64_t floorDiv(int64_t a, int64_t b, double inverse)
{
    int64_t q = static_cast<int64_t>(static_cast<double>(a) * inverse);
    int64_t r = a - q * b;
    for (; r < 0; r += b)
        --q;
    for (; r >= b; r -= b)
        ++q;
    return q;
}

// The first pixel-centre row or column at or after a snapped coordinate.
int64_t ceilWhole(int64_t a) { return -((-a) >> 16); }

bool usable(float v) { return v > -coordinateLimit && v < coordinateLimit; }

// Rounds half away from zero; `v` is known to be usable.
int64_t snap(float v)
{
    const double scaled = static_cast<double>(v) * one;
    return static_cast<int64_t>(scaled + (scaled >= 0 ? 0.5 : -0.5));
}

// Bounds a value, sending NaN to the lower bound.
double bounded(double v, double limit)
{
    if (!(v > -limit))
        return -limit;
    return v < limit ? v : limit;
}

// floor and round-half-away-from-zero for |v| < 2^63, exactly and without a library call
// (every span needs several, and the baseline instruction set has no rounding instruction).
int64_t floorToInt(double v)
{
    const auto t = static_cast<int64_t>(v);
    return t - (static_cast<double>(t) > v);
}
int64_t roundToInt(double v)
{
    const auto t = static_cast<int64_t>(v);
    const double rest = v - static_cast<double>(t);  // exact: t is v without its fraction
    return t + (rest >= 0.5) - (rest <= -0.5);
}

int64_t toFixed(double texels) { return floorToInt(bounded(texels + texelBias, texelLimit) * 4294967296.0); }

int64_t stepToFixed(double step) { return roundToInt(bounded(step, stepLimit) * 4294967296.0); }

// The first pixel right of where an edge crosses successive pixel-centre rows, ceil(num /
// den), kept exact with its remainder x den - num in [0, den) so that it is the same for both
// triangles sharing the edge.
struct Edge {
    int64_t x, r, stepQ, stepR, den;

    void start(int64_t xa, int64_t ya, int64_t xb, int64_t yb, int row)
    {
        den = (yb - ya) * one;
        const double inverse = 1.0 / static_cast<double>(den);
        const int64_t num = xa * (yb - ya) + (row * one - ya) * (xb - xa);
        const int64_t q = floorDiv(num, den, inverse), below = num - q * den;
        x = q + (below > 0);
        r = below > 0 ? den - below : 0;
        const int64_t numStep = one * (xb - xa);
        stepQ = floorDiv(numStep, den, inverse);
        stepR = numStep - stepQ * den;
    }
    int ceilX() const { return static_cast<int>(x); }
    // Without a branch: whether the remainder borrows is as good as random from row to row.
    void next()
    {
        r -= stepR;
        const int64_t borrow = r < 0;
        x += stepQ + borrow;
        r += den & -borrow;
    }
};

// An attribute as a plane over the screen: value at (x, y) = at + dx (x - x0) + dy (y - y0),
// given x - x0 and y - y0.
struct Plane {
    double at, dx, dy;
    double operator()(double fromX0, double fromY0) const { return at + dx * fromX0 + dy * fromY0; }
};

constexpr int attributeCount = 3 + colourChannels;

// How a triangle's spans are drawn: from one texture row through the column table (affine
// screen rectangles), in one pass as texels pass through (perspective), or shaded and then
// written.
enum class SpanKind : uint8_t { TexelRow, Direct, Shaded };  // s, t, w (perspective: s/w, t/w, 1/w), colours

// Line pixels are gathered this many at a time.
constexpr int batchPixels = 512;
// Triangle spans shorter than this are gathered too, and written when the triangle ends: the
// write pass works in blocks of up to this many pixels, which one short span would mostly
// leave empty.
constexpr int gatheredSpan = 16;

// A vertex's colour channels as two groups of four (diffuse, specular; each red, green, blue,
// alpha), compared and rounded in vector lanes.
using Quad = float __attribute__((vector_size(16)));
using QuadInts = int32_t __attribute__((vector_size(16)));

Quad quadOf(const float* channels)
{
    Quad q;
    std::memcpy(&q, channels, sizeof q);
    return q;
}

// Whether a comparison holds in all four lanes.
bool allLanes(QuadInts holds)
{
    uint64_t words[2];
    std::memcpy(words, &holds, sizeof holds);
    return (words[0] & words[1]) == ~uint64_t {0};
}

// Whether the channels that are drawn (all but the specular alpha) are equal, all of them at
// once: an early exit would branch on data.
bool sameColours(const Vertex& a, const Vertex& b)
{
    const QuadInts specularAlpha = {0, 0, 0, -1};
    return allLanes((quadOf(a.colour) == quadOf(b.colour)) & ((quadOf(a.colour + 4) == quadOf(b.colour + 4)) | specularAlpha));
}

// Red, green, blue, alpha bounded to 0..255 and rounded half up, as ARGB8888. NaN, which no
// comparison passes, converts to a value whose low byte is 0, as a single channel's
// conversion gives.
uint32_t packQuad(Quad c)
{
    // Lit white and an unused specular: every channel rounds to the top or to the bottom.
    if (allLanes(c >= 254.5f))
        return 0xFFFFFFFFu;
    if (allLanes(c <= 0.0f))
        return 0;
    c = c < 0.0f ? Quad {} : c;
    c = c > 255.0f ? Quad {} + 255.0f : c;
    c = __builtin_shufflevector(c, c, 2, 1, 0, 3);
    const QuadInts levels = __builtin_convertvector(c + 0.5f, QuadInts) & 0xFF;
    // Blue and green, then red and alpha, each pair in a 64-bit word: each word's two bytes
    // brought side by side.
    uint64_t words[2];
    std::memcpy(words, &levels, sizeof levels);
    const auto pair = [](uint64_t w) { return static_cast<uint32_t>((w | w >> 24) & 0xFFFF); };
    return pair(words[1]) << 16 | pair(words[0]);
}

}  // namespace

PackedColours packColours(const float* colour)
{
    return {packQuad(quadOf(colour)), packQuad(quadOf(colour + 4))};
}

struct Rasterizer::Context {
    Target target {};
    Scissor scissor {};
    PixelState state {};
    ShadeSetup shade {};
    // The routines for the state of begin(), by colour mode.
    struct Routines {
        ShadeRoutine spans[2];  // affine, perspective
        DirectRoutine direct[2];  // the same, where both passes are one
        WriteRoutine write;
        TexelRowRoutine texelRow;  // null unless the source is raw texels
        bool passesThrough;
    };
    std::array<Routines, 3> routines {};
    WriteRoutine write = nullptr;  // of the primitive in hand
    bool direct = false;  // its shaded pixels are the target's, stored as they are made
    DirectRoutine directSpan = nullptr;  // of the triangle in hand, where it has one
    TexelRowRoutine texelRow = nullptr;  // of the affine triangle in hand, where it has one
    // For spans drawn in one pass, the texel column of each screen column x over the triangle
    // in hand, where its texture positions depend on x alone: stepped from its first span and
    // made as far as its spans reach (columnsFrom <= x < columnsTo), so each triangle of a screen
    // rectangle makes it once.
    std::vector<int32_t> columns;
    int64_t columnBase = 0;
    int columnBaseX = 0, columnsFrom = 0, columnsTo = 0;
    // The table from the span's first pixel on, valid for spanPadding columns past it.
    const int32_t* columnsFor(const SpanAttributes& at, int xl, int count);
    std::vector<uint32_t> span;
    std::array<std::vector<uint8_t>, 4> ditherRows;  // 2d + 1 for each pixel of a row, by y & 3

    // The pixels of lines and of short triangle spans are gathered and written in one pass
    // (the write pass works in blocks of pixels, which one line's pixels or one short span
    // would mostly leave empty): their shaded colours, dither factors and, when blending,
    // target pixels side by side, and where in the target each goes back. What is gathered is
    // written before a triangle starts and when it ends, so that pixels land in drawing order.
    template <typename T>
    using Batch = std::array<T, batchPixels + spanPadding>;
    Batch<uint32_t> batchSource;
    Batch<uint16_t> batchTarget;
    Batch<uint8_t> batchFactors;
    Batch<ptrdiff_t> batchOffsets;
    Batch<double> lineMinors;  // of the line in hand
    int batched = 0;
    void flush();
    // Span and dither buffers for targets up to `width` wide.
    void reserve(int width);

    // The routines and flat colours of one primitive.
    ShadeRoutine prepare(const Vertex& a, const Vertex& b, const Vertex& c, bool perspective);
    // Of the primitive in hand: 3 planes (texel coordinates, w), all with Gouraud colours.
    int planeCount = 0;
    bool perspective = false;
    // The span attributes, in the fields the primitive's mode reads: its steps from pixel to
    // pixel are set once (`setSteps`), each span's first values over them (`startAt`).
    SpanAttributes spanAttributes {};
    void setSteps(const double* delta);
    template <bool Perspective, bool Gouraud>
    const SpanAttributes& startAt(const double* value);
    // The rows from <= y < to of a triangle between its left and right edges, which they
    // step: each span's start values from the planes, then both passes straight into the
    // target. Which routines draw the spans is fixed for the whole triangle, so each kind
    // has a loop of its own.
    template <SpanKind Kind, bool Perspective, bool Gouraud>
    void drawRows(ShadeRoutine shade, const Plane* planes, double x0, double y0, Edge& left, Edge& right, int from,
                  int to);
    using RowsRoutine = decltype(&Context::drawRows<SpanKind::Shaded, false, false>);
    static RowsRoutine rowsRoutine(SpanKind kind, bool perspective, bool gouraud);
    // A shaded span, gathered when short.
    void shadedSpan(ShadeRoutine shade, const SpanAttributes& at, uint16_t* pixels, const uint8_t* factors, int count);
};

Rasterizer::Rasterizer(int width) : context(std::make_unique<Context>())
{
    context->reserve(width);
}
Rasterizer::~Rasterizer() = default;

void Rasterizer::begin(const Target& target, const Scissor& scissor, const PixelState& state)
{
    Context& c = *context;
    c.target = target;
    c.scissor = scissor;
    c.state = state;
    c.shade.texture = state.texture;
    c.shade.widened =
        state.texture && !is32Bit(state.texture->format) ? &widenedTexels(state.texture->format) : nullptr;
    c.shade.alphaFill = state.texture && state.texture->format == TexelFormat::X8R8G8B8 ? 0xFF000000u : 0u;
    setWrapMasks(c.shade);
    for (int mode = 0; mode < 3; ++mode) {
        const auto colour = static_cast<ColourMode>(mode);
        const Source source = sourceFor(state.texture, colour);
        c.routines[mode] = {{shadeRoutine(state.texture, false, colour, source),
                             shadeRoutine(state.texture, true, colour, source)},
                            {directRoutine(state, target.is565, source, false),
                             directRoutine(state, target.is565, source, true)},
                            writeRoutine(state, target.is565, source), texelRowRoutine(state, target.is565, source),
                            passesThrough(state.blend, target.is565, source)};
    }
    c.reserve(target.width);
}

void Rasterizer::Context::reserve(int width)
{
    if (span.size() >= static_cast<size_t>(width + spanPadding))
        return;
    span.resize(width + spanPadding);
    columns.resize(width + spanPadding);
    for (int y = 0; y < 4; ++y) {
        ditherRows[y].resize(width + spanPadding);
        for (int x = 0; x < width + spanPadding; ++x)
            ditherRows[y][x] = static_cast<uint8_t>(ditherFactor(x, y));
    }
}

ShadeRoutine Rasterizer::Context::prepare(const Vertex& a, const Vertex& b, const Vertex& c, bool perspective)
{
    const bool flat = sameColours(a, b) && sameColours(b, c);
    this->perspective = perspective;
    shade.diffuse = packQuad(quadOf(a.colour));
    // The specular is packed only where it is drawn.
    shade.specular = state.specular ? (flat ? packQuad(quadOf(a.colour + 4)) & 0xFFFFFF : 1u) : 0u;
    ColourMode mode = ColourMode::Gouraud;
    if (flat)
        mode = (shade.diffuse & 0xFFFFFF) == 0xFFFFFF && shade.specular == 0 ? ColourMode::White : ColourMode::Flat;
    planeCount = mode == ColourMode::Gouraud ? attributeCount : 3;
    const Routines& chosen = routines[static_cast<int>(mode)];
    if (chosen.write != write)
        flush();
    write = chosen.write;
    direct = chosen.passesThrough;
    directSpan = chosen.direct[perspective];
    texelRow = perspective ? nullptr : chosen.texelRow;
    columnsFrom = columnsTo = 0;
    return chosen.spans[perspective];
}

void Rasterizer::Context::setSteps(const double* delta)
{
    SpanAttributes& at = spanAttributes;
    if (perspective) {
        at.duw = delta[0];
        at.dvw = delta[1];
        at.dw = delta[2];
    } else {
        at.ds = stepToFixed(delta[0]);
        at.dt = stepToFixed(delta[1]);
    }
    for (int i = 0; i + 3 < planeCount; ++i)
        at.dcolour[i] = static_cast<float>(delta[3 + i]);
}

template <bool Perspective, bool Gouraud>
[[gnu::always_inline]] inline const SpanAttributes& Rasterizer::Context::startAt(const double* value)
{
    SpanAttributes& at = spanAttributes;
    if constexpr (Perspective) {
        at.uw = value[0];
        at.vw = value[1];
        at.w = value[2];
    } else {
        at.s = toFixed(value[0]);
        at.t = toFixed(value[1]);
    }
    if constexpr (Gouraud)
        for (int i = 0; i < colourChannels; ++i)
            at.colour[i] = static_cast<float>(value[3 + i]);
    return at;
}

template <SpanKind Kind, bool Perspective, bool Gouraud>
void Rasterizer::Context::drawRows(ShadeRoutine routine, const Plane* planes, double x0, double y0, Edge& leftEdge,
                                   Edge& rightEdge, int from, int to)
{
    // The edges in registers for the loop.
    Edge left = leftEdge, right = rightEdge;
    constexpr int count = Gouraud ? attributeCount : 3;
    const int xLow = scissor.x0, xHigh = scissor.x1;
    uint16_t* row = target.pixels + static_cast<ptrdiff_t>(from) * target.pitch;
    // Direct spans are handed over many at a time.
    SpanStart starts[Kind == SpanKind::Direct ? spanStartBatch : 1];
    int started = 0;
    for (int y = from; y < to; ++y, row += target.pitch, left.next(), right.next()) {
        const int xl = std::max(left.ceilX(), xLow), xr = std::min(right.ceilX(), xHigh);
        if (xl >= xr)
            continue;
        double value[attributeCount];
        const double fromX0 = xl - x0, fromY0 = y - y0;
        for (int k = 0; k < count; ++k)
            value[k] = planes[k](fromX0, fromY0);
        const int n = xr - xl;
        uint16_t* const pixels = row + xl;
        if constexpr (Kind == SpanKind::Direct) {
            starts[started++] = {pixels, n, value[0], value[1], value[2]};
            if (started == spanStartBatch) {
                directSpan(shade, spanAttributes, starts, started);
                started = 0;
            }
            continue;
        }
        const SpanAttributes& at = startAt<Perspective, Gouraud>(value);
        if constexpr (Kind == SpanKind::TexelRow) {
            const Texture& texture = *state.texture;
            texelRow(texture.texels + static_cast<ptrdiff_t>(wrap(at.t >> 32, texture.height)) * texture.pitch,
                     columnsFor(at, xl, n), pixels, ditherRows[y & 3].data() + xl, n);
        } else {
            shadedSpan(routine, at, pixels, ditherRows[y & 3].data() + xl, n);
        }
    }
    if (started > 0)
        directSpan(shade, spanAttributes, starts, started);
    leftEdge = left;
    rightEdge = right;
}

Rasterizer::Context::RowsRoutine Rasterizer::Context::rowsRoutine(SpanKind kind, bool perspective, bool gouraud)
{
    // Texel rows and direct spans are drawn unmodulated, so never with Gouraud colours.
    if (kind == SpanKind::TexelRow)
        return &Context::drawRows<SpanKind::TexelRow, false, false>;
    if (kind == SpanKind::Direct)
        return &Context::drawRows<SpanKind::Direct, true, false>;
    if (perspective)
        return gouraud ? &Context::drawRows<SpanKind::Shaded, true, true> : &Context::drawRows<SpanKind::Shaded, true, false>;
    return gouraud ? &Context::drawRows<SpanKind::Shaded, false, true> : &Context::drawRows<SpanKind::Shaded, false, false>;
}

void Rasterizer::Context::shadedSpan(ShadeRoutine routine, const SpanAttributes& at, uint16_t* pixels,
                                     const uint8_t* factors, int count)
{
    if (count < gatheredSpan && batched + count <= batchPixels) {
        routine(shade, at, batchSource.data() + batched, count);
        // A fixed copy of the factors: rows of factors and the batch are padded for it.
        static_assert(gatheredSpan <= spanPadding);
        std::memcpy(batchFactors.data() + batched, factors, gatheredSpan);
        const ptrdiff_t offset = pixels - target.pixels;
        for (int i = 0; i < count; ++i)
            batchOffsets[batched + i] = offset + i;
        if (state.blend)
            for (int i = 0; i < count; ++i)
                batchTarget[batched + i] = pixels[i];
        batched += count;
        return;
    }
    routine(shade, at, span.data(), count);
    write(span.data(), pixels, factors, count);
}

const int32_t* Rasterizer::Context::columnsFor(const SpanAttributes& at, int xl, int count)
{
    const int from = xl, to = xl + count + spanPadding;
    if (columnsFrom == columnsTo) {
        columnBase = at.s;
        columnBaseX = xl;
        columnsFrom = columnsTo = xl;
    }
    const int width = state.texture->width;
    const auto make = [&](int x0, int x1) {
        for (int x = x0; x < x1; ++x)
            columns[x] = wrap((columnBase + (x - columnBaseX) * at.ds) >> 32, width);
    };
    if (from < columnsFrom) {
        make(from, columnsFrom);
        columnsFrom = from;
    }
    if (to > columnsTo) {
        make(columnsTo, to);
        columnsTo = to;
    }
    return columns.data() + xl;
}

void Rasterizer::Context::flush()
{
    if (batched == 0)
        return;
    write(batchSource.data(), batchTarget.data(), batchFactors.data(), batched);
    for (int i = 0; i < batched; ++i)
        target.pixels[batchOffsets[i]] = batchTarget[i];
    batched = 0;
}

// The minor coordinate of each pixel along a line, plus one half: its pixel is the floor. Apart
// so that the divisions, which dominate, run in vector lanes.
VESK_AVX2_CLONES static void roundedMinors(double* out, int count, int major0, int direction,
                                           double start, double length, double minorStart,
                                           double minorLength)
{
    for (int i = 0; i < count; ++i)
        out[i] = minorStart + (major0 + i * direction - start) / length * minorLength + 0.5;
}

// Per-vertex attribute values: texel coordinates and colours, multiplied by 1/w when the
// triangle needs perspective correction (then the third is 1/w itself).
static void attributesOf(const Vertex& v, const Texture* texture, bool perspective, int count, double* out)
{
    const double w = perspective ? v.rhw : 1.0;
    const double width = texture ? texture->width : 0.0, height = texture ? texture->height : 0.0;
    out[0] = v.u * width * w;
    out[1] = v.v * height * w;
    out[2] = w;
    for (int i = 0; i + 3 < count; ++i)
        out[3 + i] = v.colour[i] * w;
}

void Rasterizer::triangle(const Vertex& a, const Vertex& b, const Vertex& c)
{
    Context& cx = *context;
    for (const Vertex* v : {&a, &b, &c})
        if (!usable(v->x) || !usable(v->y))
            return;
    const Vertex* v[3] = {&a, &b, &c};
    // Top to bottom, vertices level with each other kept in their order.
    const auto order = [&](int i, int j) {
        if (v[j]->y < v[i]->y)
            std::swap(v[i], v[j]);
    };
    order(0, 1);
    order(1, 2);
    order(0, 1);
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i)
        X[i] = snap(v[i]->x), Y[i] = snap(v[i]->y);
    const int64_t cross = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (cross == 0)
        return;
    const int yFirst = static_cast<int>(std::max<int64_t>(ceilWhole(Y[0]), cx.scissor.y0));
    const int yMiddle = static_cast<int>(std::clamp<int64_t>(ceilWhole(Y[1]), yFirst, cx.scissor.y1));
    const int yEnd = static_cast<int>(std::min<int64_t>(ceilWhole(Y[2]), cx.scissor.y1));
    if (yFirst >= yEnd)
        return;

    const bool perspective = !(a.rhw == b.rhw && b.rhw == c.rhw);
    const ShadeRoutine routine = cx.prepare(a, b, c, perspective);
    // Spans are written at once, after the line pixels gathered so far.
    cx.flush();

    // Attribute planes from the snapped positions.
    double attr[3][attributeCount];
    for (int i = 0; i < 3; ++i)
        attributesOf(*v[i], cx.state.texture, perspective, cx.planeCount, attr[i]);
    const double x0 = X[0] / double(one), y0 = Y[0] / double(one);
    const double dx1 = X[1] / double(one) - x0, dy1 = Y[1] / double(one) - y0;
    const double dx2 = X[2] / double(one) - x0, dy2 = Y[2] / double(one) - y0;
    const double perArea = 1.0 / (dx1 * dy2 - dx2 * dy1);
    Plane planes[attributeCount];
    double steps[attributeCount];
    for (int k = 0; k < cx.planeCount; ++k) {
        const double d1 = attr[1][k] - attr[0][k], d2 = attr[2][k] - attr[0][k];
        planes[k] = {attr[0][k], (d1 * dy2 - d2 * dy1) * perArea, (d2 * dx1 - d1 * dx2) * perArea};
        steps[k] = planes[k].dx;
    }
    cx.setSteps(steps);
    // The column table holds texture columns by screen column: only where they do not change
    // from row to row.
    if (planes[0].dy != 0.0)
        cx.texelRow = nullptr;

    const SpanKind kind = cx.texelRow && cx.spanAttributes.dt == 0 ? SpanKind::TexelRow
                          : cx.directSpan                                ? SpanKind::Direct
                                                                         : SpanKind::Shaded;
    const Context::RowsRoutine rows = Context::rowsRoutine(kind, perspective, cx.planeCount == attributeCount);

    // The long edge runs top to bottom on one side; the middle vertex is right of it when
    // cross > 0.
    Edge longEdge, shortEdge;
    longEdge.start(X[0], Y[0], X[2], Y[2], yFirst);
    const bool middleRight = cross > 0;
    Edge& left = middleRight ? longEdge : shortEdge;
    Edge& right = middleRight ? shortEdge : longEdge;
    if (yFirst < yMiddle) {
        shortEdge.start(X[0], Y[0], X[1], Y[1], yFirst);
        (cx.*rows)(routine, planes, x0, y0, left, right, yFirst, yMiddle);
    }
    if (yMiddle < yEnd) {
        shortEdge.start(X[1], Y[1], X[2], Y[2], yMiddle);
        (cx.*rows)(routine, planes, x0, y0, left, right, yMiddle, yEnd);
    }
    // Its gathered spans, before another triangle's pixels may land on theirs.
    cx.flush();
}

void Rasterizer::line(const Vertex& from, const Vertex& to)
{
    Context& cx = *context;
    if (!usable(from.x) || !usable(from.y) || !usable(to.x) || !usable(to.y))
        return;
    const double dx = double(to.x) - from.x, dy = double(to.y) - from.y;
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    const double start = xMajor ? from.x : from.y, length = xMajor ? dx : dy;
    const int first = static_cast<int>(floorToInt(start + 0.5));
    const int last = static_cast<int>(floorToInt(start + length + 0.5));
    const int direction = last >= first ? 1 : -1;
    // Only the stretch of the major axis inside the scissor: clipped lines reach far outside.
    const int low = xMajor ? cx.scissor.x0 : cx.scissor.y0, high = (xMajor ? cx.scissor.x1 : cx.scissor.y1) - 1;
    const int begin = direction > 0 ? std::max(first, low) : std::min(first, high);
    const int end = direction > 0 ? std::min(last, high + 1) : std::max(last, low - 1);
    const int pixels = (end - begin) * direction;
    // The major axis is cut to the scissor here; the minor one is tested per pixel.
    const int minorLow = xMajor ? cx.scissor.y0 : cx.scissor.x0, minorHigh = xMajor ? cx.scissor.y1 : cx.scissor.x1;
    if (pixels <= 0 || minorLow >= minorHigh)
        return;
    // The line's pixels are shaded as one run whose attributes step along it, perspective-
    // correct like a triangle's, then stored at their places where they are the target's
    // pixels already, else gathered for the write pass.
    const ShadeRoutine routine = cx.prepare(from, from, to, true);
    double a[attributeCount], b[attributeCount];
    attributesOf(from, cx.state.texture, true, cx.planeCount, a);
    attributesOf(to, cx.state.texture, true, cx.planeCount, b);
    const double minorStart = xMajor ? from.y : from.x, minorLength = xMajor ? dy : dx;
    uint16_t* const frame = cx.target.pixels;
    const ptrdiff_t pitch = cx.target.pitch;
    const uint8_t* const dither[4] = {cx.ditherRows[0].data(), cx.ditherRows[1].data(), cx.ditherRows[2].data(),
                                      cx.ditherRows[3].data()};
    const bool blend = cx.state.blend;
    const double step = direction / length;
    double steps[attributeCount];
    for (int k = 0; k < cx.planeCount; ++k)
        steps[k] = step * (b[k] - a[k]);
    cx.setSteps(steps);
    for (int done = 0; done < pixels;) {
        const int chunk = std::min(pixels - done, batchPixels);
        if (cx.batched + chunk > batchPixels)
            cx.flush();
        const int major0 = begin + done * direction;
        const double f0 = (major0 - start) / length;
        double value[attributeCount];
        for (int k = 0; k < cx.planeCount; ++k)
            value[k] = a[k] + f0 * (b[k] - a[k]);
        uint32_t* const shaded = cx.batchSource.data() + cx.batched;
        routine(cx.shade, cx.planeCount == attributeCount ? cx.startAt<true, true>(value) : cx.startAt<true, false>(value),
                shaded, chunk);
        uint16_t* const targets = cx.batchTarget.data() + cx.batched;
        uint8_t* const factors = cx.batchFactors.data() + cx.batched;
        ptrdiff_t* const offsets = cx.batchOffsets.data() + cx.batched;
        double* const rounded = cx.lineMinors.data();
        roundedMinors(rounded, chunk, major0, direction, start, length, minorStart, minorLength);
        if (cx.direct) {
            // Through the target by its steps along the line's two axes.
            const ptrdiff_t majorStep = xMajor ? 1 : pitch, minorStep = xMajor ? pitch : 1;
            uint16_t* const first = frame + major0 * majorStep;
            const ptrdiff_t step = direction * majorStep;
            for (int i = 0; i < chunk; ++i)
                if (rounded[i] >= minorLow && rounded[i] < minorHigh)
                    first[i * step + static_cast<int>(rounded[i]) * minorStep] = static_cast<uint16_t>(shaded[i]);
            done += chunk;
            continue;
        }
        // Every pixel is written at the next place, which only those inside the scissor take
        // (the others at its edge, a pixel of the target).
        int kept = 0;
        for (int i = 0; i < chunk; ++i) {
            const int major = major0 + i * direction;
            // Truncation equals floor inside the scissor, which lies at or right of 0.
            const bool inside = rounded[i] >= minorLow && rounded[i] < minorHigh;
            const int minor = inside ? static_cast<int>(rounded[i]) : minorLow;
            const int px = xMajor ? major : minor, py = xMajor ? minor : major;
            shaded[kept] = shaded[i];
            factors[kept] = dither[py & 3][px];
            offsets[kept] = py * pitch + px;
            if (blend)
                targets[kept] = frame[offsets[kept]];
            kept += inside;
        }
        cx.batched += kept;
        done += chunk;
    }
    if (blend)
        cx.flush();
}

void Rasterizer::finish() { context->flush(); }

void fill(const Target& target, const Scissor& rect, uint16_t value)
{
    for (int y = rect.y0; y < rect.y1; ++y) {
        uint16_t* row = target.pixels + static_cast<ptrdiff_t>(y) * target.pitch;
        std::fill(row + rect.x0, row + rect.x1, value);
    }
}

}  // namespace raster
