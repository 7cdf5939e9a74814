// Lays out "datas.pac" at the built-in directory's offsets, for the stand-in data and the
// tests' packs.
#pragma once

#include "assets/datapack.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using PackContents = std::map<std::string, std::vector<uint8_t>>;

// Bytes an entry may hold before the next row's size field (the last row is unbounded).
size_t packRoom(int row);

// The row count, then every directory row's size and data at its offset; a row without an
// entry gets size 0. Throws for a name the directory lacks or an entry that does not fit.
std::vector<uint8_t> buildPack(const PackContents& entries, uint32_t count = PACK_ENTRY_COUNT);
