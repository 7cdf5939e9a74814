// vesk-icon FILE.png SIZE, vesk-icon FILE.ico: the viewer's icon, made at build time from the
// stand-in test card: its centre square, area-averaged to SIZE x SIZE pixels; for Windows,
// one icon file with the sizes Explorer shows.
#include "common/files.h"
#include "common/png_writer.h"
#include "platform/file_names.h"
#include "standin/pictures.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <string>

namespace {

void putLittle(std::vector<uint8_t>& bytes, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A Windows icon file of the icon at each size, as device-independent bitmaps (32-bit, rows
// from the bottom, an all-opaque mask after them), which every Windows reads.
std::vector<uint8_t> iconFile(Fonts& fonts)
{
    const int sizes[] = {16, 32, 48, 256};
    std::vector<uint8_t> file, images;
    putLittle(file, 0, 2);
    putLittle(file, 1, 2);  // an icon
    putLittle(file, std::size(sizes), 2);
    for (int size : sizes) {
        const std::vector<uint8_t> rgb = drawIcon(fonts, size).toSamples(3);
        const uint32_t maskRow = (static_cast<uint32_t>(size) + 31) / 32 * 4;
        std::vector<uint8_t> image;
        putLittle(image, 40, 4);
        putLittle(image, size, 4);
        putLittle(image, size * 2, 4);  // the colours and the mask
        putLittle(image, 1, 2);
        putLittle(image, 32, 2);
        putLittle(image, 0, 4 * 6);
        for (int y = size - 1; y >= 0; --y) {
            for (int x = 0; x < size; ++x) {
                const uint8_t* p = &rgb[(static_cast<size_t>(y) * size + x) * 3];
                image.insert(image.end(), {p[2], p[1], p[0], 0xFF});
            }
        }
        image.resize(image.size() + maskRow * size, 0);
        // 256 is written as 0 in the directory's one-byte sides.
        file.push_back(static_cast<uint8_t>(size));
        file.push_back(static_cast<uint8_t>(size));
        putLittle(file, 0, 2);
        putLittle(file, 1, 2);
        putLittle(file, 32, 2);
        putLittle(file, image.size(), 4);
        putLittle(file, 6 + 16 * std::size(sizes) + images.size(), 4);
        images.insert(images.end(), image.begin(), image.end());
    }
    file.insert(file.end(), images.begin(), images.end());
    return file;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    platform::useUtf8Arguments(argc, argv);
    const bool ico = argc == 2 && endsWith(argv[1], ".ico");
    const int size = argc == 3 ? std::atoi(argv[2]) : 0;
    if (!ico && (size < 16 || size > 1024)) {
        std::fprintf(stderr, "usage: vesk-icon FILE.png SIZE   (SIZE from 16 to 1024)\n       vesk-icon FILE.ico\n");
        return 2;
    }
    try {
        Fonts fonts;
        const bool written =
            ico ? writeFile(argv[1], iconFile(fonts)) : writePng(argv[1], size, size, drawIcon(fonts, size).toSamples(3));
        if (!written) {
            std::fprintf(stderr, "vesk-icon: cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vesk-icon: %s\n", e.what());
        return 1;
    }
    return 0;
}
