/*
 * Sends output to a temporary file that is renamed over the target at the end, or straight to the
 * target when that is a device or a pipe. open or make starts a file, complete finishes it, and
 * remove, which the destructor also calls, undoes it. They share one rule: writing differs from
 * target while there is a temporary file to rename or delete.
 */
#include "common/files.h"

#include "assets/datapack.h"
#include "platform/file_names.h"
#include "platform/replaced_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A device or a pipe (/dev/null, a FIFO), which takes a stream without being replaced.
bool takesStream(const std::string& path)
{
    std::error_code problem;
    const fs::file_status status = fs::status(platform::pathOf(path), problem);
    return fs::exists(status) && !fs::is_regular_file(status);
}

}  // namespace

FILE* PendingFile::open()
{
    file = takesStream(target) ? platform::openFile(target, "wb") : createBeside();
    return file;
}

bool PendingFile::make()
{
    if (takesStream(target))
        return true;
    file = createBeside();
    return file && close();
}

FILE* PendingFile::createBeside()
{
    const fs::path real = platform::followLinks(platform::pathOf(target));
    // Both names become the link's real target, so the rename replaces that file and not the link;
    // equal names also mean a failed creation leaves nothing to delete.
    target = writing = platform::nameOf(real);
    fs::path created;
    FILE* made = platform::createFileBeside(real, created);
    if (!made)
        return nullptr;
    writing = platform::nameOf(created);
    // Its name is only known once it exists.
    held.emplace(writing);
    return made;
}

PendingFile::~PendingFile() { remove(); }

bool PendingFile::close()
{
    FILE* closing = file;
    // Cleared first, so a later close does nothing rather than close the stream twice.
    file = nullptr;
    return !closing || std::fclose(closing) == 0;
}

bool PendingFile::complete()
{
    // fclose flushes what is still buffered, so a full disk may show only here, before the old
    // file has been replaced.
    if (!close()) {
        remove();
        return false;
    }
    std::error_code problem;
    if (writing != target)
        fs::rename(platform::pathOf(writing), platform::pathOf(target), problem);
    if (problem) {
        remove();
        errno = problem.default_error_condition().value();
        return false;
    }
    // The destructor still runs remove, which must now find nothing to delete.
    writing = target;
    held.reset();
    return true;
}

void PendingFile::remove()
{
    const int reason = errno;
    close();
    if (writing != target) {
        std::error_code ignored;
        fs::remove(platform::pathOf(writing), ignored);
        writing = target;
    }
    held.reset();
    errno = reason;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    PendingFile pending(path);
    FILE* file = pending.open();
    if (!file)
        return false;
    // An empty vector's data may be null, which fwrite must not be given even for no bytes.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        pending.remove();
        return false;
    }
    return pending.complete();
}

bool holdsDataPack(const std::string& folder)
{
    std::error_code problem;
    return fs::is_regular_file(platform::pathOf(folder) / DataPack, problem);
}
