/*
 * Implements a small part of the Win32 API over one platform backend, for a single window at a
 * time. Posted messages wait in a queue; PeekMessageA takes them from there and asks the backend
 * for more only when it is empty, and DispatchMessageA passes them to the window's procedure. The
 * screen, cursor, message boxes and clock are forwarded to the backend, so setBackend has to come
 * before any call that reaches them: backend() aborts the process without one.
 */
#include "platform/win32.h"

#include "platform/backend.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

struct WindowObject {
    WNDPROC procedure;
};

struct GdiObject {};

namespace {

// The state behind the API calls. Classes outlive a window, so another can be created from them
// after the first is destroyed.
struct WindowSystem {
    std::map<std::string, WNDCLASSA> classes;
    std::unique_ptr<WindowObject> window;
    std::deque<MSG> queue;
    bool quitPosted = false;
    int quitCode = 0;
    int cursorCount = 0;
};

WindowSystem& windows()
{
    static WindowSystem system;
    return system;
}

platform::Backend* activeBackend = nullptr;
GdiObject stockObject;

}  // namespace

namespace platform {

void setBackend(Backend* backend) { activeBackend = backend; }

Backend& backend()
{
    if (!activeBackend) {
        std::fputs("no platform backend installed\n", stderr);
        std::abort();
    }
    return *activeBackend;
}

HWND showWindow() { return windows().window.get(); }

void postWindowMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (HWND window = showWindow())
        PostMessageA(window, message, wParam, lParam);
}

// Looks only at messages already queued: it neither pumps the backend nor reports a posted quit,
// which is a flag outside the queue.
bool messageWaiting(const std::function<bool(const MSG& message)>& wanted)
{
    const std::deque<MSG>& queue = windows().queue;
    return std::any_of(queue.begin(), queue.end(), wanted);
}

}  // namespace platform

ATOM RegisterClassA(const WNDCLASSA* windowClass)
{
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc)
        return 0;
    // A second registration replaces the first, so one process can run the show again.
    windows().classes[windowClass->lpszClassName] = *windowClass;
    // Never 0 here, as the map holds at least the class just stored, so callers can take 0 as
    // failure.
    return static_cast<ATOM>(windows().classes.size());
}

HWND CreateWindowExA(DWORD, const char* className, const char*, DWORD style, int, int, int width,
                     int height, HWND, HMENU, HINSTANCE, void*)
{
    WindowSystem& system = windows();
    auto found = className ? system.classes.find(className) : system.classes.end();
    if (found == system.classes.end() || system.window)
        return nullptr;
    if (!platform::backend().openScreen(width, height))
        return nullptr;
    // The procedure is copied, so registering the class again leaves a living window with the one
    // it started with.
    system.window = std::make_unique<WindowObject>(WindowObject {found->second.lpfnWndProc});
    // Messages and a quit left from an earlier window must not reach the new one, whose loop would
    // otherwise end at once.
    system.queue.clear();
    system.quitPosted = false;
    HWND window = system.window.get();
    // Showing the window activates the application, before CreateWindowExA returns.
    if (style & WS_VISIBLE)
        window->procedure(window, WM_ACTIVATEAPP, 1, 0);
    return window;
}

BOOL DestroyWindow(HWND window)
{
    WindowSystem& system = windows();
    if (!window || window != system.window.get())
        return FALSE;
    // The procedure hears WM_DESTROY while the screen is still open and the handle still valid;
    // both go only afterwards.
    window->procedure(window, WM_DESTROY, 0, 0);
    platform::backend().closeScreen();
    system.window.reset();
    return TRUE;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM)
{
    if (message == WM_CLOSE)
        DestroyWindow(window);
    return 0;
}

void PostQuitMessage(int exitCode)
{
    windows().quitPosted = true;
    windows().quitCode = exitCode;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    windows().queue.push_back(MSG {window, message, wParam, lParam, GetTickCount(), {0, 0}});
    return TRUE;
}

BOOL PeekMessageA(MSG* message, HWND, UINT, UINT, UINT removeFlags)
{
    WindowSystem& system = windows();
    if (system.queue.empty())
        platform::backend().pumpEvents(false);
    if (!system.queue.empty()) {
        *message = system.queue.front();
        // Without PM_REMOVE the message stays at the front, and the next call returns it again.
        if (removeFlags & PM_REMOVE)
            system.queue.pop_front();
        return TRUE;
    }
    // WM_QUIT comes once the posted messages are gone, as on Windows.
    if (system.quitPosted) {
        *message = MSG {nullptr, WM_QUIT, static_cast<WPARAM>(system.quitCode), 0, GetTickCount(), {0, 0}};
        if (removeFlags & PM_REMOVE)
            system.quitPosted = false;
        return TRUE;
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG*)
{
    // Backends deliver WM_CHAR themselves.
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* message)
{
    HWND window = windows().window.get();
    // Messages for no window, or for one other than the current, are dropped here, since posting
    // does not check the handle.
    if (!message || !window || message->hwnd != window)
        return 0;
    return window->procedure(window, message->message, message->wParam, message->lParam);
}

BOOL WaitMessage()
{
    // A pending quit counts as a message, so the loop gets to fetch it instead of waiting for
    // input.
    if (windows().queue.empty() && !windows().quitPosted)
        platform::backend().pumpEvents(true);
    return TRUE;
}

int ShowCursor(BOOL show)
{
    int& count = windows().cursorCount;
    // Calls nest: two hides take the count from 0 to -2, and the cursor shows again only after two
    // shows bring it back to 0.
    count += show ? 1 : -1;
    platform::backend().showCursor(count >= 0);
    return count;
}

HCURSOR LoadCursorA(HINSTANCE, const char*) { return &stockObject; }
HGDIOBJ GetStockObject(int) { return &stockObject; }

int MessageBoxA(HWND, const char* text, const char* caption, UINT)
{
    platform::backend().messageBox(caption ? caption : "Error", text ? text : "");
    return IDOK;
}

DWORD GetTickCount() { return platform::backend().tickCount(); }

void ExitProcess(UINT exitCode)
{
    // One thread ends the process; another that gets here meanwhile (two pictures failing on
    // two decoding threads) waits for that end instead of running the exit handlers twice.
    static std::mutex ending;
    ending.lock();
    std::fflush(nullptr);
    std::exit(static_cast<int>(exitCode));
}

int lstrcmpiA(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        // Equal strings end at their common terminator with 0; a prefix sorts first, as "ab"
        // against "ABC" compares 0 with 'c' and gives -1.
        if (ca != cb || ca == 0)
            return ca < cb ? -1 : ca > cb ? 1 : 0;
    }
}
