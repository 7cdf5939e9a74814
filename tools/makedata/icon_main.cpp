// vesk-icon FILE.png SIZE: the viewer's icon, made at build time from the stand-in test card:
// its centre square, area-averaged to SIZE x SIZE pixels.
#include "common/png_writer.h"
#include "standin/pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv)
{
    const int size = argc == 3 ? std::atoi(argv[2]) : 0;
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "usage: vesk-icon FILE.png SIZE   (SIZE from 16 to 1024)\n");
        return 2;
    }
    try {
        Fonts fonts;
        const Canvas card = drawTestCard(fonts);
        const int side = std::min(card.width, card.height);
        const int left = (card.width - side) / 2;
        const int top = (card.height - side) / 2;
        const float step = static_cast<float>(side) / size;
        Canvas icon(size, size, Black);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // Every source pixel the icon pixel covers, weighted by the part it covers.
                Colour sum {0, 0, 0};
                float weight = 0.0f;
                for (int sy = static_cast<int>(y * step); sy < std::ceil((y + 1) * step); ++sy) {
                    const float h = std::min((y + 1) * step, sy + 1.0f) - std::max(y * step, static_cast<float>(sy));
                    for (int sx = static_cast<int>(x * step); sx < std::ceil((x + 1) * step); ++sx) {
                        const float w = std::min((x + 1) * step, sx + 1.0f) - std::max(x * step, static_cast<float>(sx));
                        sum = sum + card.at(left + sx, top + sy) * (w * h);
                        weight += w * h;
                    }
                }
                icon.at(x, y) = sum * (1.0f / weight);
            }
        }
        if (!writePng(argv[1], size, size, icon.toSamples(3))) {
            std::fprintf(stderr, "vesk-icon: cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vesk-icon: %s\n", e.what());
        return 1;
    }
    return 0;
}
