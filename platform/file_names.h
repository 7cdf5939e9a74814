// File names and the command line: UTF-8 in the programs (their arguments, their messages,
// the names they build), the system's own form where they meet it (UTF-16 on Windows).
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace platform {

// Replaces main's arguments with the same ones in UTF-8, once, before they are read. On
// Windows they are taken from the UTF-16 command line: main's are in the ANSI code page, which
// cannot hold most names. Elsewhere they are kept as they are.
void useUtf8Arguments(int& argc, char**& argv);

// The path a UTF-8 name stands for, and a path's UTF-8 name. std::filesystem takes a narrow
// string in the ANSI code page on Windows; these never do.
inline std::filesystem::path pathOf(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string nameOf(const std::filesystem::path& path)
{
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

// std::fopen of a UTF-8 name: by its UTF-16 name on Windows.
FILE* openFile(const std::string& utf8, const char* mode);

}  // namespace platform
