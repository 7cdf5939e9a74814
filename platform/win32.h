// The Windows user-interface, GDI and kernel services the show calls, with their
// argument meanings. Implemented on the active backend (platform/backend.h).
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using UINT = unsigned int;
using BOOL = int;
using ATOM = WORD;
using HRESULT = int32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// Macros, as the JPEG library also defines them when they are missing.
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

constexpr HRESULT S_OK = 0;
// With the top bit set, failure codes turn negative as 32-bit signed values: E_FAIL, 0x80004005,
// is -2147467259.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

// The sign alone decides, so a positive code counts as success just as S_OK does.
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }

// Separate types keep the compiler from accepting a window where a device context is wanted.
// Menus, icons, cursors and brushes share GdiObject and do convert into one another.
struct WindowObject;
struct ModuleObject;
struct GdiObject;
struct DeviceContext;
using HWND = WindowObject*;
using HINSTANCE = ModuleObject*;
using HMENU = GdiObject*;
using HICON = GdiObject*;
using HCURSOR = GdiObject*;
using HBRUSH = GdiObject*;
using HGDIOBJ = GdiObject*;
using HDC = DeviceContext*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// RegisterClassA copies the whole structure but not the strings it points to. The name is also
// copied as the lookup key, and of the rest CreateWindowExA uses only lpfnWndProc.
struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
};

struct POINT {
    LONG x;
    LONG y;
};

// By Windows convention right and bottom lie just outside: left 10 and right 30 make a width of
// 20.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

// PostMessageA and PeekMessageA fill this by position, so the member order matters. They leave pt
// at 0, 0.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;

// Window styles.
constexpr DWORD WS_POPUP = 0x80000000u;
// The one style bit CreateWindowExA looks at: with it, the procedure gets WM_ACTIVATEAPP before
// the call returns.
constexpr DWORD WS_VISIBLE = 0x10000000u;

// Messages.
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
// Arrives with a null window and the exit code in wParam. DispatchMessageA does not pass it on, so
// the message loop has to test for it.
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_CHAR = 0x0102;

// Virtual keys of WM_KEYDOWN.
constexpr WPARAM VK_PRIOR = 0x21;
constexpr WPARAM VK_NEXT = 0x22;
constexpr WPARAM VK_HOME = 0x24;
constexpr WPARAM VK_LEFT = 0x25;
constexpr WPARAM VK_RIGHT = 0x27;
constexpr WPARAM VK_F1 = 0x70;

constexpr UINT PM_REMOVE = 0x0001;

// Message boxes.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONERROR = 0x00000010;
// What MessageBoxA returns, whatever type was asked for.
constexpr int IDOK = 1;

// Resources and stock objects.
constexpr int DKGRAY_BRUSH = 3;
// The result is a number in a pointer's clothing and must never be read as a string.
inline const char* MAKEINTRESOURCEA(uintptr_t id) { return reinterpret_cast<const char*>(id); }
inline const char* const IDC_CROSS = MAKEINTRESOURCEA(32515);

ATOM RegisterClassA(const WNDCLASSA* windowClass);
// Null when the class is unknown, a window already exists or the screen cannot be opened.
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param);
BOOL DestroyWindow(HWND window);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageA(const MSG* message);
BOOL WaitMessage();
// Returns the new count; the cursor shows while it is 0 or more.
int ShowCursor(BOOL show);
HCURSOR LoadCursorA(HINSTANCE instance, const char* name);
HGDIOBJ GetStockObject(int object);
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
DWORD GetTickCount();
// Ends through std::exit, so exit handlers and static destructors still run.
[[noreturn]] void ExitProcess(UINT exitCode);

// Kernel string helpers.
int lstrcmpiA(const char* a, const char* b);

// GDI: a device-independent bitmap stretched onto a device context.
struct BITMAPINFOHEADER {
    // The size of this header in bytes, 40 with these members.
    DWORD biSize;
    LONG biWidth;
    // In a Windows bitmap a positive height means the bottom row comes first, a negative one the
    // top row.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

// Blue comes first in memory, so a little-endian 32-bit read gives 0x00RRGGBB when the reserved
// byte is zero.
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // Declared with one entry, but a palette may run on past it, in memory the caller provides.
    RGBQUAD bmiColors[1];
};

constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr DWORD SRCCOPY = 0x00CC0020;

// Rows in `bits` are padded to whole 32-bit units, as in all Windows bitmaps: five 24-bit pixels
// take 16 bytes, not 15.
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop);
