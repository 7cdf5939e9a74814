// Prints what this build's libopenmpt reads: its optional decoders, then every module format
// by its file extension, one a line.
#include <libopenmpt/libopenmpt.hpp>

#include <cstdio>

int main()
{
    std::printf("%s\n", openmpt::string::get("library_features").c_str());
    for (const std::string& extension : openmpt::get_supported_extensions())
        std::printf("%s\n", extension.c_str());
    return 0;
}
