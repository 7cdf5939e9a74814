// Everything vesk-makedata writes: the pack's entries, the loose opacity map and the
// soundtrack.
#pragma once

#include "tools/common/pack_writer.h"

#include <cstdint>
#include <string>
#include <vector>

// The logo material's opacity map, a loose grey JPEG beside the pack.
inline constexpr const char* OpacityMapName = "MAT12A.JPG";
inline constexpr const char* SceneEntryName = "LOGOLUMUNWRAP.3DS";

struct DataSet {
    PackContents pack;
    std::vector<uint8_t> opacityMap;
    std::vector<uint8_t> module;
};

struct Fonts;

// The test card's title tells one made set from another at a glance.
inline constexpr const char* DefaultCardTitle = "VESK";

DataSet makeDataSet(Fonts& fonts, const std::string& cardTitle = DefaultCardTitle);
