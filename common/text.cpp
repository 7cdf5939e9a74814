/*
 * Measures and paints lines of text, with FreeType rendering one glyph at a time. Both jobs run
 * through the same layout pass, so a centred or right-aligned line is placed by the very advances
 * it is then drawn with. The pass sets size and transform on the shared face afresh, so no style
 * carries over from an earlier call.
 */
#include "common/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <stdexcept>

Font::Font(const std::string& fileName)
{
    const std::string path = FontFolder + fileName;
    if (FT_Init_FreeType(&library) != 0)
        throw std::runtime_error("FreeType cannot start");
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        // A constructor that throws gets no destructor call, so the library is released here.
        FT_Done_FreeType(library);
        throw std::runtime_error("cannot read the font " + path);
    }
}

Font::~Font()
{
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

template <typename Visit>
float Font::layout(const std::string& text, const TextStyle& style, Visit&& glyph)
{
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(style.size * 64)), 72, 72);
    // Unhinted outlines at fractional pen positions: even spacing, the same on every run.
    float pen = 0;
    for (unsigned char ch : text) {
        FT_Matrix scale {static_cast<FT_Fixed>(std::lround(style.stretchX * 65536)), 0, 0, 0x10000};
        const float whole = std::floor(pen);
        // Only the pen's fraction shifts the outline, in 1/64 pixel: a pen at 10.4 gives whole 10
        // and delta 26.
        FT_Vector delta {static_cast<FT_Pos>(std::lround((pen - whole) * 64)), 0};
        FT_Set_Transform(face, &scale, &delta);
        if (FT_Load_Char(face, ch, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        glyph(slot->bitmap, static_cast<int>(whole) + slot->bitmap_left, -slot->bitmap_top);
        // FreeType has put the advance through the matrix too, so it already includes stretchX.
        pen += static_cast<float>(slot->advance.x) / 64.0f;
    }
    return pen;
}

float Font::width(const std::string& text, const TextStyle& style)
{
    return layout(text, style, [](const FT_Bitmap&, int, int) {});
}

void Font::draw(Canvas& canvas, const std::string& text, float x, float y, const TextStyle& style)
{
    float left = x;
    if (style.align != Align::Left) {
        const float w = width(text, style);
        left -= style.align == Align::Centre ? w / 2 : w;
    }
    const int originX = static_cast<int>(std::lround(left));
    const int originY = static_cast<int>(std::lround(y));
    layout(text, style, [&](const FT_Bitmap& bitmap, int gx, int gy) {
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned col = 0; col < bitmap.width; ++col) {
                const float alpha = bitmap.buffer[row * bitmap.pitch + col] / 255.0f;
                canvas.blend(originX + gx + static_cast<int>(col), originY + gy + static_cast<int>(row),
                             style.colour, alpha);
            }
    });
}
