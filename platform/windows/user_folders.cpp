/*
 * Asks the shell for the user's folders and Windows for the program's own path, tests a folder by
 * creating a file in it, and decides where stderr goes. The folder queries return an empty
 * optional on failure. routeMessages leaves redirected output alone, else joins the parent's
 * console, else sends stderr to a temporary file that showMessages puts in a message box at exit;
 * path and title pass between the two through file-level variables.
 */
#include "platform/user_folders.h"
#include "platform/windows/wide.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> knownFolder(const KNOWNFOLDERID& id)
{
    wchar_t* found = nullptr;
    std::optional<fs::path> folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &found)))
        folder = fs::path(found);
    // The path holds its own copy by now, and CoTaskMemFree ignores null, so this one call serves
    // success and failure alike.
    CoTaskMemFree(found);
    return folder;
}

// Where a windowed program's errors wait to be shown as it ends.
std::wstring messagesFile;
// Only the pointer is kept, so the title given to routeMessages must stay valid until the exit
// handlers run.
const char* messagesTitle = "";

void showMessages()
{
    std::fflush(stderr);
    std::string text;
    if (FILE* kept = _wfopen(messagesFile.c_str(), L"rb")) {
        char chunk[4096];
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, kept)) > 0;)
            text.append(chunk, got);
        std::fclose(kept);
    }
    // Closed before the deletion, since Windows won't delete a file the C runtime still holds
    // open.
    std::fclose(stderr);
    DeleteFileW(messagesFile.c_str());
    if (!text.empty())
        MessageBoxW(nullptr, platform::widen(text).c_str(), platform::widen(messagesTitle).c_str(),
                    MB_OK | MB_ICONINFORMATION);
}

}  // namespace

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
        // A path that doesn't fit returns the full buffer size, so only a smaller length is
        // complete: 300 characters fail at 260 and fit at 520.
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
    // A unique number of 0 makes the call create the file as well as name it, so success proves
    // the folder writable.
    if (GetTempFileNameW(folder.c_str(), L"vsk", 0, probe) == 0)
        return false;
    DeleteFileW(probe);
    return true;
}

void platform::routeMessages(const char* title)
{
    // Output its starter redirected (a terminal's pipe or file) is used as it is.
    const HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
    if (errors && errors != INVALID_HANDLE_VALUE && GetFileType(errors) != FILE_TYPE_UNKNOWN)
        return;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
        return;
    }
    wchar_t folder[MAX_PATH + 1], file[MAX_PATH];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"vsk", 0, file) == 0)
        return;
    if (!_wfreopen(file, L"w", stderr))
        return;
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    messagesFile = file;
    messagesTitle = title;
    std::atexit(showMessages);
}
