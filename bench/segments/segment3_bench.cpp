// A Segment 3 frame at local t = 20 s, every layer and the overlay, against the frame memcpy.
#include "segments/segment3.h"
#include "tests/support/show_harness.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

namespace {

// Pack writing, load, start and one first render all run before the loop, so the timings hold only
// repeated renders of the same moment.
void BM_Segment3FrameAt20(benchmark::State& state)
{
    ScratchDirectory folder((std::filesystem::temp_directory_path() / "vesk-segment3-bench").string());
    PackContents entries {
        {"MUR.JPG", rgbJpeg(320, 240, gradientPicture(320, 240), 30)},
        {"PANNEAU.JPG", rgbJpeg(200, 240, gradientPicture(200, 240), 50)},
        {"LOGO.JPG", flatJpeg(44, 22, 40, 40, 200)},
        {"KORVELINS.JPG", rgbJpeg(256, 256, gradientPicture(256, 256), 50)},
    };
    for (int i = 0; i < SEGMENT3_FRAME_COUNT; ++i) {
        // A four-digit name such as TUBLO0000.JPG takes 13 characters and a terminator, so it fits
        // the 16 bytes.
        char name[16];
        std::snprintf(name, sizeof name, "TUBLO%04d.JPG", i);
        entries[name] = rgbJpeg(200, 240, gradientPicture(200, 240), 50);
    }
    writeTestPack("datas.pac", entries);

    DisplayHarness harness;
    Segment3 segment;
    segment.display = harness.display;
    segment.load();
    segment.start();
    segment.render();
    for (auto _ : state) {
        // Both times are set again in each pass, so 20 - 0 keeps the local time at 20 s whatever
        // the render before left in them.
        segment.startTime = 0.0f;
        harness.setSeconds(20.0f);
        segment.render();
    }
}
BENCHMARK(BM_Segment3FrameAt20);

}  // namespace
