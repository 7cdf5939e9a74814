#include "platform/replaced_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

fs::path platform::followLinks(const fs::path& path)
{
    fs::path file = path;
    // As many links as the system follows itself; a longer chain is left for the open to refuse.
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code problem;
        if (!fs::is_symlink(fs::symlink_status(file, problem)))
            break;
        const fs::path target = fs::read_symlink(file, problem);
        if (problem)
            break;
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    return file;
}

bool platform::isReadOnly(const fs::path& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && (status.st_mode & S_IWUSR) == 0;
}

FILE* platform::createFileBeside(const fs::path& path, fs::path& created)
{
    // ".part" last, the mark of an unfinished file on every system.
    std::string name = path.string() + ".XXXXXX.part";
    const int fd = mkostemps(name.data(), 5, O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // mkostemps makes the file for its owner alone; the file it replaces keeps its permissions.
    mode_t mode = 0;
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) {
        mode = status.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    FILE* file = fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : nullptr;
    if (!file) {
        const int reason = errno;
        close(fd);
        unlink(name.c_str());
        errno = reason;
        return nullptr;
    }
    created = name;
    return file;
}
