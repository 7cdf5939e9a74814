// The asset archive "datas.pac": a count, then size-prefixed entries at offsets that only
// the built-in directory knows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct PackEntry {
    const char* name;
    uint32_t offset;  // position of the entry's 4-byte size field
};

constexpr int PACK_ENTRY_COUNT = 88;
extern const PackEntry PackDirectory[PACK_ENTRY_COUNT];

// The pack's file name in the working directory.
inline constexpr const char* DataPack = "datas.pac";

// Offset of the first of the first `count` rows named exactly `name`, or -1.
int32_t findPackEntry(const char* name, const PackEntry* directory, int32_t count);

// What is wrong with the pack when it ends before `name`'s entry does, its size and where the
// entry would end ("the file is cut short: ..."); empty when the entry lies whole in it, or
// the pack or the entry cannot be found.
std::string packCutShort(const char* packPath, const PackEntry* directory, const char* name);

// Opens `packPath` positioned at the entry's first data byte and writes its size;
// null when the pack is not a regular file that opens or the name is not in the rows the
// pack covers.
FILE* openPackEntry(const char* packPath, const PackEntry* directory, const char* name,
                    uint32_t* size);
