/*
 * Converts in two calls each way: the first, given no output buffer, returns the size needed, and
 * the second fills a string of that size. Empty input gives size 0 and so an empty string.
 */
#include "platform/windows/wide.h"

#include <windows.h>

std::wstring platform::widen(const std::string& utf8)
{
    // The length is passed explicitly, so no terminator is counted in the size.
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

std::string platform::narrow(const std::wstring& utf16)
{
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), text.data(), size, nullptr, nullptr);
    return text;
}
