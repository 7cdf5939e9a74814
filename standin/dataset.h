// Everything vesk-makedata writes: the pack's entries, the loose opacity map and the
// soundtrack.
#pragma once

#include "common/pack_writer.h"
#include "standin/pictures.h"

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

DataSet makeDataSet(Fonts& fonts, const std::string& cardTitle = DefaultCardTitle);

// Writes the pack, the opacity map and the soundtrack into `folder`, creating it, and the
// contact sheet when `sheet` names one. The pack appears last, complete. Throws with a
// message on any failure.
void writeDataSet(const std::string& folder, const std::string& sheet = "",
                  const std::string& cardTitle = DefaultCardTitle);
