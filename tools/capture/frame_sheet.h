// A contact sheet of captured frames: up to four a row at their own size, each labelled
// with its show time. Each full row goes into the file as soon as it is complete, so a sheet
// of any length holds no more than one row in memory.
#pragma once

#include "common/png_writer.h"
#include "common/text.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The sheet's size in pixels for `count` frames of width x height.
struct SheetSize {
    int width, height;
};
SheetSize frameSheetSize(int count, int width, int height);

class FrameSheet {
public:
    FrameSheet(const std::string& path, int width, int height);

    // Takes one frame, `rgb` width x height R, G, B bytes, top row first; false with a
    // message when the sheet cannot be made.
    bool add(std::vector<uint8_t> rgb, float seconds, std::string& error);
    // Writes the last row and ends the file; false with a message (and no file) when it
    // cannot be made.
    bool finish(std::string& error);

private:
    bool writeRow(std::string& error);
    bool failWith(const std::string& why, std::string& error);

    struct Tile {
        std::vector<uint8_t> rgb;
        float seconds;
    };
    std::string path;
    int width, height;
    std::unique_ptr<Font> font;
    std::vector<Tile> row;  // frames not yet in the file
    PngFile png;
    int columns = 0;        // fixed by the first row written
};
