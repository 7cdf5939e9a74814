// JPEG pictures from the pack decoded straight into 16-bit screen pixels.
#pragma once

#include "assets/datapack.h"
#include "assets/jpeg_decode.h"

#include <cstdint>

// width x height pixels in the screen's format, rows back to back, from malloc. The caller
// knows the size of the pictures it asks for.
using Image16 = uint16_t;

// Null when the entry is missing (after a "JPG" message box), when its header declares more
// than MAX_PICTURE_SIDE on a side (after a message box naming it; nothing is allocated) or
// when memory runs out.
Image16* loadImage16(const char* packPath, const PackEntry* directory, const char* name, bool is565);
Image16* loadImage16(const char* packPath, const PackEntry* directory, const char* name, bool is565,
                     uint32_t* width, uint32_t* height);

// loadImage16 in its parts, for callers that decode several pictures at once: the entry
// opened at its data (null when it is missing, nothing shown), its picture decoded and the
// stream closed (null when memory runs out, or, with nothing allocated and nothing shown,
// when the size the header declares, written to width and height, is beyond
// MAX_PICTURE_SIDE), and the "JPG" message box of a missing entry.
// Independent pictures may be opened and decoded on different threads; the message box
// belongs to the thread that runs the show.
FILE* openImage16(const char* packPath, const PackEntry* directory, const char* name);
// `source` names the picture in a fatal error's message ("datas.pac: MIRE.JPG").
Image16* decodeImage16(FILE* stream, const PictureSource& source, bool is565, uint32_t* width, uint32_t* height);
void showMissingImage16(const char* name);
