/*
 * Turns the process's own UTF-16 command line into UTF-8 arguments that replace main's, and opens
 * files by UTF-8 name through the wide C runtime.
 */
#include "platform/file_names.h"
#include "platform/windows/wide.h"

#include <windows.h>
#include <shellapi.h>

#include <vector>

void platform::useUtf8Arguments(int& argc, char**& argv)
{
    // Kept for the whole run, as main's own arguments are; made once, from the process's line.
    static std::vector<std::string> arguments;
    static std::vector<char*> pointers;
    if (!pointers.empty()) {
        argc = static_cast<int>(arguments.size());
        argv = pointers.data();
        return;
    }
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return;
    for (int i = 0; i < count; ++i)
        arguments.push_back(narrow(wide[i]));
    LocalFree(wide);
    // Pointers are taken only once every string is in place: a growing vector moves its strings,
    // and a short string's characters move with it.
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    argc = count;
    argv = pointers.data();
}

FILE* platform::openFile(const std::string& utf8, const char* mode)
{
    return _wfopen(widen(utf8).c_str(), widen(mode).c_str());
}
