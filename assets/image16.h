// JPEG pictures from the pack decoded straight into 16-bit screen pixels.
#pragma once

#include "assets/datapack.h"

#include <cstdint>

// width x height pixels in the screen's format, rows back to back, from malloc. The caller
// knows the size of the pictures it asks for.
using Image16 = uint16_t;

// Null when the entry is missing (after a "JPG" message box) or memory runs out.
Image16* loadImage16(const char* packPath, const PackEntry* directory, const char* name, bool is565);
Image16* loadImage16(const char* packPath, const PackEntry* directory, const char* name, bool is565,
                     uint32_t* width, uint32_t* height);

// The two halves of loadImage16, for callers that decode several pictures at once: the
// entry opened at its data (null after the "JPG" message box when it is missing), then its
// picture decoded and the stream closed (null when memory runs out). Independent pictures
// may be decoded on different threads.
FILE* openImage16(const char* packPath, const PackEntry* directory, const char* name);
Image16* decodeImage16(FILE* stream, bool is565, uint32_t* width, uint32_t* height);
