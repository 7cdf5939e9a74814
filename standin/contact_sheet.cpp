/*
 * Lays the data set's JPEGs out as labelled tiles on one PNG. The pictures are decoded back from
 * their encoded bytes, so the sheet shows them with their compression losses. Placement runs
 * first, over all the tiles, because the canvas can only be sized once the last row's height is
 * known; a second pass then scales each tile into place and draws its label beneath.
 */
#include "standin/contact_sheet.h"

#include "assets/datapack.h"
#include "common/jpeg_codec.h"
#include "common/png_writer.h"
#include "standin/pictures.h"

#include <algorithm>
#include <stdexcept>

namespace {

Canvas decode(const std::vector<uint8_t>& jpeg)
{
    int width = 0, height = 0, components = 0;
    const std::vector<uint8_t> samples = decodeJpeg(jpeg, &width, &height, &components);
    Canvas picture(width, height, Black);
    // The last component's index doubles as the channel limit: for a grey picture it is 0, so the
    // one sample serves red, green and blue.
    const int last = components - 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &samples[(static_cast<size_t>(y) * width + x) * components];
            picture.at(x, y) = {p[0] / 255.0f, p[std::min(1, last)] / 255.0f, p[last] / 255.0f};
        }
    }
    return picture;
}

struct Tile {
    std::string label;
    Canvas picture;
    bool animation;  // each change between stills and frames starts a new row
};

}  // namespace

void writeContactSheet(const std::string& path, const DataSet& data, Fonts& fonts)
{
    // The stills first, then the animation in order, then the loose opacity map.
    std::vector<Tile> tiles;
    for (bool frames : {false, true})
        for (int row = 0; row < PACK_ENTRY_COUNT; ++row) {
            // TUBLOPIC.JPG lacks the 0 after TUBLO and so counts as a still; both groups keep the
            // directory's order.
            const std::string name = PackDirectory[row].name;
            if (name.ends_with(".JPG") && name.starts_with("TUBLO0") == frames)
                tiles.push_back({name, decode(data.pack.at(name)), frames});
        }
    tiles.push_back({OpacityMapName, decode(data.opacityMap), false});

    // Animation frames at half size, tiny pictures doubled, the rest as they are.
    const int sheetWidth = 1400, gap = 10, labelHeight = 16;
    // Points into `tiles`, which must not grow once placing has begun.
    struct Placed {
        const Tile* tile;
        int x, y, zoomIn, zoomOut;
    };
    std::vector<Placed> placed;
    int x = gap, y = gap, rowHeight = 0;
    bool inAnimation = false;
    for (const Tile& tile : tiles) {
        const int zoomIn = tile.picture.width <= 64 ? 2 : 1;
        const int zoomOut = tile.animation ? 2 : 1;
        const int w = tile.picture.width * zoomIn / zoomOut, h = tile.picture.height * zoomIn / zoomOut;
        if (x + w + gap > sheetWidth || tile.animation != inAnimation) {
            inAnimation = tile.animation;
            x = gap;
            y += rowHeight + labelHeight + gap;
            rowHeight = 0;
        }
        placed.push_back({&tile, x, y, zoomIn, zoomOut});
        // A narrow tile still takes 90 pixels, which leaves its label some room.
        x += std::max(w, 90) + gap;
        rowHeight = std::max(rowHeight, h);
    }
    Canvas sheet(sheetWidth, y + rowHeight + labelHeight + gap, rgb(0x7C8288));
    for (const Placed& p : placed) {
        const Canvas& picture = p.tile->picture;
        const int w = picture.width * p.zoomIn / p.zoomOut, h = picture.height * p.zoomIn / p.zoomOut;
        for (int ty = 0; ty < h; ++ty)
            for (int tx = 0; tx < w; ++tx) {
                // With zoomOut 2 the average of four source pixels makes one; with zoomIn 2 the
                // integer division repeats each source pixel, columns 0 and 1 both reading column
                // 0.
                Colour sum;
                for (int sy = 0; sy < p.zoomOut; ++sy)
                    for (int sx = 0; sx < p.zoomOut; ++sx)
                        sum = sum + picture.at((tx * p.zoomOut + sx) / p.zoomIn, (ty * p.zoomOut + sy) / p.zoomIn);
                sheet.at(p.x + tx, p.y + ty) = sum * (1.0f / static_cast<float>(p.zoomOut * p.zoomOut));
            }
        fonts.regular.draw(sheet, p.tile->label, static_cast<float>(p.x), static_cast<float>(p.y + h + 12),
                           {10, 1, White, Align::Left});
    }
    if (!writePng(path, sheet.width, sheet.height, sheet.toSamples(3)))
        throw std::runtime_error("cannot write " + path);
}
