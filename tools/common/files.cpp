/*
 * Writes whole files and finds folders: one function tells whether a folder holds the data pack,
 * another where a per-user folder lies. Each call stands alone and tells of failure through its
 * result.
 */
#include "tools/common/files.h"

#include "assets/datapack.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // An empty vector's data may be null, which fwrite must not be given even for no bytes.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose flushes what is still buffered, so a full disk may show only here. It stands first so
    // that the file is closed even after a short write.
    return std::fclose(file) == 0 && written;
}

bool holdsDataPack(const std::string& folder)
{
    std::error_code problem;
    return std::filesystem::is_regular_file(std::filesystem::path(folder) / DataPack, problem);
}

std::optional<std::filesystem::path> xdgFolder(const char* variable, const char* underHome)
{
    const char* value = std::getenv(variable);
    // A relative value counts as unset and falls through to HOME.
    if (value && std::filesystem::path(value).is_absolute())
        return std::filesystem::path(value);
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return std::nullopt;
    return std::filesystem::path(home) / underHome;
}
