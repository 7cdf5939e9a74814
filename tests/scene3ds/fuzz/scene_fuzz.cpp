// libFuzzer target for the chunk reader: any bytes load without touching memory outside
// the scene's arrays, and the loaded scene poses at a few frames.
#include "scene3ds/load.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!stream)
        return 0;
    Scene scene;
    if (loadSceneFromStream(stream, static_cast<uint32_t>(size), scene)) {
        for (float frame : {-1.0f, 0.0f, 7.5f, static_cast<float>(scene.endFrame)})
            scene.evaluate(frame);
    }
    std::fclose(stream);
    return 0;
}
