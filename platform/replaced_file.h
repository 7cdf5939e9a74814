// Replacing a file of the user's as a whole: where it really lies, whether the user made it
// read-only, and a new file of this process's own beside it, for the new bytes that are
// then renamed over the old ones.
#pragma once

#include <cstdio>
#include <filesystem>

namespace platform {

// The file `path` leads to through any links, a relative link read from its own folder;
// `path` itself when it is no link.
std::filesystem::path followLinks(const std::filesystem::path& path);

// Whether the user made `path` read-only: no write permission for its owner; the read-only
// attribute on Windows. False when it does not exist.
bool isReadOnly(const std::filesystem::path& path);

// A new, empty file in the folder of `path`, named after it with ".part" last, that no other
// process or call has, open for writing in binary with the permissions of `path` (a new
// file's usual ones when there is none). Null with errno set when it cannot be made.
FILE* createFileBeside(const std::filesystem::path& path, std::filesystem::path& created);

}  // namespace platform
