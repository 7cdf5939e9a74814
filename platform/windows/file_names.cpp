#include "platform/file_names.h"
#include "platform/windows/wide.h"

#include <windows.h>
#include <shellapi.h>

#include <vector>

void platform::useUtf8Arguments(int& argc, char**& argv)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return;
    // Kept for the whole run, as main's own arguments are.
    static std::vector<std::string> arguments;
    static std::vector<char*> pointers;
    for (int i = 0; i < count; ++i)
        arguments.push_back(narrow(wide[i]));
    LocalFree(wide);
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
