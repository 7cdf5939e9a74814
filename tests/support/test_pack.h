// Small packs for tests: entries written at their built-in directory offsets.
#pragma once

#include "common/jpeg_codec.h"
#include "common/pack_writer.h"

#include <cstdint>
#include <string>
#include <vector>

// Writes a pack covering `count` directory rows; rows without an entry get size 0. An
// entry must fit before the next row's offset.
void writeTestPack(const std::string& path, const PackContents& entries,
                   uint32_t count = 88);

// A width x height RGB picture, top row first, whose channels differ from pixel to pixel
// (red across, green down, blue diagonal), so a swapped channel, row or column shows.
std::vector<uint8_t> gradientPicture(int width, int height);

// A three-component JPEG of one flat colour at quality 100 (close, not always exact).
std::vector<uint8_t> flatJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b);

// A flat three-component JPEG that decodes to exactly (r, g, b): the encoded colour is
// searched near it, since the colour conversion rounds.
std::vector<uint8_t> exactFlatJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b);

// A three-component JPEG of the given top-row-first RGB samples.
std::vector<uint8_t> rgbJpeg(int width, int height, const std::vector<uint8_t>& rgb,
                             int quality = 100);


// `jpeg` with the size its frame header declares changed to width x height; the scan data
// stays as it was, so only the header says how big the picture is.
std::vector<uint8_t> withDeclaredSize(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height);

// `jpeg` with a comment block of `bytes` bytes between its last scan and its end marker.
std::vector<uint8_t> withCommentBeforeEnd(std::vector<uint8_t> jpeg, size_t bytes);

// A scratch folder, emptied on creation; a relative name lies in the build's scratch folder.
std::string freshDirectory(const std::string& name);

// The entries of a pack written for the built-in directory, by name.
PackContents readPackEntries(const std::string& path);

// Writes the stand-in show data (vesk-makedata) into `folder`, then replaces the pack's
// entries named in `overrides`; without `withModule` no soundtrack is left there.
void writeShowData(const std::string& folder, const PackContents& overrides = {}, bool withModule = true);

// A picture file decoded by ImageMagick, an independent reader, to R, G, B bytes, top row
// first; empty when it cannot be read.
std::vector<uint8_t> decodeWithImageMagick(const std::string& path);
