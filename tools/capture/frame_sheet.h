// A contact sheet of captured frames: up to four a row at their own size, each labelled
// with its show time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SheetFrame {
    std::vector<uint8_t> rgb;  // width x height R, G, B bytes, top row first
    float seconds;
};

// The sheet's size in pixels for `count` frames of width x height.
struct SheetSize {
    int width, height;
};
SheetSize frameSheetSize(int count, int width, int height);

// False with a message when the sheet cannot be made.
bool writeFrameSheet(const std::string& path, int width, int height, const std::vector<SheetFrame>& frames,
                     std::string& error);
