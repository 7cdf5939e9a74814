// Lays out "datas.pac" at the built-in directory's offsets.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using PackContents = std::map<std::string, std::vector<uint8_t>>;

// Bytes an entry may hold before the next row's size field (the last row is unbounded).
size_t packRoom(int row);

// The whole pack: the row count, then every directory row's size and data at its offset.
// Throws when an entry is missing, unknown, or does not fit before the next row.
std::vector<uint8_t> buildPack(const PackContents& entries);
