#include "tools/capture/frame_sheet.h"

#include "tools/common/png_writer.h"
#include "tools/common/text.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

constexpr int columns = 4, gap = 8, labelHeight = 18;
constexpr uint32_t backgroundHex = 0x202428;

}  // namespace

SheetSize frameSheetSize(int count, int width, int height)
{
    const int across = std::clamp(count, 1, columns), down = std::max(1, (count + columns - 1) / columns);
    return {gap + across * (width + gap), gap + down * (height + labelHeight + gap)};
}

bool writeFrameSheet(const std::string& path, int width, int height, const std::vector<SheetFrame>& frames,
                     std::string& error)
{
    const SheetSize size = frameSheetSize(static_cast<int>(frames.size()), width, height);
    // The sheet is kept in bytes; only one label at a time is drawn on a floating-point canvas.
    std::vector<uint8_t> sheet(static_cast<size_t>(size.width) * size.height * 3);
    for (size_t i = 0; i < sheet.size(); ++i)
        sheet[i] = static_cast<uint8_t>(backgroundHex >> (16 - 8 * (i % 3)));
    try {
        Font font("DejaVuSans.ttf");
        for (size_t i = 0; i < frames.size(); ++i) {
            const int left = gap + static_cast<int>(i % columns) * (width + gap);
            const int top = gap + static_cast<int>(i / columns) * (height + labelHeight + gap);
            Canvas label(width, labelHeight, rgb(backgroundHex));
            char text[32];
            std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(frames[i].seconds));
            font.draw(label, text, static_cast<float>(width) / 2, 13, {12, 1, White, Align::Centre});
            const std::vector<uint8_t> labelRgb = label.toSamples(3);
            const auto place = [&](const uint8_t* rows, int y, int h) {
                for (int row = 0; row < h; ++row)
                    std::copy_n(rows + static_cast<size_t>(row) * width * 3, width * 3,
                                sheet.begin() + ((static_cast<ptrdiff_t>(y) + row) * size.width + left) * 3);
            };
            place(frames[i].rgb.data(), top, height);
            place(labelRgb.data(), top + height, labelHeight);
        }
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    if (!writePng(path, size.width, size.height, sheet)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
