// vesk-icon FILE.png SIZE: the viewer's icon, made at build time from the stand-in test card.
#include "common/png_writer.h"
#include "standin/pictures.h"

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
        const Canvas icon = drawIcon(fonts, size);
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
