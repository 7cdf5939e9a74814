// One picture showing every picture of the data set, decoded, with its entry name.
#pragma once

#include "standin/dataset.h"

#include <string>

struct Fonts;

// Throws when the PNG cannot be written.
void writeContactSheet(const std::string& path, const DataSet& data, Fonts& fonts);
