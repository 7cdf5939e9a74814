// What the capture tests read back of vesk-capture's files: frames.csv and raw frames.
#pragma once

#include "tests/support/processes.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

// `seconds` stays as printed, so that tests can compare the exact text as well as the value.
// `file` is empty for a frame that was listed but not written.
struct CsvRow {
    long index;
    std::string seconds;
    uint32_t randomState;
    std::string file;
};

// The file name is read up to the end of the line, so it may be empty. An empty or missing file
// gives no rows; a row whose index or state is not a number throws.
inline std::vector<CsvRow> readCsv(const std::string& path, std::string* header)
{
    std::istringstream text(readFile(path));
    std::getline(text, *header);
    std::vector<CsvRow> rows;
    std::string line;
    while (std::getline(text, line)) {
        std::istringstream fields(line);
        CsvRow row;
        std::string index, state;
        std::getline(fields, index, ',');
        std::getline(fields, row.seconds, ',');
        std::getline(fields, state, ',');
        std::getline(fields, row.file);
        row.index = std::stol(index);
        row.randomState = static_cast<uint32_t>(std::stoul(state));
        rows.push_back(row);
    }
    return rows;
}

inline std::vector<uint16_t> readRaw(const std::string& path)
{
    const std::string bytes = readFile(path);
    std::vector<uint16_t> pixels(bytes.size() / 2);
    // Low byte first: the bytes 34 12 become 0x1234. Going through uint8_t keeps a negative char
    // from spreading its sign bits.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    return pixels;
}
