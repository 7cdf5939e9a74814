#include "common/files.h"

#include "assets/datapack.h"
#include "platform/file_names.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

PendingFile::PendingFile(const std::string& path) : target(path), writing(path)
{
    std::error_code problem;
    const fs::file_status status = fs::status(platform::pathOf(path), problem);
    if (fs::exists(status) && !fs::is_regular_file(status))
        return;
    if (fs::is_symlink(fs::symlink_status(platform::pathOf(path), problem)))
        target = platform::nameOf(fs::weakly_canonical(platform::pathOf(path), problem));
    // The process's own name, so that two programs writing one file never share it.
    writing = target + "." + std::to_string(getpid()) + ".part";
    held.emplace(writing);
}

PendingFile::~PendingFile()
{
    if (open)
        remove();
}

bool PendingFile::complete()
{
    std::error_code problem;
    if (writing != target)
        fs::rename(platform::pathOf(writing), platform::pathOf(target), problem);
    if (problem) {
        remove();
        errno = problem.value();
        return false;
    }
    open = false;
    held.reset();
    return true;
}

void PendingFile::remove()
{
    removeUnfinished(writing);
    open = false;
    held.reset();
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    PendingFile pending(path);
    FILE* file = platform::openFile(pending.name(), "wb");
    if (!file)
        return false;
    // An empty vector's data may be null, which fwrite must not be given even for no bytes.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int reason = errno;
    const bool closed = std::fclose(file) == 0;
    if (written && closed)
        return pending.complete();
    if (written)
        reason = errno;
    pending.remove();
    errno = reason;
    return false;
}

void removeUnfinished(const std::string& path)
{
    const int reason = errno;
    std::error_code problem;
    const fs::path file = platform::pathOf(path);
    if (fs::symlink_status(file, problem).type() == fs::file_type::regular)
        fs::remove(file, problem);
    errno = reason;
}

bool holdsDataPack(const std::string& folder)
{
    std::error_code problem;
    return fs::is_regular_file(platform::pathOf(folder) / DataPack, problem);
}
