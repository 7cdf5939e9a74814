// UTF-8, the show's encoding of text and file names, to and from Windows' UTF-16.
#pragma once

#include <string>

namespace platform {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);

}  // namespace platform
