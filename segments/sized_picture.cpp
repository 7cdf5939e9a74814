#include "segments/sized_picture.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Cores this process may run on (one when that cannot be told, and in a browser, where the
// show is built without threads).
size_t usableCores()
{
#ifdef __EMSCRIPTEN__
    return 1;
#else
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return static_cast<size_t>(std::max(CPU_COUNT(&set), 1));
#endif
}

}  // namespace

Image16* loadSizedPicture(const Display& display, const char* name, uint32_t width, uint32_t minHeight)
{
    const SizedPicture request {name, width, minHeight};
    Image16* picture = nullptr;
    loadSizedPictures(display, &request, 1, &picture);
    return picture;
}

void loadSizedPictures(const Display& display, const SizedPicture* requests, size_t count, Image16** pictures)
{
    std::vector<char> missing(count, 0);
    std::atomic<size_t> next {0};
    auto decodeSome = [&] {
        for (size_t i; (i = next++) < count;) {
            pictures[i] = nullptr;
            FILE* stream = openImage16(DataPack, PackDirectory, requests[i].name);
            if (!stream) {
                missing[i] = 1;
                continue;
            }
            uint32_t width = 0;
            uint32_t height = 0;
            Image16* picture = decodeImage16(stream, display.is565, &width, &height);
            if (picture && (width != requests[i].width || height < requests[i].minHeight)) {
                std::free(picture);
                picture = nullptr;
            }
            pictures[i] = picture;
        }
    };
    std::vector<std::thread> helpers(std::min(usableCores(), count) - 1);
    for (std::thread& helper : helpers)
        helper = std::thread(decodeSome);
    decodeSome();
    for (std::thread& helper : helpers)
        helper.join();
    for (size_t i = 0; i < count; ++i) {
        if (missing[i])
            showMissingImage16(requests[i].name);
    }
}
