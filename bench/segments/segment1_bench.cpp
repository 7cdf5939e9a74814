// A Segment 1 fade frame (the planes darkened and packed into the back buffer, then
// presented) against the frame memcpy.
#include "segments/segment1.h"
#include "tests/support/show_harness.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

void BM_Segment1FadeFrame(benchmark::State& state)
{
    ScratchDirectory folder((std::filesystem::temp_directory_path() / "vesk-segment1-bench").string());
    std::vector<uint8_t> card(320 * 240 * 3);
    for (size_t i = 0; i < card.size(); ++i)
        card[i] = static_cast<uint8_t>(i * 7 / 3);
    writeTestPack("datas.pac", {{"MIRE.JPG", rgbJpeg(320, 240, card, 60)}});
    DisplayHarness harness;
    harness.backend.onFrame = nullptr;  // the show's presentation only, no copy for tests
    Segment1 segment;
    segment.display = harness.display;
    segment.load();
    segment.start();
    for (auto _ : state) {
        harness.setSeconds(9.0f);
        segment.render();
    }
}
BENCHMARK(BM_Segment1FadeFrame);

}  // namespace
