/*
 * Finds the file a link really leads to, tests the read-only attribute and creates a new, uniquely
 * named file beside a given path. A failed creation reaches the caller as a null stream with errno
 * set from the Windows error, while a link that cannot be resolved simply yields the path as it
 * was given.
 */
#include "platform/replaced_file.h"

#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <string>

namespace fs = std::filesystem;

namespace {

void setErrno(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        errno = ENOENT;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        errno = EACCES;
        break;
    case ERROR_DISK_FULL:
        errno = ENOSPC;
        break;
    default:
        errno = EIO;
        break;
    }
}

}  // namespace

fs::path platform::followLinks(const fs::path& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return path;
    // The system resolves the whole chain when the file is opened; its final name is then read back.
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return path;
    std::wstring name(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()), VOLUME_NAME_DOS);
    // A buffer too small gives the needed size with the terminator, a success the length without
    // it. For a 300-character name the first call returns 301 and the second, given 301 places,
    // returns 300, so a length below the size marks success.
    if (length >= name.size()) {
        name.resize(length);
        length = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()), VOLUME_NAME_DOS);
    }
    CloseHandle(file);
    if (length == 0 || length >= name.size())
        return path;
    name.resize(length);
    // "\\?\C:\..." and "\\?\UNC\server\...", as the user would write them.
    if (name.rfind(L"\\\\?\\UNC\\", 0) == 0)
        name = L"\\\\" + name.substr(8);
    else if (name.rfind(L"\\\\?\\", 0) == 0)
        name = name.substr(4);
    return fs::path(name);
}

bool platform::isReadOnly(const fs::path& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

FILE* platform::createFileBeside(const fs::path& path, fs::path& created)
{
    const std::wstring stem = path.wstring() + L"." + std::to_wstring(GetCurrentProcessId()) + L"-";
    for (unsigned attempt = 0;; ++attempt) {
        const std::wstring name = stem + std::to_wstring(attempt) + L".part";
        const HANDLE handle =
            CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            // A name already taken moves on to the next number: in process 42, a.txt.42-0.part is
            // followed by a.txt.42-1.part. CREATE_NEW fails rather than open an existing file, so
            // another file's contents are not touched.
            if ((error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) && attempt < 1000)
                continue;
            setErrno(error);
            return nullptr;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
        FILE* file = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
        if (!file) {
            // Once a descriptor exists it owns the handle, so closing it closes both; the handle
            // is closed directly only when no descriptor was made.
            if (fd >= 0)
                _close(fd);
            else
                CloseHandle(handle);
            DeleteFileW(name.c_str());
            errno = EIO;
            return nullptr;
        }
        created = fs::path(name);
        return file;
    }
}
