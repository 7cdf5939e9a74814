// "Musiques.mo3": a two-minute XM at 120 beats per minute, four rows to the beat, so that
// the show's moments (10, 19 and 42 s, and the flashes of each 18-second cycle) fall on
// rows; the flashes get a chord stab.
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> writeSoundtrack();
