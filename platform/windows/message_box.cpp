#include "platform/message_box_system.h"
#include "platform/windows/wide.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Where a windowed program's errors wait to be shown as it ends, and how much of them a box
// showed already.
std::wstring messagesFile;
const char* messagesTitle = "";
long messagesShown = 0;

long messagesKept()
{
    std::fflush(stderr);
    return std::ftell(stderr);
}

void showMessages()
{
    std::fflush(stderr);
    std::string text;
    if (FILE* kept = _wfopen(messagesFile.c_str(), L"rb")) {
        std::fseek(kept, messagesShown, SEEK_SET);
        char chunk[4096];
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, kept)) > 0;)
            text.append(chunk, got);
        std::fclose(kept);
    }
    std::fclose(stderr);
    DeleteFileW(messagesFile.c_str());
    if (!text.empty())
        MessageBoxW(nullptr, platform::widen(text).c_str(), platform::widen(messagesTitle).c_str(),
                    MB_OK | MB_ICONINFORMATION);
}

}  // namespace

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

void platform::showSystemBox(const std::string& title, const std::string& text, SDL_Window* over)
{
    // Owned by the show's window, the box stays above it even in full screen. Only from the
    // window's own thread: an owner is disabled by a message to its thread, which may be
    // waiting for this one (a picture failing on a decoding thread).
    SDL_SysWMinfo system {};
    SDL_VERSION(&system.version);
    HWND owner = over && SDL_GetWindowWMInfo(over, &system) ? system.info.win.window : nullptr;
    if (owner && GetWindowThreadProcessId(owner, nullptr) != GetCurrentThreadId())
        owner = nullptr;
    MessageBoxW(owner, widen(text).c_str(), widen(title).c_str(), MB_OK | MB_ICONERROR);
    // The messages kept so far led up to the box: only later ones are shown at the end.
    if (!messagesFile.empty())
        messagesShown = messagesKept();
}

// Kept errors are shown as the program ends, an ending error with them.
bool platform::endingErrorsNeedABox() { return messagesFile.empty(); }
