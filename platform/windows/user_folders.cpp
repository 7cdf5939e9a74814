/*
 * Finds the user's folders through the shell's known-folder lookup and the program's own folder
 * from its module name, and tests whether a folder accepts new files. A lookup that fails gives an
 * empty optional; the data and settings paths are only composed here, not created.
 */
#include "platform/user_folders.h"

#include <windows.h>
#include <shlobj.h>


namespace fs = std::filesystem;

namespace {

std::optional<fs::path> knownFolder(const KNOWNFOLDERID& id)
{
    wchar_t* found = nullptr;
    std::optional<fs::path> folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &found)))
        folder = fs::path(found);
    // Freed on failure too, as the shell's contract asks; a null pointer is accepted.
    CoTaskMemFree(found);
    return folder;
}

}  // namespace

const platform::FolderNames platform::folderNames {
    .settingsFile = "%APPDATA%\\VeskViewer\\veskviewer.conf",
    .settingsKeys = "README.txt, section \"Settings\"",
    .settingsAdvice = "make that folder writable",
    .dataFolders = "the program's folder, then %LOCALAPPDATA%\\VeskViewer",
    .noDataFolder = "Windows names no local application data folder (%LOCALAPPDATA%)",
};

std::optional<fs::path> platform::userDataFolder()
{
    const std::optional<fs::path> local = knownFolder(FOLDERID_LocalAppData);
    if (!local)
        return std::nullopt;
    return *local / "VeskViewer";
}

std::optional<fs::path> platform::userSettingsFolder()
{
    const std::optional<fs::path> roaming = knownFolder(FOLDERID_RoamingAppData);
    if (!roaming)
        return std::nullopt;
    return *roaming / "VeskViewer";
}

std::optional<fs::path> platform::picturesFolder() { return knownFolder(FOLDERID_Pictures); }

std::optional<fs::path> platform::programFolder()
{
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0)
            return std::nullopt;
        // A name cut short returns the full buffer size, so only a smaller length is complete;
        // otherwise the buffer doubles, from 260 to 520 and so on.
        if (length < name.size()) {
            name.resize(length);
            return fs::path(name).parent_path();
        }
        name.resize(name.size() * 2);
    }
}

bool platform::canWriteInto(const fs::path& folder)
{
    // Permissions on Windows are more than a read-only flag: a file is made to find out.
    wchar_t probe[MAX_PATH];
    // With 0 as the number the call creates the file it names, so success shows the folder can be
    // written.
    if (GetTempFileNameW(folder.c_str(), L"vsk", 0, probe) == 0)
        return false;
    DeleteFileW(probe);
    return true;
}
