/*
 * Builds the whole pack in memory from a fixed directory: names and sizes are checked against it,
 * and each entry is copied to its row's offset, behind a 4-byte size.
 */
#include "common/pack_writer.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

// Lowest byte first: 0x01020304 is stored as 04 03 02 01.
void putU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

size_t packRoom(int row)
{
    if (row + 1 >= PACK_ENTRY_COUNT)
        return std::numeric_limits<size_t>::max();
    // The 4 bytes are the row's own size field: offsets 100 and 150 leave room for 46 bytes.
    return PackDirectory[row + 1].offset - PackDirectory[row].offset - 4;
}

std::vector<uint8_t> buildPack(const PackContents& entries, uint32_t count)
{
    // Checked here because the loop below walks the directory and would silently skip an unknown
    // name.
    for (const auto& [name, data] : entries) {
        if (findPackEntry(name.c_str(), PackDirectory, PACK_ENTRY_COUNT) < 0)
            throw std::runtime_error("not a directory entry: " + name);
    }
    const PackEntry& last = PackDirectory[PACK_ENTRY_COUNT - 1];
    const auto lastEntry = entries.find(last.name);
    // Earlier rows must end before the last one begins, so its end is the pack's. Zero filling
    // gives absent rows their size 0.
    std::vector<uint8_t> bytes(last.offset + 4 + (lastEntry == entries.end() ? 0 : lastEntry->second.size()), 0);
    putU32(bytes, 0, count);
    for (int row = 0; row < PACK_ENTRY_COUNT; ++row) {
        const PackEntry& entry = PackDirectory[row];
        const auto found = entries.find(entry.name);
        if (found == entries.end())
            continue;
        const std::vector<uint8_t>& data = found->second;
        if (data.size() > packRoom(row))
            throw std::runtime_error(std::string("entry does not fit: ") + entry.name);
        putU32(bytes, entry.offset, static_cast<uint32_t>(data.size()));
        std::copy(data.begin(), data.end(), bytes.begin() + entry.offset + 4);
    }
    return bytes;
}
