// libFuzzer target for the chunk reader: any bytes load without touching memory outside
// the scene's arrays, and the loaded scene poses at a few frames.
#include "scene3ds/load.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Scene scene;
    if (loadSceneFromBytes(data, size, scene)) {
        for (float frame : {-1.0f, 0.0f, 7.5f, static_cast<float>(scene.endFrame)})
            scene.evaluate(frame);
    }
    return 0;
}
