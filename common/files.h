// Whole-file output and the show's data folder, shared by the programs and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Names are UTF-8 (platform/file_names.h).

// Creates or replaces `path` with `bytes`; false when it cannot be opened, written or closed,
// with errno telling why and no unfinished file left.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Removes what a failed write left at `path`: a regular file only, never a folder, a
// device or a link. Keeps errno.
void removeUnfinished(const std::string& path);

// True when `folder` has a regular file "datas.pac", the one file the show cannot play without.
bool holdsDataPack(const std::string& folder);

