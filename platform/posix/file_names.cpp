/*
 * Passes arguments and names through unchanged, with no conversion from UTF-8.
 */
#include "platform/file_names.h"

void platform::useUtf8Arguments(int&, char**&) {}

FILE* platform::openFile(const std::string& utf8, const char* mode) { return std::fopen(utf8.c_str(), mode); }
