// Whole-file output, shared by the tools and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Creates or replaces `path` with `bytes`; false when it cannot be opened, written or closed.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
