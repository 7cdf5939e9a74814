// read_message_box TITLE [SECONDS]: waits up to SECONDS (30) for a message box titled TITLE
// in this Wine session, prints its title and the texts of its labels, one a line, and closes
// it with its OK button. Ends with 1 when no box came.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string utf8(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

BOOL CALLBACK printLabel(HWND child, LPARAM)
{
    wchar_t kind[64] = {}, text[8192] = {};
    GetClassNameW(child, kind, 64);
    if (lstrcmpiW(kind, L"Static") == 0 && GetWindowTextW(child, text, 8192) > 0)
        std::printf("%s\n", utf8(text).c_str());
    return TRUE;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: read_message_box TITLE [SECONDS]\n");
        return 2;
    }
    const int tenths = (argc == 3 ? std::atoi(argv[2]) : 30) * 10;
    const int size = MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, nullptr, 0);
    std::wstring title(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, title.data(), size);
    // A message box is a dialog, of the system's dialog class.
    for (int i = 0; i < tenths; ++i) {
        if (HWND box = FindWindowW(L"#32770", title.c_str())) {
            std::printf("%s\n", argv[1]);
            EnumChildWindows(box, printLabel, 0);
            std::fflush(stdout);
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            // Gone before this ends, so that a box found next is another.
            for (int j = 0; j < 100 && IsWindow(box); ++j)
                Sleep(50);
            return IsWindow(box) ? 1 : 0;
        }
        Sleep(100);
    }
    std::fprintf(stderr, "read_message_box: no box titled %s\n", argv[1]);
    return 1;
}
