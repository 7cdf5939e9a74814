/*
 * Lays captured frames out in a grid and writes it to a PNG one band at a time. add collects
 * frames until four are waiting, writeRow then draws them and their labels into a band and appends
 * it, and finish writes what is left and the closing gap. Failures go through failWith, which
 * discards the file.
 */
#include "tools/capture/frame_sheet.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {

constexpr int maxColumns = 4, gap = 8, labelHeight = 18;
constexpr uint32_t backgroundHex = 0x202428;

// `rows` rows of `width` background pixels, R, G, B.
std::vector<uint8_t> background(int width, int rows)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * rows * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(backgroundHex >> (16 - 8 * (i % 3)));
    return pixels;
}

}  // namespace

SheetSize frameSheetSize(int count, int width, int height)
{
    // Six frames of 320 x 240 take four across and two down: 8 + 4 * 328 = 1320 wide and 8 + 2 *
    // 266 = 540 high. A count of 0 still gives one cell.
    const int across = std::clamp(count, 1, maxColumns), down = std::max(1, (count + maxColumns - 1) / maxColumns);
    return {gap + across * (width + gap), gap + down * (height + labelHeight + gap)};
}

FrameSheet::FrameSheet(const std::string& file, int frameWidth, int frameHeight)
    : path(file), width(frameWidth), height(frameHeight)
{
}

bool FrameSheet::failWith(const std::string& why, std::string& error)
{
    png.discard();
    error = "cannot write " + path + ": " + why;
    return false;
}

bool FrameSheet::add(std::vector<uint8_t> rgb, float seconds, std::string& error)
{
    row.push_back({std::move(rgb), seconds});
    return static_cast<int>(row.size()) < maxColumns || writeRow(error);
}

bool FrameSheet::writeRow(std::string& error)
{
    if (!png.isOpen()) {
        // A first row of fewer than four is also the last, so the sheet is only as wide as it
        // needs. A short row further down keeps the full width and shows background in its empty
        // cells.
        columns = frameSheetSize(static_cast<int>(row.size()), width, height).width;
        if (!png.open(path, columns))
            return failWith(std::strerror(errno), error);
    }
    // The band from the gap above the frames to their labels' foot, kept in bytes; only
    // one label at a time is drawn on a floating-point canvas.
    const int bandHeight = gap + height + labelHeight;
    std::vector<uint8_t> band = background(columns, bandHeight);
    // Whatever loading the font or drawing throws becomes a false return here.
    try {
        if (!font)
            font = std::make_unique<Font>("DejaVuSans.ttf");
        for (size_t i = 0; i < row.size(); ++i) {
            const int left = gap + static_cast<int>(i) * (width + gap);
            Canvas label(width, labelHeight, ::rgb(backgroundHex));
            char text[32];
            std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(row[i].seconds));
            font->draw(label, text, static_cast<float>(width) / 2, 13, {12, 1, White, Align::Centre});
            const std::vector<uint8_t> labelRgb = label.toSamples(3);
            const auto place = [&](const uint8_t* rows, int y, int h) {
                for (int r = 0; r < h; ++r)
                    std::copy_n(rows + static_cast<size_t>(r) * width * 3, width * 3,
                                band.begin() + ((static_cast<ptrdiff_t>(y) + r) * columns + left) * 3);
            };
            place(row[i].rgb.data(), gap, height);
            place(labelRgb.data(), gap + height, labelHeight);
        }
    } catch (const std::exception& e) {
        return failWith(e.what(), error);
    }
    row.clear();
    if (!png.addRows(band.data(), bandHeight))
        return failWith(std::strerror(errno), error);
    return true;
}

bool FrameSheet::finish(std::string& error)
{
    // With no frame added the file is not open yet, and writeRow then makes one blank cell, so a
    // complete PNG still comes out.
    if ((!row.empty() || !png.isOpen()) && !writeRow(error))
        return false;
    // The gap under the last row.
    const std::vector<uint8_t> foot = background(columns, gap);
    if (!png.addRows(foot.data(), gap) || !png.finish())
        return failWith(std::strerror(errno), error);
    return true;
}
