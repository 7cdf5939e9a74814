// Text through FreeType with the system's DejaVu fonts.
#pragma once

#include "common/canvas.h"

#include <string>

struct FT_LibraryRec_;
struct FT_FaceRec_;

enum class Align { Left, Centre, Right };

struct TextStyle {
    float size = 12;      // pixel height of the em square
    float stretchX = 1;   // horizontal scale, for pictures shown squeezed
    Colour colour = Black;
    Align align = Align::Left;
};

class Font {
public:
    // One of the DejaVu faces, e.g. "DejaVuSans-Bold.ttf"; throws when it cannot be read.
    explicit Font(const std::string& fileName);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Draws `text` (ASCII) with its baseline at y; x is its left end, centre or right end.
    void draw(Canvas& canvas, const std::string& text, float x, float y, const TextStyle& style);
    float width(const std::string& text, const TextStyle& style);

private:
    // Walks the glyphs, calling `glyph` for each rendered bitmap at its pen position.
    template <typename Visit>
    float layout(const std::string& text, const TextStyle& style, Visit&& glyph);

    FT_LibraryRec_* library = nullptr;
    FT_FaceRec_* face = nullptr;
};

// Where the system keeps the DejaVu fonts.
inline constexpr const char* FontFolder = "/usr/share/fonts/truetype/dejavu/";
