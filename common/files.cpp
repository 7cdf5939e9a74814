#include "common/files.h"

#include "assets/datapack.h"
#include "platform/file_names.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = platform::openFile(path, "wb");
    if (!file)
        return false;
    // An empty vector's data may be null, which fwrite must not be given even for no bytes.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int reason = errno;
    const bool closed = std::fclose(file) == 0;
    if (written && closed)
        return true;
    if (written)
        reason = errno;
    removeUnfinished(path);
    errno = reason;
    return false;
}

void removeUnfinished(const std::string& path)
{
    const int reason = errno;
    std::error_code problem;
    const std::filesystem::path file = platform::pathOf(path);
    if (std::filesystem::symlink_status(file, problem).type() == std::filesystem::file_type::regular)
        std::filesystem::remove(file, problem);
    errno = reason;
}

bool holdsDataPack(const std::string& folder)
{
    std::error_code problem;
    return std::filesystem::is_regular_file(platform::pathOf(folder) / DataPack, problem);
}
