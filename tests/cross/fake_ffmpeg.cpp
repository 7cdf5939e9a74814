// Stands in for ffmpeg.exe where there is none: reads its standard input and descriptor 3
// to their ends side by side, as ffmpeg reads the capture's two pipes, and writes how many
// bytes each brought into the file its last argument names ("file:NAME").
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <io.h>
#include <string>
#include <thread>

namespace {

void drain(int descriptor, long long& count)
{
    _setmode(descriptor, _O_BINARY);
    char chunk[65536];
    for (int got; (got = _read(descriptor, chunk, sizeof chunk)) > 0;)
        count += got;
}

}  // namespace

int main(int argc, char** argv)
{
    long long video = 0, audio = 0;
    std::thread sound(drain, 3, std::ref(audio));
    drain(0, video);
    sound.join();
    std::string name = argv[argc - 1];
    if (name.rfind("file:", 0) == 0)
        name = name.substr(5);
    FILE* file = std::fopen(name.c_str(), "wb");
    if (!file)
        return 1;
    std::fprintf(file, "%lld %lld\n", video, audio);
    return std::fclose(file) == 0 && video > 0 && audio > 0 ? 0 : 1;
}
