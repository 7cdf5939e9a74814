#include "common/files.h"

#include "assets/datapack.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A name as the file system takes it, and back: the show's names are UTF-8 on every system,
// which a plain string would not say on Windows.
fs::path fileName(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string utf8Name(const fs::path& name)
{
    const std::u8string text = name.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

PendingFile::PendingFile(const std::string& path) : target(path), writing(path)
{
    std::error_code problem;
    const fs::file_status status = fs::status(fileName(path), problem);
    if (fs::exists(status) && !fs::is_regular_file(status))
        return;
    if (fs::is_symlink(fs::symlink_status(fileName(path), problem)))
        target = utf8Name(fs::weakly_canonical(fileName(path), problem));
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
        fs::rename(fileName(writing), fileName(target), problem);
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
    FILE* file = std::fopen(pending.name().c_str(), "wb");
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
    if (fs::symlink_status(fileName(path), problem).type() == fs::file_type::regular)
        fs::remove(fileName(path), problem);
    errno = reason;
}

bool holdsDataPack(const std::string& folder)
{
    std::error_code problem;
    return fs::is_regular_file(fs::path(folder) / DataPack, problem);
}
