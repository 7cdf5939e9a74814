// A Segment 3 frame at local t = 20 s, every layer and the overlay, against the frame memcpy.
#include "segments/segment3.h"
#include "tests/support/show_harness.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Pictures with every channel in play, so no layer is cheaper than the show's own.
std::vector<uint8_t> gradient(int width, int height)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = static_cast<uint8_t>(x * 255 / (width - 1));
            p[1] = static_cast<uint8_t>(y * 255 / (height - 1));
            p[2] = static_cast<uint8_t>((x * 7 + y * 13) & 0xFF);
        }
    }
    return rgb;
}

void BM_Segment3FrameAt20(benchmark::State& state)
{
    ScratchDirectory folder("segment3_bench");
    PackEntries entries {
        {"MUR.JPG", rgbJpeg(320, 240, gradient(320, 240), 30)},
        {"PANNEAU.JPG", rgbJpeg(200, 240, gradient(200, 240), 50)},
        {"LOGO.JPG", flatJpeg(44, 22, 40, 40, 200)},
        {"KORVELINS.JPG", rgbJpeg(256, 256, gradient(256, 256), 50)},
    };
    for (int i = 0; i < SEGMENT3_FRAME_COUNT; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "TUBLO%04d.JPG", i);
        entries[name] = rgbJpeg(200, 240, gradient(200, 240), 50);
    }
    writeTestPack("datas.pac", entries);

    DisplayHarness harness;
    Segment3 segment;
    segment.display = harness.display;
    segment.load();
    segment.start();
    segment.render();
    for (auto _ : state) {
        segment.startTime = 0.0f;
        harness.setSeconds(20.0f);
        segment.render();
    }
}
BENCHMARK(BM_Segment3FrameAt20);

}  // namespace
