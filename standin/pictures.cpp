/*
 * Draws the show's pictures in code, each function returning a finished `Canvas`. Pictures are
 * built from back to front, so the order of calls decides what covers what. Soft shapes go through
 * `paint`, whose callback sets a colour and returns a distance that is negative inside the shape;
 * lettering that needs an outline or a gradient goes through `textMask`, `dilate` and `fillMask`.
 * Random details come from generators with fixed seeds. `drawIcon` scales down the card that
 * `drawTestCard` makes.
 */
#include "standin/pictures.h"

#include "maths/maths.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr float Pi = 3.14159265f;

// A grey mask of `text` (1 inside the glyphs), for effects that need the letter shapes.
Canvas textMask(Font& font, int width, int height, const std::string& text, float x, float y,
                const TextStyle& style)
{
    Canvas mask(width, height, Black);
    // Only the colour is replaced; size, stretch and alignment stay the caller's. White on black
    // makes the red channel the coverage that `dilate` and `fillMask` read.
    TextStyle white = style;
    white.colour = White;
    font.draw(mask, text, x, y, white);
    return mask;
}

// The mask grown by `radius` pixels (the largest value within a disc).
Canvas dilate(const Canvas& mask, int radius)
{
    struct Tap {
        int dx, dy;
        float weight;  // soft edge of the disc
    };
    // The disc's offsets and weights are the same for each pixel, so they are worked out once.
    std::vector<Tap> disc;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            // Full weight up to radius - 0.5, then fading to nothing at radius + 0.5. For radius
            // 4, a distance of 4 gives 0.5 and the offset (3, 3), at 4.24, gives about 0.26.
            const float weight = clamp01(static_cast<float>(radius) + 0.5f - maths::hypot(float(dx), float(dy)));
            if (weight > 0)
                disc.push_back({dx, dy, weight});
        }
    // A separate canvas is needed: writing into the mask would let grown pixels grow again.
    Canvas out(mask.width, mask.height, Black);
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            float best = 0;
            for (const Tap& t : disc) {
                // Taps outside the mask are skipped, so a glyph near the border is grown only
                // within the canvas.
                const int sx = x + t.dx, sy = y + t.dy;
                if (sx >= 0 && sy >= 0 && sx < mask.width && sy < mask.height)
                    best = std::max(best, mask.at(sx, sy).r * t.weight);
            }
            out.at(x, y) = {best, best, best};
        }
    return out;
}

// Paints `colour(x, y)` wherever `mask` is set, by its value.
template <typename ColourAt>
void fillMask(Canvas& canvas, const Canvas& mask, int offsetX, int offsetY, ColourAt colour)
{
    // `colour` gets canvas coordinates, with the offset already added, so a gradient is tied to
    // the picture and not to the mask.
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            canvas.blend(x + offsetX, y + offsetY, colour(x + offsetX, y + offsetY), mask.at(x, y).r);
}

Colour hue(float h)
{
    // Each channel is a trapezoid over the six sixths of the colour circle, shifted by its offset.
    // h = 0 gives red; h = 1/3 gives h * 6 = 2, where only the green channel is 1.
    auto channel = [h](float offset) {
        return clamp01(std::fabs(std::fmod(h * 6 + offset, 6.0f) - 3) - 1);
    };
    return {channel(0), channel(4), channel(2)};
}

}  // namespace

Canvas drawTestCard(Fonts& fonts, const std::string& title)
{
    Canvas card(320, 240, rgb(0x6A6A6A));
    // Grid of white lines, centred, with castellated edges like a broadcast card.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            if ((x % 20) == 0 || (y % 20) == 0)
                card.at(x, y) = rgb(0xE8E8E8);
    // Twelve blocks of 20 fill the height of 240, and the sixteen below fill the width of 320.
    // Opposite edges use opposite colours.
    for (int i = 0; i < 12; ++i) {
        const Colour c = (i % 2) ? White : Black;
        fillBox(card, {0, i * 20.0f}, {6, 20}, c);
        fillBox(card, {314, i * 20.0f}, {6, 20}, (i % 2) ? Black : White);
    }
    for (int i = 0; i < 16; ++i) {
        fillBox(card, {i * 20.0f, 0}, {20, 4}, (i % 2) ? White : Black);
        fillBox(card, {i * 20.0f, 236}, {20, 4}, (i % 2) ? Black : White);
    }
    const Vec2 corners[] {{30, 30}, {290, 30}, {30, 210}, {290, 210}};
    for (Vec2 c : corners) {
        fillCircle(card, c, 16, White);
        fillCircle(card, c, 13, rgb(0x303030));
        fillCircle(card, c, 5, White);
    }

    const Vec2 centre {160, 120};
    // The circle spans x from 52 to 268, and the bands below divide this width of 216.
    const float radius = 108;
    // Bands inside the circle, each given by a colour at (x, y).
    auto band = [&](float y0, float y1, auto colourAt) {
        // The bottom is rounded up so that a fractional edge keeps its last row.
        paint(card, 40, static_cast<int>(y0), 280, static_cast<int>(std::ceil(y1)), [&](Vec2 p, Colour& c) {
            c = colourAt(p);
            const float inBand = std::max(y0 - p.y, p.y - y1);
            // The larger of the two distances is negative only inside both the strip and the
            // circle, so the circle trims the bands' ends.
            return std::max(inBand, maths::hypot(p.x - centre.x, p.y - centre.y) - radius);
        });
    };
    band(10, 48, [](Vec2) { return rgb(0x101010); });
    const uint32_t bars[] {0xC0C0C0, 0xC0C000, 0x00C0C0, 0x00C000, 0xC000C0, 0xC00000, 0x0000C0, 0x101010};
    band(48, 100, [&](Vec2 p) {
        // Eight bars of 27 make 216. x = 100 gives 48 / 27 = 1.78, so bar 1; the clamp keeps edge
        // pixels just outside the circle within the array.
        const int i = std::clamp(static_cast<int>((p.x - 52) / 27), 0, 7);
        return rgb(bars[i]);
    });
    band(100, 132, [](Vec2 p) {
        // Six steps of 36, from black to white in fifths.
        const int step = std::clamp(static_cast<int>((p.x - 52) / 36), 0, 5);
        const float v = static_cast<float>(step) / 5.0f;
        return Colour {v, v, v};
    });
    band(132, 166, [](Vec2 p) {
        // Gratings of rising frequency, as on a resolution chart.
        const int section = std::clamp(static_cast<int>((p.x - 52) / 43), 0, 4);
        // Periods of 12, 6, 4, 3 and 2.4 pixels. The finest stays just above two pixels, below
        // which the stripes could no longer be shown.
        const float period = 12.0f / static_cast<float>(section + 1);
        const float v = 0.5f + 0.5f * maths::cos(2 * Pi * p.x / period);
        return Colour {v, v, v};
    });
    band(166, 196, [](Vec2) { return rgb(0x1C2A78); });
    band(196, 232, [](Vec2 p) { return hue((p.x - 52) / 216) * 0.9f; });

    // Centre cross and the circle's rim.
    strokeLine(card, {60, 116}, {260, 116}, 1.5f, White);
    strokeLine(card, {160, 100}, {160, 132}, 1.5f, White);
    // The distance from the circle's line less 1.2 gives a rim 2.4 pixels wide. It is drawn after
    // the bands to cover their ends.
    paint(card, 40, 0, 280, 240, [&](Vec2 p, Colour& c) {
        c = White;
        return std::fabs(maths::hypot(p.x - centre.x, p.y - centre.y) - radius) - 1.2f;
    });

    fonts.bold.draw(card, title, 160, 41, {28, 1.25f, White, Align::Centre});
    fonts.condensed.draw(card, "320 x 240  16 BIT", 160, 187, {15, 1, White, Align::Centre});
    return card;
}

Canvas drawWall(Fonts& fonts)
{
    Canvas wall(320, 240, rgb(0x55504C));
    // Bricks fill the rows from `top` to `plinth` and concrete those down to `bottom`; above and
    // below, the base colour stays.
    const int top = 35, plinth = 158, bottom = 185;
    // Bricks in running bond, each its own shade, over grainy mortar.
    const int brickW = 32, brickH = 15;
    for (int y = top; y < plinth; ++y)
        for (int x = 0; x < 320; ++x) {
            const int row = (y - top) / brickH;
            // Odd rows move by half a brick, 16 pixels. In row 1, x = 20 becomes 36: column 1, 4
            // pixels in.
            const int shifted = x + (row % 2) * brickW / 2;
            const int column = shifted / brickW;
            const float bx = static_cast<float>(shifted % brickW), by = static_cast<float>((y - top) % brickH);
            // Distance to the nearest side of the brick, 0 on its outermost pixels. The smoothstep
            // below turns 0 into pure mortar and 2 or more into pure brick.
            const float edge = std::min({bx, static_cast<float>(brickW - 1) - bx, by, static_cast<float>(brickH - 1) - by});
            const float grain = fractalNoise(x * 0.15f, y * 0.15f, 3, 7);
            // Noise taken by column and row is constant over a brick, so each has one tone, while
            // `grain` varies by pixel. The different last arguments, 3 and 9, keep brightness and
            // tint from following each other.
            const float shade = 0.8f + 0.35f * hashNoise(column, row, 3);
            Colour brick = mix(rgb(0x8E3B24), rgb(0xB5623A), hashNoise(column, row, 9)) * shade;
            brick = brick * (0.85f + 0.3f * grain);
            const Colour mortar = rgb(0xA9A196) * (0.9f + 0.2f * grain);
            wall.at(x, y) = mix(mortar, brick, smoothstep(0.6f, 1.6f, edge));
        }
    for (int y = plinth; y < bottom; ++y)
        for (int x = 0; x < 320; ++x) {
            // The lower frequency in x stretches the stains sideways, four times as wide as they
            // are high.
            const float stain = fractalNoise(x * 0.05f, y * 0.2f, 3, 11);
            Colour concrete = rgb(0x8F8C86) * (0.75f + 0.4f * stain);
            // The top three rows become a plain light edge in place of the stained colour.
            if (y < plinth + 3)
                concrete = rgb(0xBDB8AE);
            wall.at(x, y) = concrete;
        }

    // A sprayed tag: outlined bubble letters with a hot gradient and a few drips.
    const TextStyle tagStyle {64, 1.1f, White, Align::Centre};
    // One mask serves for both the grown dark outline and the letters. The drips are painted
    // between the two, so the letters cover their upper ends.
    const Canvas letters = textMask(fonts.bold, 320, 240, "VESK", 168, 132, tagStyle);
    const Canvas outline = dilate(letters, 4);
    fillMask(wall, outline, 0, 0, [](int, int) { return rgb(0x1E0F2E); });
    Random drips(5);
    for (int i = 0; i < 7; ++i) {
        // The bottom of a drip lies between y = 136 and 152, above the plinth at 158.
        const float x = drips.uniform(90, 250), length = drips.uniform(8, 24);
        strokeLine(wall, {x, 126}, {x, 128 + length}, 2.2f, rgb(0xFF4F9A));
        fillCircle(wall, {x, 128 + length}, 1.8f, rgb(0xFF4F9A));
    }
    fillMask(wall, letters, 0, 0, [](int x, int y) {
        // The gradient runs from pink at y = 84 to yellow at y = 134.
        const float t = clamp01((static_cast<float>(y) - 84) / 50);
        const Colour sweep = mix(rgb(0xFF2F8E), rgb(0xFFD84A), t);
        // A slanted sine wave, cut off near its crests, leaves narrow cyan streaks.
        return mix(sweep, rgb(0x4FE3FF), smoothstep(0.82f, 0.95f, maths::sin(x * 0.05f + y * 0.03f) * 0.5f + 0.5f));
    });
    // A cyan star and an arrow beside the tag.
    std::vector<Vec2> star;
    for (int i = 0; i < 10; ++i) {
        // Ten points 36 degrees apart alternate between radius 17 and 7. Starting at -Pi / 2 puts
        // the first tip at the top, as y runs downwards.
        const float a = Pi * static_cast<float>(i) / 5 - Pi / 2, r = (i % 2) ? 7.0f : 17.0f;
        star.push_back({40 + r * maths::cos(a), 70 + r * maths::sin(a)});
    }
    fillPolygon(wall, star, rgb(0x1E0F2E));
    // Shrinks the points towards the centre (40, 70) in place. The dark star must be filled before
    // this, so that it shows as a rim round the cyan one.
    for (Vec2& p : star)
        p = {40 + (p.x - 40) * 0.75f, 70 + (p.y - 70) * 0.75f};
    fillPolygon(wall, star, rgb(0x3FE0E8));
    fillPolygon(wall, {{262, 60}, {292, 60}, {292, 52}, {308, 68}, {292, 84}, {292, 76}, {262, 76}}, rgb(0xF5F0E0));
    fonts.condensed.draw(wall, "2000", 285, 150, {13, 1, rgb(0xF5F0E0), Align::Centre});
    return wall;
}

Canvas drawPanel(Fonts& fonts)
{
    Canvas panel(200, 200, White);
    // Two posts from the board down to the ground.
    for (float x : {52.0f, 148.0f})
        paint(panel, static_cast<int>(x) - 6, 140, static_cast<int>(x) + 6, 198, [&](Vec2 p, Colour& c) {
            // u runs from -1 at the post's left side to 1 at its right. The brightness is 0.75,
            // 1.15 in the middle and 0.35, which makes the post look round and lit from the left.
            const float u = (p.x - x) / 5;
            c = rgb(0x9AA3AD) * (0.55f + 0.6f * (1 - u * u) - 0.2f * u);
            return std::max(std::fabs(p.x - x) - 5, std::max(140 - p.y, p.y - 197.5f));
        });
    // The board: a dark frame round a deep gradient, hazard stripes along its foot. It
    // starts on a block boundary, so the white above it, in the drawn rows, stays exact.
    fillBox(panel, {10, 80}, {180, 76}, rgb(0x20232A), 9);
    paint(panel, 14, 84, 186, 152, [](Vec2 p, Colour& c) {
        c = mix(rgb(0x1B2A6B), rgb(0x6A1F7A), (p.x - 14) / 172);
        // From 1.1 at the top of the inner board to 0.8 at its foot.
        c = c * (1.1f - 0.3f * (p.y - 84) / 68);
        // This box spans 14 to 186 by 84 to 152, leaving 4 pixels of the dark frame on each side.
        return distanceToBox(p, {100, 118}, {86, 34}, 6);
    });
    paint(panel, 14, 138, 186, 152, [](Vec2 p, Colour& c) {
        // x + y is constant along a diagonal, so the stripes slant; each repeats after 14, half of
        // it yellow.
        const bool yellow = std::fmod(p.x + p.y + 400, 14.0f) < 7;
        c = yellow ? rgb(0xFFC928) : rgb(0x17171C);
        // The larger distance keeps the stripes below y = 139 and inside the board's rounded
        // corners.
        return std::max(distanceToBox(p, {100, 118}, {86, 34}, 6), 139 - p.y);
    });
    // The dark copy, 2 pixels to the right and down, goes first and shows as a shadow behind the
    // yellow one.
    fonts.bold.draw(panel, "VESK", 102, 123, {36, 1.05f, rgb(0x0D0D18), Align::Centre});
    fonts.bold.draw(panel, "VESK", 100, 121, {36, 1.05f, rgb(0xFFD23F), Align::Centre});
    fonts.condensed.draw(panel, "3D ZONE AHEAD", 100, 135, {12, 1.1f, White, Align::Centre});
    for (Vec2 bolt : {Vec2 {20, 90}, Vec2 {180, 90}, Vec2 {20, 146}, Vec2 {180, 146}})
        fillCircle(panel, bolt, 2.2f, rgb(0xC8CDD4));
    return panel;
}

Canvas drawSmallLogo(Fonts& fonts)
{
    // The badge covers whole 8x8 blocks, so the white beside and below it stays exact.
    Canvas logo(44, 22, White);
    paint(logo, 0, 0, 40, 16, [](Vec2 p, Colour& c) {
        c = mix(rgb(0xD6246E), rgb(0xFF8A1F), p.x / 40);
        // Inside everywhere, with no distance near zero, so the badge fills its rectangle without
        // a soft edge.
        return -1.0f;
    });
    fonts.bold.draw(logo, "VESK", 20, 12.5f, {10.5f, 1, White, Align::Centre});
    return logo;
}

Canvas drawCredits1(Fonts& fonts)
{
    // Shown squeezed to 200 pixels wide: the text is drawn widened by 256 / 200.
    Canvas credits(256, 64, White);
    const Colour ink = rgb(0x14142A);
    // The stretch of 1.28 is 256 / 200 and cancels the squeeze, so the glyphs get their normal
    // proportions on screen.
    fonts.bold.draw(credits, "VESKVIEWER", 128, 31, {23, 1.28f, ink, Align::Centre});
    fillBox(credits, {40, 38}, {176, 1.5f}, ink);
    fonts.regular.draw(credits, "a real-time show, re-made in C++", 128, 55, {11, 1.28f, ink, Align::Centre});
    return credits;
}

Canvas drawCredits2(Fonts& fonts)
{
    // Shown at 240x114: widths squeezed by 0.94, heights by 0.89.
    Canvas credits(256, 128, White);
    const Colour ink = rgb(0x14142A);
    // The height scale over the width scale: 0.89 / 0.94 is about 0.95. Glyphs narrowed by this
    // come out with normal proportions.
    const float stretch = 0.95f;
    fonts.bold.draw(credits, "CREDITS", 128, 23, {17, stretch * 1.2f, ink, Align::Centre});
    const char* lines[][2] {{"code", "the VeskViewer team"},
                            {"pictures", "drawn in C++"},
                            {"3D logo", "extruded by code"},
                            {"music", "a synthesised XM"},
                            {"thanks", "for watching!"}};
    float y = 46;
    for (const auto& line : lines) {
        // The left column ends at x = 100 and the right one starts at 110, which lines both up
        // along the gap.
        fonts.regular.draw(credits, line[0], 100, y, {12.5f, stretch, ink, Align::Right});
        fonts.bold.draw(credits, line[1], 110, y, {12.5f, stretch, ink, Align::Left});
        y += 18.5f;
    }
    return credits;
}

Canvas drawLogoTexture()
{
    // Chrome: a sky above a sharp horizon, warm ground below, one diagonal glint.
    Canvas texture(64, 64, White);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float v = static_cast<float>(y) / 63;
            // The exponent above 1 keeps the sky dark for longer and brightens it close to the
            // horizon; the one below 1 makes the ground brighten quickly just under it.
            Colour c = v < 0.5f ? mix(rgb(0x16307A), rgb(0xCFEAFF), maths::pow(v / 0.5f, 1.4f))
                                : mix(rgb(0x4A2408), rgb(0xFFD08A), maths::pow((v - 0.5f) / 0.5f, 0.7f));
            // Covers rows 30 to 33, a dark line where the two gradients meet.
            if (v >= 0.47f && v < 0.53f)
                c = rgb(0x2A1A10);
            // A bell curve across the line x + 0.6y = 40, which runs from x = 40 at the top to
            // about 2 at the bottom. At its peak it mixes in 55% white.
            const float glint = maths::exp(-maths::pow((static_cast<float>(x) + static_cast<float>(y) * 0.6f - 40) / 5.0f, 2.0f));
            texture.at(x, y) = mix(c, White, 0.55f * glint);
        }
    return texture;
}

Canvas drawLogoOpacity()
{
    // Solid letters whose lower, reflected half turns to glassy scan lines.
    Canvas opacity(64, 64, White);
    // Rows 35, 39 and so on to 63 drop to 0.55; the rows between them stay fully opaque.
    for (int y = 32; y < 64; ++y)
        if (y % 4 == 3)
            for (int x = 0; x < 64; ++x)
                opacity.at(x, y) = Colour {0.55f, 0.55f, 0.55f};
    return opacity;
}

Canvas drawFilmDirt()
{
    Canvas dirt(256, 256, White);
    // Specks, hairs and scratches all draw from this one sequence, so an added or removed call
    // changes everything after it.
    Random random(77);
    // Specks of dust, most tiny, a few larger blotches.
    for (int i = 0; i < 45; ++i) {
        // Braces evaluate their values from left to right, so x is drawn before y with any
        // compiler.
        const Vec2 at {random.uniform(0, 256), random.uniform(0, 256)};
        // The first 40 specks are tiny and the last five are blotches. Either branch takes one
        // number from the sequence.
        const float size = i < 40 ? random.uniform(0.4f, 1.1f) : random.uniform(1.5f, 2.4f);
        const float shade = random.uniform(0.4f, 0.8f);
        fillCircle(dirt, at, size, Colour {shade, shade, shade * 0.95f});
    }
    // Hairs: thin wandering curves.
    for (int i = 0; i < 3; ++i) {
        Vec2 p {random.uniform(20, 236), random.uniform(20, 236)};
        float angle = random.uniform(0, 2 * Pi);
        // A constant bend for each hair makes it curl one way, while the sine below adds a small
        // waver. 14 steps of 3 pixels give a length of 42.
        const float bend = random.uniform(-0.25f, 0.25f);
        for (int step = 0; step < 14; ++step) {
            const Vec2 q {p.x + 3 * maths::cos(angle), p.y + 3 * maths::sin(angle)};
            strokeLine(dirt, p, q, 0.8f, rgb(0x7A756C), 0.8f);
            p = q;
            angle += bend + 0.15f * maths::sin(static_cast<float>(step));
        }
    }
    // Vertical scratches running the whole height.
    for (int i = 0; i < 3; ++i) {
        const float x = random.uniform(30, 226), wobble = random.uniform(1, 3);
        for (int y = 0; y < 256; y += 4) {
            const float x0 = x + wobble * maths::sin(static_cast<float>(y) * 0.03f);
            // The end of one piece is computed just as the start of the next, at y + 4, so the
            // pieces join without gaps.
            const float x1 = x + wobble * maths::sin(static_cast<float>(y + 4) * 0.03f);
            strokeLine(dirt, {x0, static_cast<float>(y)}, {x1, static_cast<float>(y + 4)}, 0.7f, rgb(0xC4C0B8), 0.6f);
        }
    }
    return dirt;
}

Canvas drawFlash()
{
    Canvas flash(320, 240, White);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const float dx = static_cast<float>(x) - 170, dy = static_cast<float>(y) - 110;
            // Distance from the burst's centre at (170, 110), where 1 stands for 200 pixels.
            const float r = maths::hypot(dx, dy) / 200;
            const float angle = maths::atan2(dy, dx);
            // The angle is multiplied by whole numbers, 14 and 5, so the rays meet without a seam
            // where `atan2` jumps from Pi to -Pi.
            const float rays = 0.5f + 0.5f * maths::sin(angle * 14) * maths::sin(angle * 5 + 1);
            const float glow = maths::exp(-r * r * 3) + 0.25f * rays * maths::exp(-r * 1.5f);
            Colour c = mix(rgb(0xFF9A3C), rgb(0xFFF4C8), clamp01(glow));
            // Lens-flare rings along the line through the centre.
            for (float k : {0.45f, 0.8f}) {
                // k sets both how far a ring lies from the burst and its size: 0.8 gives the
                // centre (66, 158) and a radius of 17.6.
                const float rx = 170 - 130 * k, ry = 110 + 60 * k;
                const float ring = std::fabs(maths::hypot(x - rx, y - ry) - 22 * k) ;
                c = c + rgb(0x60A0FF) * (0.25f * maths::exp(-ring * ring / 6));
            }
            // Pure white up to about 18 pixels from the centre, fading out at about 109.
            flash.at(x, y) = mix(c, White, clamp01(1.2f - r * 2.2f));
        }
    return flash;
}

Canvas drawIcon(Fonts& fonts, int size)
{
    const Canvas card = drawTestCard(fonts);
    // Takes the largest centred square: from 320 x 240 that is 240 pixels a side, starting at x =
    // 40, y = 0.
    const int side = std::min(card.width, card.height);
    const int left = (card.width - side) / 2;
    const int top = (card.height - side) / 2;
    // Card pixels per icon pixel, often not a whole number: a size of 32 gives 7.5. `size` must be
    // positive.
    const float step = static_cast<float>(side) / size;
    Canvas icon(size, size, Black);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Every source pixel the icon pixel covers, weighted by the part it covers.
            Colour sum {0, 0, 0};
            float weight = 0.0f;
            for (int sy = static_cast<int>(y * step); sy < std::ceil((y + 1) * step); ++sy) {
                // The height of the overlap between the icon pixel and this source row. With a
                // step of 7.5, icon row 0 takes rows 0 to 6 whole and half of row 7.
                const float h = std::min((y + 1) * step, sy + 1.0f) - std::max(y * step, static_cast<float>(sy));
                for (int sx = static_cast<int>(x * step); sx < std::ceil((x + 1) * step); ++sx) {
                    const float w = std::min((x + 1) * step, sx + 1.0f) - std::max(x * step, static_cast<float>(sx));
                    sum = sum + card.at(left + sx, top + sy) * (w * h);
                    weight += w * h;
                }
            }
            // Dividing by the covered area turns the sum into an average, so the brightness does
            // not depend on the icon's size.
            icon.at(x, y) = sum * (1.0f / weight);
        }
    }
    return icon;
}
