#include "segments/sized_picture.h"

#include <cstdio>
#include <cstdlib>

Image16* loadSizedPicture(const Display& display, const char* name, uint32_t width, uint32_t minHeight)
{
    uint32_t loadedWidth = 0;
    uint32_t loadedHeight = 0;
    Image16* picture = loadImage16(DataPack, PackDirectory, name, display.is565, &loadedWidth, &loadedHeight);
    if (picture && (loadedWidth != width || loadedHeight < minHeight)) {
        char text[160];
        std::snprintf(text, sizeof text, "picture of %ux%u pixels, where the show takes %u wide and %u or more tall",
                      loadedWidth, loadedHeight, width, minHeight);
        MessageBoxA(nullptr, text, name, MB_OK);
        std::free(picture);
        return nullptr;
    }
    return picture;
}
