#include "platform/regular_file.h"
#include "platform/windows/wide.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

FILE* openRegularFile(const char* path)
{
    // Windows names are UTF-16: the UTF-8 name is widened rather than read in the ANSI code page.
    FILE* file = _wfopen(platform::widen(path).c_str(), L"rb");
    if (!file)
        return nullptr;
    struct _stat64 status {};
    if (_fstat64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}
